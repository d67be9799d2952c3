#include "core/managers/LXRouteTrackerManager.h"

namespace {
std::unique_ptr<LXRouteTrackerManager>& slot() {
    static std::unique_ptr<LXRouteTrackerManager> manager;
    return manager;
}
}  // namespace

LXRouteTrackerManager& LXRouteTrackerManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXRouteTrackerManager>();
    }
    return *slot();
}

void LXRouteTrackerManager::resetSharedManager() { slot().reset(); }
