#include "platform/location/CLCircularRegion.h"

#include <cmath>
#include <limits>

#include "platform/location/CLLocation.h"

namespace {

constexpr double kDegreesPerRadian = 180.0 / M_PI;
// Widens the box past the rounding of the distance formula, so that its
// answer alone decides at the edge.
constexpr double kRelativeMargin = 1e-9;
constexpr double kDegreeMargin = 1e-9;

double widened(double degrees) {
    return degrees * (1 + kRelativeMargin) + kDegreeMargin;
}

}  // namespace

CLCircularRegion::CLCircularRegion(CLLocationCoordinate2D center, double radius, std::string identifier)
    : m_center(center), m_radius(radius), m_identifier(std::move(identifier)) {
    // A point at angular distance d from the centre lies within d of its
    // latitude, and within asin(sin d / cos latitude) of its longitude while
    // the circle stays clear of the poles.
    const double angle = radius / CLLocation::kEarthRadius;
    const double latitude = std::fabs(center.latitude) / kDegreesPerRadian;
    m_latitudeSpan = widened(angle * kDegreesPerRadian);
    m_longitudeSpan = angle >= 0 && latitude + angle < M_PI / 2
                          ? widened(std::asin(std::sin(angle) / std::cos(latitude)) * kDegreesPerRadian)
                          : std::numeric_limits<double>::infinity();
}

bool CLCircularRegion::containsCoordinate(CLLocationCoordinate2D coordinate) const {
    // The box holds for latitudes on the globe; anything else goes to the formula as it stands.
    if (std::fabs(coordinate.latitude) <= 90 && std::fabs(m_center.latitude) <= 90) {
        if (!(std::fabs(coordinate.latitude - m_center.latitude) <= m_latitudeSpan)) {
            return false;
        }
        double longitude = std::fabs(coordinate.longitude - m_center.longitude);
        if (longitude > 180) {
            longitude = std::fmod(longitude, 360);
            longitude = longitude > 180 ? 360 - longitude : longitude;
        }
        if (longitude > m_longitudeSpan) {
            return false;
        }
    }
    return CLLocation(m_center.latitude, m_center.longitude)
               .distanceFromLocation(CLLocation(coordinate.latitude, coordinate.longitude)) <= m_radius;
}
