#pragma once
// The overlay manager's entry points that the life cycle calls. Markers,
// routes, the track and alarm circles follow with the manager. Main thread only.

#include <memory>

class LXRouteTrackerRoute;

class LXMapOverlayManager {
public:
    static LXMapOverlayManager& sharedManager();
    static void resetSharedManager();

    // Redraws the recorded track of `route` (nothing drawn when null).
    void updateTrackedRoute(const std::shared_ptr<LXRouteTrackerRoute>& route);
};
