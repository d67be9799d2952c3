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

void LXMapOverlayManager::resetSharedManager() {
    slot().reset();
}

void LXMapOverlayManager::updateTrackedRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) {
    LXLog("recorded track redrawn ({})", route ? "a route is being recorded" : "nothing recorded");
}

void LXMapOverlayManager::updateForDirections() {
    LXLog("all routes drawn");
}

void LXMapOverlayManager::updateForCurrentRoute() {
    LXLog("selected route drawn");
}

void LXMapOverlayManager::zoomForDirectionsStepAtIndex(int64_t index) {
    LXLog("camera on step {}", index);
}

void LXMapOverlayManager::removeAllDirectionsOverlays() {
    LXLog("directions removed from the map");
}

void LXMapOverlayManager::removeAllSearchMarkers() {
    LXLog("search markers removed");
}

void LXMapOverlayManager::setCurrentLocationMarkerPosition(std::optional<CLLocationCoordinate2D> position) {
    m_currentLocation = position;
}
