/*
 * Maps geographic coordinates to view points and back for one fixed camera. The constructor
 * derives everything once: the padded centre, the world's width at the camera zoom, the target's
 * position in that world, and the bearing's cosine and sine. The point conversions then only
 * offset, wrap and rotate, and the static world-point functions work in the zoom-0 world.
 */
#include "platform/mapview/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/mapview/MapGeometry.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kWorld0 = 256;
// Mercator's square world ends here.
constexpr double kMaxLatitude = 85.05112878;

// A NaN or infinite zoom reads as 0, and other zooms are held to 0..30 so that exp2 stays finite.
double finiteZoom(float zoom) {
    return std::isfinite(zoom) ? std::clamp(static_cast<double>(zoom), 0.0, 30.0) : 0.0;
}

}  // namespace

MapProjection::MapProjection(const MapCameraPosition& camera, CGSize viewSize, UIEdgeInsets padding)
    : m_camera(camera), m_viewSize(viewSize) {
    // Example: a 400 by 800 view with 100 points of top padding centres the target at (200, 450).
    m_center = {padding.left + (viewSize.width - padding.left - padding.right) / 2,
                padding.top + (viewSize.height - padding.top - padding.bottom) / 2};
    m_worldSize = kWorld0 * std::exp2(finiteZoom(camera.zoom));
    CGPoint target = worldPointForCoordinate(camera.target);
    double scale = m_worldSize / kWorld0;
    // The target is scaled up from the zoom-0 world. At zoom 2 (a 1024-point world), the point
    // (128, 128) becomes (512, 512).
    m_targetWorld = {target.x * scale, target.y * scale};
    double bearing = std::isfinite(camera.bearing) ? camera.bearing * kPi / 180 : 0;
    m_cos = std::cos(bearing);
    m_sin = std::sin(bearing);
}

CGPoint MapProjection::worldPointForCoordinate(CLLocationCoordinate2D coordinate) {
    double lat = std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude) * kPi / 180;
    double x = (coordinate.longitude + 180) / 360 * kWorld0;
    // Latitude 0 gives tan(pi/4) = 1, so y = 128, mid-world. The clamp keeps tan finite near the
    // poles.
    double y = (0.5 - std::log(std::tan(kPi / 4 + lat / 2)) / (2 * kPi)) * kWorld0;
    return {x, y};
}

CLLocationCoordinate2D MapProjection::coordinateForWorldPoint(CGPoint point) {
    // Any x wraps into one world: x = 384 gives 540, then 180, and after the final -180 it is
    // longitude 0 again.
    double longitude = std::fmod(point.x / kWorld0 * 360, 360);
    if (longitude < 0) {
        longitude += 360;
    }
    double mercator = (0.5 - std::clamp(point.y, 0.0, kWorld0) / kWorld0) * 2 * kPi;
    double latitude = (2 * std::atan(std::exp(mercator)) - kPi / 2) * 180 / kPi;
    return {latitude, longitude - 180};
}

CGPoint MapProjection::pointForCoordinate(CLLocationCoordinate2D coordinate) const {
    CGPoint world = worldPointForCoordinate(coordinate);
    double scale = m_worldSize / kWorld0;
    double dx = world.x * scale - m_targetWorld.x;
    double dy = world.y * scale - m_targetWorld.y;
    // The world repeats sideways: show the copy nearest the target.
    dx -= std::round(dx / m_worldSize) * m_worldSize;
    // The offset is rotated by the bearing about the padded centre, and coordinateForPoint applies
    // the inverse rotation. Wrap example: in a 1024-point world, dx = 900 becomes -124.
    return {m_center.x + dx * m_cos + dy * m_sin, m_center.y - dx * m_sin + dy * m_cos};
}

CLLocationCoordinate2D MapProjection::coordinateForPoint(CGPoint point) const {
    double sx = point.x - m_center.x;
    double sy = point.y - m_center.y;
    double dx = sx * m_cos - sy * m_sin;
    double dy = sx * m_sin + sy * m_cos;
    double scale = m_worldSize / kWorld0;
    return coordinateForWorldPoint({(m_targetWorld.x + dx) / scale, (m_targetWorld.y + dy) / scale});
}

MapVisibleRegion MapProjection::visibleRegion() const {
    double w = m_viewSize.width;
    double h = m_viewSize.height;
    return {coordinateForPoint({0, h}), coordinateForPoint({w, h}), coordinateForPoint({0, 0}),
            coordinateForPoint({w, 0})};
}

bool MapProjection::containsCoordinate(CLLocationCoordinate2D coordinate) const {
    CGPoint p = pointForCoordinate(coordinate);
    return p.x >= 0 && p.y >= 0 && p.x <= m_viewSize.width && p.y <= m_viewSize.height;
}

double MapProjection::pointsForMeters(double meters, CLLocationCoordinate2D at) const {
    double lat = std::clamp(at.latitude, -kMaxLatitude, kMaxLatitude) * kPi / 180;
    // Metres per point shrink with cos(latitude), so a given distance covers more points away from
    // the equator.
    double metersPerPoint = 2 * kPi * kMapEarthRadius * std::cos(lat) / m_worldSize;
    return meters / metersPerPoint;
}
