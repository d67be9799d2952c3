/*
 * Implements the public spherical functions with helpers for unit conversion, longitude wrapping,
 * the haversine central angle, initial heading and Mercator y. Path distance takes the minimum
 * over the first vertex and every segment. Segments are measured either as great-circle arcs,
 * through cross-track and along-track angles, or as rhumb lines, by finding the nearest point on
 * the Mercator plane and measuring to it on the sphere.
 */
#include "platform/mapview/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Latitudes past this have no finite Mercator y; paths touching the poles are clamped to it.
constexpr double kMaxMercatorLatitude = 89.999;

double toRadians(double degrees) {
    return degrees * kPi / 180;
}

double toDegrees(double radians) {
    return radians * 180 / kPi;
}

// Wraps into [-180, 180): 190 gives -170, -190 gives 170, and 180 gives -180.
double wrapLongitude(double longitude) {
    double wrapped = std::fmod(longitude + 180, 360);
    if (wrapped < 0) {
        wrapped += 360;
    }
    return wrapped - 180;
}

// Central angle between two points, in radians (haversine: stable for short distances).
double angleBetween(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    double lat1 = toRadians(a.latitude);
    double lat2 = toRadians(b.latitude);
    double sinLat = std::sin((lat2 - lat1) / 2);
    double sinLon = std::sin(toRadians(b.longitude - a.longitude) / 2);
    double h = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
    // Rounding can push h just past 1 for near-antipodal points, where asin would return NaN.
    return 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

double headingRadians(CLLocationCoordinate2D from, CLLocationCoordinate2D to) {
    double lat1 = toRadians(from.latitude);
    double lat2 = toRadians(to.latitude);
    double dLon = toRadians(to.longitude - from.longitude);
    return std::atan2(std::sin(dLon) * std::cos(lat2),
                      std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon));
}

double geodesicSegmentDistance(CLLocationCoordinate2D p, CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    // The nearer endpoint is the answer whenever the perpendicular foot falls off the arc.
    double ends = std::min(angleBetween(p, a), angleBetween(p, b));
    double d12 = angleBetween(a, b);
    double d13 = angleBetween(a, p);
    // A zero-length segment, or p sitting on a, leaves the headings undefined, so the endpoints
    // decide.
    if (d12 == 0 || d13 == 0) {
        return ends * kMapEarthRadius;
    }
    double relative = headingRadians(a, p) - headingRadians(a, b);
    double crossTrack = std::asin(std::clamp(std::sin(d13) * std::sin(relative), -1.0, 1.0));
    double cosCross = std::cos(crossTrack);
    // cosCross is zero only when p is a pole of the arc's great circle; the along-track angle is
    // then taken as 0.
    double alongTrack = cosCross == 0 ? 0 : std::acos(std::clamp(std::cos(d13) / cosCross, -1.0, 1.0));
    // The foot of the perpendicular lies on the arc only ahead of `a` and short of `b`.
    if (std::cos(relative) > 0 && alongTrack <= d12) {
        return std::min(ends, std::abs(crossTrack)) * kMapEarthRadius;
    }
    return ends * kMapEarthRadius;
}

double mercatorY(double latitude) {
    double lat = toRadians(std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude));
    return std::log(std::tan(kPi / 4 + lat / 2));
}

double latitudeForMercatorY(double y) {
    return toDegrees(2 * std::atan(std::exp(y)) - kPi / 2);
}

// Rhumb segments are straight on the Mercator plane: find the nearest point there, measure it on the sphere.
double rhumbSegmentDistance(CLLocationCoordinate2D p, CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    double ax = toRadians(a.longitude);
    // b's longitude is unwrapped relative to a, so the segment goes the short way: a at 170 and b
    // at -170 give bx at 190 degrees.
    double bx = ax + toRadians(wrapLongitude(b.longitude - a.longitude));
    double midX = (ax + bx) / 2;
    // p is moved into the 360-degree window around the midpoint: with midpoint 180, p at -175
    // becomes 185.
    double px = midX + toRadians(wrapLongitude(p.longitude - toDegrees(midX)));
    double ay = mercatorY(a.latitude);
    double by = mercatorY(b.latitude);
    double py = mercatorY(p.latitude);
    double dx = bx - ax;
    double dy = by - ay;
    double lengthSquared = dx * dx + dy * dy;
    // Clamping t to [0, 1] keeps the nearest point on the segment; a zero-length segment uses a.
    double t =
        lengthSquared == 0 ? 0 : std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0);
    CLLocationCoordinate2D nearest{latitudeForMercatorY(ay + t * dy), wrapLongitude(toDegrees(ax + t * dx))};
    return angleBetween(p, nearest) * kMapEarthRadius;
}

}  // namespace

double MapGeometryDistance(CLLocationCoordinate2D from, CLLocationCoordinate2D to) {
    return angleBetween(from, to) * kMapEarthRadius;
}

double MapGeometryHeading(CLLocationCoordinate2D from, CLLocationCoordinate2D to) {
    if (from == to) {
        return 0;
    }
    // atan2 can return exactly 180 for due south, and the wrap turns that into -180.
    return wrapLongitude(toDegrees(headingRadians(from, to)));
}

CLLocationCoordinate2D MapGeometryOffset(CLLocationCoordinate2D from, double distance, double heading) {
    // Converts metres to a central angle for the direct-geodesic formulas below.
    double angle = distance / kMapEarthRadius;
    double bearing = toRadians(heading);
    double lat1 = toRadians(from.latitude);
    double lon1 = toRadians(from.longitude);
    double sinLat2 = std::sin(lat1) * std::cos(angle) + std::cos(lat1) * std::sin(angle) * std::cos(bearing);
    double lat2 = std::asin(std::clamp(sinLat2, -1.0, 1.0));
    double lon2 = lon1 + std::atan2(std::sin(bearing) * std::sin(angle) * std::cos(lat1),
                                    std::cos(angle) - std::sin(lat1) * sinLat2);
    return {toDegrees(lat2), wrapLongitude(toDegrees(lon2))};
}

double MapGeometryLength(const std::vector<CLLocationCoordinate2D>& path) {
    double total = 0;
    // Paths with fewer than two points have length 0.
    for (size_t i = 1; i < path.size(); ++i) {
        total += MapGeometryDistance(path[i - 1], path[i]);
    }
    return total;
}

bool MapGeometryCircleContains(CLLocationCoordinate2D center, double radius, CLLocationCoordinate2D point) {
    return MapGeometryDistance(center, point) <= radius;
}

double MapGeometryDistanceToPath(CLLocationCoordinate2D point,
                                 const std::vector<CLLocationCoordinate2D>& path, bool geodesic) {
    if (path.empty()) {
        // An infinite distance makes MapGeometryIsLocationOnPath false for an empty path with any
        // finite tolerance.
        return std::numeric_limits<double>::infinity();
    }
    // Seeding with the first vertex makes a one-point path measure straight to that point.
    double best = MapGeometryDistance(point, path.front());
    for (size_t i = 1; i < path.size(); ++i) {
        double d = geodesic ? geodesicSegmentDistance(point, path[i - 1], path[i])
                            : rhumbSegmentDistance(point, path[i - 1], path[i]);
        best = std::min(best, d);
    }
    return best;
}

bool MapGeometryIsLocationOnPath(CLLocationCoordinate2D point,
                                 const std::vector<CLLocationCoordinate2D>& path, bool geodesic,
                                 double tolerance) {
    return MapGeometryDistanceToPath(point, path, geodesic) <= tolerance;
}
