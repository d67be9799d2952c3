#include "platform/location/CLLocation.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRadiansPerDegree = M_PI / 180.0;
}  // namespace

double CLLocation::distanceFromLocation(const CLLocation& other) const {
    double lat1 = m_coordinate.latitude * kRadiansPerDegree;
    double lat2 = other.m_coordinate.latitude * kRadiansPerDegree;
    double dLat = lat2 - lat1;
    double dLon = (other.m_coordinate.longitude - m_coordinate.longitude) * kRadiansPerDegree;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}
