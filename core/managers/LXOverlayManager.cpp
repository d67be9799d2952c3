/*
 * Holds a lazily created process-wide manager that resetSharedManager destroys, so the next
 * sharedManager call builds a fresh one; redrawing the track here only logs whether a route is
 * given.
 */
#include "core/managers/LXOverlayManager.h"

#include "platform/log/Log.h"

namespace {
std::unique_ptr<LXOverlayManager>& slot() {
    static std::unique_ptr<LXOverlayManager> manager;
    return manager;
}
}  // namespace

LXOverlayManager& LXOverlayManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXOverlayManager>();
    }
    return *slot();
}

void LXOverlayManager::resetSharedManager() { slot().reset(); }

void LXOverlayManager::updateTrackedRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) {
    LXLog("recorded track redrawn ({})", route ? "a route is being recorded" : "nothing recorded");
}
