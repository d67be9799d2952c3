#pragma once
// One place found by the geocoder: its name (a street or an area, as the
// platform names the place nearest a point), its town and its coordinate.
// Plain value type, usable from any thread.

#include <string>

#include "platform/location/CLLocationCoordinate2D.h"

struct CLPlacemark {
    std::string name;
    std::string locality;
    CLLocationCoordinate2D coordinate;
};
