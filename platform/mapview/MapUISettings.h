#pragma once
// Which user gestures and buttons a map view allows. A value type; main thread
// only as part of a map view.

struct MapUISettings {
    bool scrollGestures = true;
    bool zoomGestures = true;
    bool rotateGestures = true;
    bool tiltGestures = true;
    bool myLocationButton = false;
    bool compassButton = false;

    void setAllGesturesEnabled(bool enabled) {
        scrollGestures = zoomGestures = rotateGestures = tiltGestures = enabled;
    }
};
