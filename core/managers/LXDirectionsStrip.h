#pragma once
// What the directions manager steers on the map screen's directions strip.
// The strip (map/LXDirectionsOverlay) implements it. Main thread only.

#include <cstdint>

class LXDirectionsStrip {
public:
    virtual ~LXDirectionsStrip() = default;

    virtual void setVisible(bool visible) = 0;
    // Shows the directions manager's routes and steps again.
    virtual void reload() = 0;
    // -1: no step.
    virtual void setCurrentStep(int64_t index) = 0;
};
