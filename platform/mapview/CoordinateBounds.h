#pragma once
// The map-view platform's coordinate bounds: a latitude band and a longitude
// arc running east from the south-west corner's longitude to the north-east
// corner's, so a box may cross the 180th meridian (west 170, east -170 is 20
// degrees wide). Immutable value type, usable from any thread.

#include "platform/location/CLLocationCoordinate2D.h"

class CoordinateBounds {
public:
    // Invalid: contains no point; both corners read kCLLocationCoordinate2DInvalid.
    CoordinateBounds() = default;
    // The box with `a` and `b` as corners. Which way the longitude runs is
    // ambiguous, so the narrower of the two boxes is taken (the one from a to b
    // when both are 180 degrees wide). Latitudes are clamped to [-90, 90],
    // longitudes outside [-180, 180] are wrapped; a non-finite corner gives
    // invalid bounds.
    CoordinateBounds(CLLocationCoordinate2D a, CLLocationCoordinate2D b);

    CLLocationCoordinate2D southWest() const { return m_southWest; }
    CLLocationCoordinate2D northEast() const { return m_northEast; }
    bool isValid() const { return m_valid; }

    // Points on the edge count as inside.
    bool containsCoordinate(CLLocationCoordinate2D c) const;
    // The smallest box holding these bounds and `c`; invalid bounds give the
    // box of `c` alone.
    CoordinateBounds including(CLLocationCoordinate2D c) const;
    // The smallest box holding both; invalid bounds on either side give the other.
    CoordinateBounds includingBounds(const CoordinateBounds& other) const;

    bool operator==(const CoordinateBounds&) const = default;

private:
    static CoordinateBounds fromEdges(double south, double west, double north, double east);
    // Degrees covered going east from the west edge to the east edge, in [0, 360].
    double longitudeSpan() const;
    bool containsLongitude(double longitude) const;

    bool m_valid = false;
    CLLocationCoordinate2D m_southWest = kCLLocationCoordinate2DInvalid;
    CLLocationCoordinate2D m_northEast = kCLLocationCoordinate2DInvalid;
};
