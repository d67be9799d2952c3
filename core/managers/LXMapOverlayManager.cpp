#include "core/managers/LXMapOverlayManager.h"

#include "platform/log/Log.h"

namespace {
std::unique_ptr<LXMapOverlayManager>& slot() {
    static std::unique_ptr<LXMapOverlayManager> manager;
    return manager;
}
}  // namespace

LXMapOverlayManager& LXMapOverlayManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXMapOverlayManager>();
    }
    return *slot();
}

void LXMapOverlayManager::resetSharedManager() { slot().reset(); }

void LXMapOverlayManager::updateTrackedRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) {
    LXLog("recorded track redrawn ({})", route ? "a route is being recorded" : "nothing recorded");
}
