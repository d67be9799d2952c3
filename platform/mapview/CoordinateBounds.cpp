/*
 * Builds and grows latitude/longitude boxes that may cross the antimeridian. A box is a south-west
 * corner and a north-east corner, and its longitudes run eastward from west to east, so west
 * greater than east means the box crosses ±180. The constructor picks the shorter way round
 * between two points. including and includingBounds grow a box by the shortest eastward arc that
 * covers both inputs, and take the widest latitude range. fromEdges stores its edges exactly as
 * given.
 */
#include "platform/mapview/CoordinateBounds.h"

#include <algorithm>
#include <cmath>

namespace {

// x modulo 360, in [0, 360].
double wrap360(double x) {
    double r = std::fmod(x, 360.0);
    return r < 0 ? r + 360.0 : r;
}

double normalizedLatitude(double latitude) {
    return std::clamp(latitude, -90.0, 90.0);
}

// 180 and -180 are both kept as given: a box may end on either side of the meridian.
double normalizedLongitude(double longitude) {
    if (longitude >= -180 && longitude <= 180) {
        return longitude;
    }
    // 190 becomes wrap360(370) - 180 = -170, and -190 becomes wrap360(-10) - 180 = 170.
    return wrap360(longitude + 180) - 180;
}

// Eastward distance from `west` to `east`; west -180, east 180 is the whole circle.
double spanBetween(double west, double east) {
    // With west 170 and east -170 the span is -340 + 360 = 20 degrees across the meridian.
    return east >= west ? east - west : east - west + 360;
}

bool isFinite(CLLocationCoordinate2D c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude);
}

}  // namespace

CoordinateBounds::CoordinateBounds(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    // A non-finite corner returns before fromEdges, so this constructor never marks the box valid.
    if (!isFinite(a) || !isFinite(b)) {
        return;
    }
    double aLongitude = normalizedLongitude(a.longitude);
    double bLongitude = normalizedLongitude(b.longitude);
    // With a at 170 and b at -170, the span from a eastward is 20 and from b eastward is 340, so a
    // becomes the west edge. A tie goes to a.
    bool aIsWest = spanBetween(aLongitude, bLongitude) <= spanBetween(bLongitude, aLongitude);
    double south = std::min(normalizedLatitude(a.latitude), normalizedLatitude(b.latitude));
    double north = std::max(normalizedLatitude(a.latitude), normalizedLatitude(b.latitude));
    *this = fromEdges(south, aIsWest ? aLongitude : bLongitude, north, aIsWest ? bLongitude : aLongitude);
}

CoordinateBounds CoordinateBounds::fromEdges(double south, double west, double north, double east) {
    CoordinateBounds bounds;
    bounds.m_valid = true;
    bounds.m_southWest = {south, west};
    bounds.m_northEast = {north, east};
    return bounds;
}

double CoordinateBounds::longitudeSpan() const {
    return spanBetween(m_southWest.longitude, m_northEast.longitude);
}

bool CoordinateBounds::containsLongitude(double longitude) const {
    double span = longitudeSpan();
    // The offset is measured eastward from the west edge. With west 170 and span 20, longitude
    // -175 gives wrap360(-345) = 15, which is inside.
    return span >= 360 || wrap360(longitude - m_southWest.longitude) <= span;
}

bool CoordinateBounds::containsCoordinate(CLLocationCoordinate2D c) const {
    // Latitude is compared unclamped here, so a latitude beyond ±90 simply falls outside the box.
    return m_valid && c.latitude >= m_southWest.latitude && c.latitude <= m_northEast.latitude &&
           std::isfinite(c.longitude) && containsLongitude(c.longitude);
}

CoordinateBounds CoordinateBounds::including(CLLocationCoordinate2D c) const {
    if (!isFinite(c)) {
        return *this;
    }
    if (!m_valid) {
        // The first finite point gives a box of zero size at that point.
        return CoordinateBounds(c, c);
    }
    double latitude = normalizedLatitude(c.latitude);
    double longitude = normalizedLongitude(c.longitude);
    double west = m_southWest.longitude;
    double east = m_northEast.longitude;
    if (!containsLongitude(longitude)) {
        // Grow towards whichever side is nearer; the rest of the circle stays out.
        if (wrap360(longitude - east) <= wrap360(west - longitude)) {
            east = longitude;
        } else {
            west = longitude;
        }
    }
    return fromEdges(std::min(m_southWest.latitude, latitude), west, std::max(m_northEast.latitude, latitude),
                     east);
}

CoordinateBounds CoordinateBounds::includingBounds(const CoordinateBounds& other) const {
    if (!other.m_valid) {
        return *this;
    }
    if (!m_valid) {
        return other;
    }
    struct Arc {
        double west;
        double east;
        double span() const { return spanBetween(west, east); }
        bool covers(const Arc& inner) const {
            return span() >= 360 || wrap360(inner.west - west) + inner.span() <= span();
        }
    };
    Arc mine{m_southWest.longitude, m_northEast.longitude};
    Arc theirs{other.m_southWest.longitude, other.m_northEast.longitude};
    // The union is one of the arcs, or runs from one arc's west edge to the
    // other's east edge; when none of these covers both, the two cover the circle.
    Arc best{-180, 180};
    // Take mine at 170..-170 and theirs at -160..-150. The candidate 170..-150 spans 40 and covers
    // both, so it beats the default. The strict < keeps the whole circle only when no candidate is
    // shorter.
    for (const Arc& candidate : {mine, theirs, Arc{mine.west, theirs.east}, Arc{theirs.west, mine.east}}) {
        if (candidate.covers(mine) && candidate.covers(theirs) && candidate.span() < best.span()) {
            best = candidate;
        }
    }
    return fromEdges(std::min(m_southWest.latitude, other.m_southWest.latitude), best.west,
                     std::max(m_northEast.latitude, other.m_northEast.latitude), best.east);
}
