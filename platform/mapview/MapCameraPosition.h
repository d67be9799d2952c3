#pragma once
// Where a map view looks: the coordinate at the centre of its padded area, the
// zoom (world width 256 * 2^zoom points), the bearing (degrees clockwise from
// north that point up the screen) and the viewing angle (tilt, degrees). A
// value type, usable from any thread.

#include "platform/location/CLLocationCoordinate2D.h"

struct MapCameraPosition {
    CLLocationCoordinate2D target{0, 0};
    float zoom = 2;
    double bearing = 0;
    double viewingAngle = 0;

    static MapCameraPosition cameraWithTarget(CLLocationCoordinate2D target, float zoom, double bearing = 0,
                                              double viewingAngle = 0) {
        return {target, zoom, bearing, viewingAngle};
    }

    bool operator==(const MapCameraPosition&) const = default;
};
