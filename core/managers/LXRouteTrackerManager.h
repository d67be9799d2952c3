#pragma once
// The route recorder's current route, as the life cycle asks for it. Recording
// follows with the recorder and the store. Main thread only.

#include <memory>

class LXRouteTrackerRoute;

class LXRouteTrackerManager {
public:
    static LXRouteTrackerManager& sharedManager();
    static void resetSharedManager();

    // Null while nothing is being recorded.
    std::shared_ptr<LXRouteTrackerRoute> currentRoute() const { return m_currentRoute; }

private:
    std::shared_ptr<LXRouteTrackerRoute> m_currentRoute;
};
