#include "core/managers/LXAlarmManager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/companion/Ratewick.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/ui/LXAppServices.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILocalNotification.h"

namespace {

std::unique_ptr<LXAlarmManager>& slot() {
    static std::unique_ptr<LXAlarmManager> manager;
    return manager;
}

using Fences = std::vector<std::shared_ptr<LXAlarmFence>>;

// None, with `error` filled, when there is no store or the fetch fails.
std::optional<Fences> fetchFences(const std::optional<NSPredicate>& predicate, StoreError& error) {
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    if (!context) {
        error = {StoreErrorCode::NoStore, "no store"};
        return std::nullopt;
    }
    NSFetchRequest request;
    request.predicate = predicate;
    return context->fetch<LXAlarmFence>(request, &error);
}

nlohmann::json notificationUserInfo(const LXAlarmFence& fence) {
    return {{LXAlarmManager::kNotificationIdentifierKey, fence.identifier()},
            {LXAlarmManager::kNotificationFenceKey, fence.objectID()}};
}

// Only this fence's earlier notification goes: other alarms' pending
// notifications, and anything else the app scheduled, stay.
void cancelPendingNotification(const LXAlarmFence& fence) {
    UIApplication& application = UIApplication::sharedApplication();
    const nlohmann::json userInfo = notificationUserInfo(fence);
    for (const UILocalNotification& scheduled : application.scheduledLocalNotifications()) {
        if (scheduled.userInfo() == userInfo) {
            application.cancelLocalNotification(scheduled);
        }
    }
}

void tellUser(const LXAlarmFence& fence, const std::string& text, bool inFront) {
    if (inFront) {
        auto alert = std::make_shared<UIAlertView>(NSLocalizedString("GEO_ALARMS_TRIGGER_TITLE"), text,
                                                   std::weak_ptr<UIAlertViewDelegate>(),
                                                   NSLocalizedString("GENERIC_OK"));
        alert->show();
        return;
    }
    cancelPendingNotification(fence);
    UILocalNotification notification;
    notification.setFireDate(RunLoop::main().now() + LXAlarmManager::kNotificationDelay);
    notification.setAlertBody(text);
    notification.setSoundName(std::string(UILocalNotificationDefaultSoundName));
    notification.setUserInfo(notificationUserInfo(fence));
    UIApplication::sharedApplication().scheduleLocalNotification(notification);
}

}  // namespace

LXAlarmManager& LXAlarmManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXAlarmManager>();
    }
    return *slot();
}

void LXAlarmManager::resetSharedManager() {
    slot().reset();
}

void LXAlarmManager::updateAlarms() {
    LXLocationManager& location = LXLocationManager::sharedManager();
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    overlays.removeAllAlarmOverlays();

    StoreError error;
    const std::optional<Fences> fences = fetchFences(std::nullopt, error);
    if (!fences) {
        LXLog("Error: {}", error.message);
        location.monitorOnlyRegions({});
        return;
    }
    // Armed after the circles are drawn, so that the accuracy the arming
    // chooses knows whether any alarm is active.
    std::vector<CLCircularRegion> regions;
    for (const auto& fence : *fences) {
        if (!fence->active()) {
            // Switched off in the store at last: an ordinary fence again.
            m_unretiredFences.erase(keyOf(*fence));
            continue;
        }
        if (m_unretiredFences.count(keyOf(*fence))) {
            continue;
        }
        const CLCircularRegion region({fence->centreLatitude(), fence->centreLongitude()}, fence->radius(),
                                      fence->identifier());
        overlays.addOverlayForRegion(region.center(), region.radius());
        regions.push_back(region);
    }
    location.monitorOnlyRegions(regions);
    if (!fences->empty()) {
        if (std::shared_ptr<LXAppServices> app = LXAppServices::shared()) {
            app->requestNotificationPermissionsOrError();
        }
    }
}

bool LXAlarmManager::hasActiveAlarms() const {
    return !LXMapOverlayManager::sharedManager().alarmOverlays().empty();
}

void LXAlarmManager::enteredRegion(const CLCircularRegion& fireableRegion) {
    const std::string& identifier = fireableRegion.identifier();
    UIApplication& application = UIApplication::sharedApplication();
    const bool inFront = application.applicationState() == UIApplicationState::Active;

    // The identifier is bound as a value, never spliced into the format.
    StoreError error;
    std::optional<Fences> fences;
    if (auto predicate = NSPredicate::predicateWithFormat("identifier == %@", {identifier})) {
        fences = fetchFences(predicate, error);
    } else {
        error = {StoreErrorCode::InvalidRequest, "bad fence predicate"};
    }
    if (!fences) {
        LXLog("ERROR Location: {}", error.message);
    }

    LXCoreDataManager& store = LXCoreDataManager::sharedManager();
    for (const auto& fence : fences.value_or(Fences{})) {
        if (fence->identifier() != identifier) {
            continue;
        }
        // Several qualifying fixes in one batch hand the same fence over
        // again; it has fired already.
        const FenceKey key = keyOf(*fence);
        if (!fence->active() || m_unretiredFences.count(key)) {
            LXLog("alarm {} already fired; not fired again", identifier);
            continue;
        }
        const std::string text = stringWithFormat(NSLocalizedString("GEO_ALARMS_TRIGGER_MESSAGE_FORMAT"),
                                                  fence->summary(), fence->message());
        AnalyticsClient::sharedClient().logEvent(kFiredEventName);
        tellUser(*fence, text, inFront);
        Ratewick::userDidSignificantEvent(true);
        fence->setActive(false);
        if (fence->singleUse()) {
            if (NSManagedObjectContext* context = store.managedObjectContext()) {
                context->deleteObject(fence);
            }
        }
        if (!store.saveContext()) {
            m_unretiredFences.insert(key);
            LXLog("alarm {} fired but could not be switched off in the store; left disarmed", identifier);
        }
    }

    updateAlarms();
    NSNotificationCenter::defaultCenter().postNotificationName(kAlarmsDidChangeNotification);
    if (application.applicationState() == UIApplicationState::Background) {
        if (std::shared_ptr<LXAppServices> app = LXAppServices::shared()) {
            app->updateLocationServicesForBackground();
        }
    }
}

LXAlarmManager::FenceKey LXAlarmManager::keyOf(const LXAlarmFence& fence) {
    return {fence.objectID(), fence.identifier()};
}

void LXAlarmManager::exitedRegion(const CLCircularRegion&) {}
