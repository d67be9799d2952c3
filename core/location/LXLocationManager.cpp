#include "core/location/LXLocationManager.h"

#include <memory>

#include "platform/log/Log.h"

namespace {
std::unique_ptr<LXLocationManager>& slot() {
    static std::unique_ptr<LXLocationManager> manager;
    return manager;
}
CLAuthorizationStatus g_status = CLAuthorizationStatus::NotDetermined;
}  // namespace

LXLocationManager& LXLocationManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXLocationManager>();
    }
    return *slot();
}

void LXLocationManager::resetSharedManager() {
    if (slot()) {
        RunLoop::main().cancelTarget(slot().get());
    }
    slot().reset();
    g_status = CLAuthorizationStatus::NotDetermined;
}

void LXLocationManager::startMonitoringUserIfAuthorised() {
    LXLog("authorised always: {}", authorizationStatus() == CLAuthorizationStatus::AuthorizedAlways);
}

void LXLocationManager::stopMonitoringUserMainThreadGuaranteed(bool guaranteed) {
    LXLog("standard updates stop (main thread guaranteed: {})", guaranteed);
}

void LXLocationManager::setNeedsBackgroundLocationUpdates(bool needs) {
    m_needsBackground = needs;
    LXLog("{}", needs);
}

void LXLocationManager::updateDesiredAccuracy() {
    LXLog("desired accuracy re-evaluated");
}

void LXLocationManager::scheduleDesiredAccuracyUpdate(double delay) {
    RunLoop::main().postAfter(
        delay, [this] { updateDesiredAccuracy(); }, this, "updateDesiredAccuracy");
}

void LXLocationManager::launchedFromGeoFence() {
    LXLog("launched by a region event: manual monitoring on");
}

CLAuthorizationStatus LXLocationManager::authorizationStatus() {
    return g_status;
}

void LXLocationManager::setAuthorizationStatusForTesting(CLAuthorizationStatus status) {
    g_status = status;
}
