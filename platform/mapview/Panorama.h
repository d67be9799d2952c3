#pragma once
// One street-level panorama: its identifier, where it stands and the
// neighbouring panoramas a user can walk to from it. A value type, usable
// from any thread.

#include <string>
#include <vector>

#include "platform/location/CLLocationCoordinate2D.h"

struct PanoramaLink {
    // Degrees clockwise from north, [0, 360).
    double heading = 0;
    std::string panoramaID;

    bool operator==(const PanoramaLink&) const = default;
};

struct Panorama {
    std::string panoramaID;
    CLLocationCoordinate2D coordinate{0, 0};
    std::vector<PanoramaLink> links;

    bool operator==(const Panorama&) const = default;
};
