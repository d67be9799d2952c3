#pragma once
// A location fix reduced to what its readers use here: the coordinate, and the
// distance to another location over the Earth's surface. Plain value type,
// usable from any thread.

#include "platform/location/CLLocationCoordinate2D.h"

class CLLocation {
public:
    CLLocation(double latitude, double longitude) : m_coordinate{latitude, longitude} {}

    CLLocationCoordinate2D coordinate() const { return m_coordinate; }
    // Metres along the great circle (haversine on the mean Earth radius).
    double distanceFromLocation(const CLLocation& other) const;

private:
    CLLocationCoordinate2D m_coordinate;
};
