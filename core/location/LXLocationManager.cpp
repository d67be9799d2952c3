/*
 * Wraps the platform location manager as one shared object that asks for permission, starts and
 * stops location and heading updates, drives the map's follow mode, chooses accuracy and deferral
 * for the background, and arms geofences. The platform's delegate callbacks feed fixes to the
 * overlay, the route tracker and an alarm test that runs on a serial queue under m_regionsMutex
 * and posts hand-overs back to the main run loop for the alarm manager. Each fireable region is
 * armed as a monitored circle named by its identifier plus a suffix, and a table keyed by that
 * name holds the fireable region and its dwell state. An entry into a monitored circle, or a state
 * answer of Inside, starts live updates and opens a timed window of manual monitoring with delayed
 * state queries.
 */
#include "core/location/LXLocationManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Posted with no object, and only when setCurrentLocationTrackingMode actually changes the mode.
constexpr const char* kTrackingModeDidChangeNotification = "LXNLocationTrackingModeDidChangeNotification";
// Example: fireable region "A" is armed with the platform as "A-MONITORED", and that name keys the
// region table.
constexpr const char* kMonitoredSuffix = "-MONITORED";

// Run-loop tags of the delayed work, so each kind can be cancelled on its own.
constexpr const char* kDeactivateTag = "deactivateManualRegionMonitoring";
constexpr const char* kStateQueryTag = "assessIfWithinAnyMonitoredRegions";
constexpr const char* kFirstStateQueryTag = "firstStateQuery";

// Built by sharedManager on first use and destroyed by resetSharedManager.
std::unique_ptr<LXLocationManager>& slot() {
    static std::unique_ptr<LXLocationManager> manager;
    return manager;
}

// "Once per process" lines; a relaunch (resetSharedManager) is a new process.
bool g_loggedDeferredUnavailable = false;
// Each flag is set by std::exchange the first time its line is logged, so that line appears once.
bool g_loggedNoMaximumDistance = false;

// Used only for log lines, with coordinates to six decimals.
std::string describe(const CLCircularRegion& region) {
    return fmt::format("{} ({:.6f}, {:.6f}) radius {} m", region.identifier(), region.center().latitude,
                       region.center().longitude, region.radius());
}

}  // namespace

// --- Creation ---

LXLocationManager& LXLocationManager::sharedManager() {
    // Created on first use; every later call returns the same object until resetSharedManager.
    if (!slot()) {
        slot().reset(new LXLocationManager);
    }
    return *slot();
}

// Destroying the instance runs its destructor, which drains the queue and cancels its posted work;
// the next sharedManager call builds a fresh one.
void LXLocationManager::resetSharedManager() {
    slot().reset();
    g_loggedDeferredUnavailable = false;
    g_loggedNoMaximumDistance = false;
}

// Updates are not started here, only configured; startMonitoringUser or a region event starts
// them.
LXLocationManager::LXLocationManager()
    : m_appleLocationManager(std::make_unique<CLLocationManager>()),
      m_backgroundProcessingQueue(DispatchQueue::createSerial("com.brenlow.wayfel.locationmanager")) {
    // Even with false this posts a state query after kManualStateQueryDelay and sets accuracy.
    setNeedsManualRegionMonitoring(false);
    setNeedsBackgroundLocationUpdates(false);
    m_appleLocationManager->setPausesLocationUpdatesAutomatically(false);
    m_appleLocationManager->setHeadingFilter(kCLHeadingFilterNone);
    // From here on the platform's callbacks arrive in the locationManager methods at the end.
    m_appleLocationManager->setDelegate(this);
    updateDesiredAccuracy();
}

LXLocationManager::~LXLocationManager() {
    // Cleared first so no callback reaches an object being torn down.
    m_appleLocationManager->setDelegate(nullptr);
    // The alarm test reads our members and posts hand-overs for us: let it finish, then drop
    // whatever it and the delayed work left on the main loop.
    m_backgroundProcessingQueue->drain();
    m_backgroundProcessingQueue.reset();
    // Cancels every item posted with this as target, whatever its tag.
    RunLoop::main().cancelTarget(this);
}

// Looked up afresh on each call; null when there is no map screen or no main map, and callers then
// skip map work.
std::shared_ptr<MapView> LXLocationManager::mapView() const {
    std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared();
    return screen ? screen->mainMapView() : nullptr;
}

// --- Permission ---

CLAuthorizationStatus LXLocationManager::authorizationStatus() {
    // Not cached: every permission check reads the platform anew.
    return CLLocationManager::authorizationStatus();
}

// When In Use does not count, so startMonitoringUserIfAuthorised does nothing then and
// startMonitoringUser leaves the map's location layer alone.
bool LXLocationManager::isAuthorised() const {
    return authorizationStatus() == CLAuthorizationStatus::AuthorizedAlways;
}

bool LXLocationManager::hasNotRequestedAccess() const {
    return authorizationStatus() == CLAuthorizationStatus::NotDetermined;
}

// Numeric comparison, so a system version of "7.1" is ascending against "8.0" and nothing is
// asked. App mode 0 asks for Always; any other mode asks for When In Use.
void LXLocationManager::requestAuthorisationIfRunningIOS8() {
    if (compareNumeric(DeviceProfile::current().systemVersion, "8.0") ==
        NSComparisonResult::OrderedAscending) {
        return;
    }
    if (LXProjectSettings::appModeIsEqual(0)) {
        LXLog("Requesting Always Access");
        m_appleLocationManager->requestAlwaysAuthorization();
    } else {
        LXLog("Requesting When In Use Access");
        m_appleLocationManager->requestWhenInUseAuthorization();
    }
}

// Orders statuses for an "at least" check. NotDetermined ranks highest, so an undetermined status
// passes any requirement and no alert comes before the user has been asked.
int LXLocationManager::authorisationRank(CLAuthorizationStatus status) {
    switch (status) {
        case CLAuthorizationStatus::Denied:
            return 0;
        case CLAuthorizationStatus::Restricted:
            return 1;
        case CLAuthorizationStatus::AuthorizedWhenInUse:
            return 2;
        case CLAuthorizationStatus::AuthorizedAlways:
            return 3;
        case CLAuthorizationStatus::NotDetermined:
            return 4;
    }
    return 4;
}

void LXLocationManager::showRelevantErrorForRequiredAuthorisationStatus(CLAuthorizationStatus required,
                                                                        bool shouldOfferToFix) {
    // Read here, on the caller's turn, so the check agrees with what the caller does next with the
    // same status (the location button stops on a refusal); the alert still comes on a later turn.
    CLAuthorizationStatus current = authorizationStatus();
    // Example: required When In Use (rank 2) with current Denied (rank 0) gives 0 < 2 and the
    // denied text; current Always (rank 3) passes and returns.
    if (authorisationRank(current) >= authorisationRank(required)) {
        return;
    }
    std::string message;
    switch (current) {
        case CLAuthorizationStatus::Restricted:
            message = NSLocalizedString("ERROR_NOTICE_TEXT_LOCATION_RESTRICTED");
            break;
        case CLAuthorizationStatus::Denied:
            message = NSLocalizedString("ERROR_NOTICE_TEXT_LOCATION_DENIED");
            break;
        case CLAuthorizationStatus::AuthorizedWhenInUse: {
            std::string name = LXProjectSettings::appName();
            message = stringWithFormat(NSLocalizedString("ERROR_NOTICE_TEXT_LOCATION_ONLY_WHEN_IN_USE"), name,
                                       name);
            break;
        }
        // A status with no text shows nothing.
        default:
            return;
    }
    // Posted with this as target so the destructor's cancelTarget drops it if the manager goes
    // first.
    RunLoop::main().post([this, message = std::move(message),
                          shouldOfferToFix] { presentPermissionAlert(message, shouldOfferToFix); },
                         this, "presentPermissionAlert");
}

// The Settings action opens the app's settings page; OK only dismisses.
void LXLocationManager::presentPermissionAlert(const std::string& message, bool shouldOfferToFix) {
    auto alert = UIAlertController::alertControllerWithTitle("", message, UIAlertControllerStyle::Alert);
    alert->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("GENERIC_OK"), UIAlertActionStyle::Cancel));
    if (shouldOfferToFix) {
        alert->addAction(UIAlertAction::actionWithTitle(
            NSLocalizedString("GENERIC_SETTINGS"), UIAlertActionStyle::Default, [](UIAlertAction&) {
                UIApplication::sharedApplication().openURL(UIApplicationOpenSettingsURLString);
            }));
    }
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    UIViewController* top = app ? app->determineTopViewController() : nullptr;
    // With no top view controller the alert is dropped and its text only logged.
    if (!top) {
        LXLog("no screen to show the location permission alert on: {}", message);
        return;
    }
    presentViewController(*top, alert, true, true, nullptr);
}

// Returns true when it showed an alert and false when low power mode is off and refresh is
// Available. Low power mode is checked first and wins over the refresh status; the alert is shown
// at once, not through the run loop.
bool LXLocationManager::showRelevantErrorForBackgroundRefresh() {
    UIApplication& application = UIApplication::sharedApplication();
    const char* key = nullptr;
    if (application.isLowPowerModeEnabled()) {
        key = "ERRPR_NOTICE_TEXT_LOW_POWER_MODE_ON";
    } else {
        switch (application.backgroundRefreshStatus()) {
            case UIBackgroundRefreshStatus::Restricted:
                key = "ERROR_NOTICE_TEXT_BACKGROUND_REFRESH_RESTRICTED";
                break;
            case UIBackgroundRefreshStatus::Denied:
                key = "ERROR_NOTICE_TEXT_BACKGROUND_REFRESH_DISABLED";
                break;
            case UIBackgroundRefreshStatus::Available:
                return false;
        }
    }
    auto alert = std::make_shared<UIAlertView>(
        "", NSLocalizedString(key), std::weak_ptr<UIAlertViewDelegate>(), NSLocalizedString("GENERIC_OK"));
    alert->show();
    return true;
}

// --- Updates and follow mode ---

void LXLocationManager::startMonitoringUserIfAuthorised() {
    // Logged at once, but the status is read again in the posted closure on a later turn.
    LXLog("authorisation status {}", static_cast<int>(authorizationStatus()));
    RunLoop::main().post(
        [this] {
            if (isAuthorised()) {
                startMonitoringUser();
            }
        },
        this, "startMonitoringUserIfAuthorised");
}

void LXLocationManager::startMonitoringUser() {
    // m_monitoring makes repeat calls do nothing until stopMonitoringUserMainThreadGuaranteed
    // clears it.
    if (m_monitoring) {
        return;
    }
    LXLog("Starting Location Updates");
    // Updates start whether or not permission has been granted yet; the request only comes on
    // first use.
    if (hasNotRequestedAccess()) {
        requestAuthorisationIfRunningIOS8();
    }
    m_appleLocationManager->startUpdatingLocation();
    m_appleLocationManager->startUpdatingHeading();
    // Only Always enables the layer here; locationManagerDidChangeAuthorizationStatus sets it when
    // permission changes later.
    if (isAuthorised()) {
        if (auto map = mapView()) {
            map->setMyLocationEnabled(true);
        }
    }
    m_monitoring = true;
    updateDesiredAccuracy();
}

// Stops only location and heading updates: region and significant-change monitoring stay armed,
// which is why the platform's region list is logged. The flag says whether the caller is on the
// main thread; if not, the map change is posted there.
void LXLocationManager::stopMonitoringUserMainThreadGuaranteed(bool mainThreadGuaranteed) {
    if (!m_monitoring) {
        return;
    }
    LXLog("Stopping Location Updates");
    m_appleLocationManager->stopUpdatingLocation();
    m_appleLocationManager->stopUpdatingHeading();
    std::string regions;
    for (const auto& region : m_appleLocationManager->monitoredRegions()) {
        regions += (regions.empty() ? "" : ", ") + region.identifier();
    }
    LXLog("Monitored Regions After Stoppping Location Updates: {{{}}}", regions);
    auto disableLayer = [this] {
        if (auto map = mapView()) {
            map->setMyLocationEnabled(false);
        }
    };
    if (mainThreadGuaranteed) {
        disableLayer();
    } else {
        RunLoop::main().post(disableLayer, this, "disableMyLocationLayer");
    }
    // Cleared at once even when the layer change is posted, so a following start is not refused.
    m_monitoring = false;
}

// The alert check reads the status itself; Restricted and Denied stop here, while NotDetermined
// and both grants go on to start updates and step the follow mode.
void LXLocationManager::currentLocationButtonTapped() {
    showRelevantErrorForRequiredAuthorisationStatus(CLAuthorizationStatus::AuthorizedWhenInUse, true);
    CLAuthorizationStatus status = authorizationStatus();
    if (status == CLAuthorizationStatus::Restricted || status == CLAuthorizationStatus::Denied) {
        return;
    }
    LXJavascriptBridge::sharedBridge().forceLoad();
    startMonitoringUser();
    toggleTrackingMode();
}

// Cycles 0 to 1 to 2 and back to 0. Only the step into 1 zooms and selects the marker, and only
// once there is a fix.
void LXLocationManager::toggleTrackingMode() {
    if (m_trackingLocation && m_trackingHeading) {
        setCurrentLocationTrackingMode(0);
        return;
    }
    if (m_trackingLocation) {
        setCurrentLocationTrackingMode(2);
        return;
    }
    setCurrentLocationTrackingMode(1);
    if (!m_appleLocationManager->location()) {
        return;
    }
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    overlays.zoomToMinimumZoomLevel(kZoomOnFollow);
    // The marker lives on the overlay manager's map, so that is the map that selects it.
    if (overlays.currentLocationMarker()) {
        if (auto map = overlays.mapView()) {
            map->setSelectedMarker(overlays.currentLocationMarker());
        }
    }
}

void LXLocationManager::setCurrentLocationTrackingMode(int32_t mode) {
    // Only 0, 1 and 2 are accepted; setting the current mode again does nothing and posts no
    // notification.
    if (mode < 0 || mode > 2) {
        LXLog("ignoring unknown tracking mode {}", mode);
        return;
    }
    if (mode == m_currentLocationTrackingMode) {
        return;
    }
    m_currentLocationTrackingMode = mode;
    // Mode 1 follows position only, 2 follows position and heading, 0 follows neither.
    m_trackingLocation = mode == 1 || mode == 2;
    m_trackingHeading = mode == 2;
    updateOverlayCurrentLocation();
    updateOverlayCurrentHeading();
    NSNotificationCenter::defaultCenter().postNotificationName(kTrackingModeDidChangeNotification);
}

// Without a fix the overlay gets no coordinate but still gets the tracking flag.
void LXLocationManager::updateOverlayCurrentLocation() {
    std::optional<CLLocationCoordinate2D> fix;
    if (auto location = m_appleLocationManager->location()) {
        fix = location->coordinate();
    }
    LXMapOverlayManager::sharedManager().updateCurrentLocation(fix, m_trackingLocation);
}

void LXLocationManager::updateOverlayCurrentHeading() {
    // With no heading reading yet the overlay keeps what it had.
    if (auto heading = m_appleLocationManager->heading()) {
        LXMapOverlayManager::sharedManager().updateCurrentHeading(heading->magneticHeading,
                                                                  m_trackingLocation && m_trackingHeading);
    }
}

// --- Accuracy and background ---

void LXLocationManager::updateDesiredAccuracy() {
    // Example: backgrounded, no manual monitoring, no route tracking and at least one active alarm
    // gives kilometre accuracy; any other combination, including no alarms at all, stays at best
    // for navigation.
    double accuracy = kCLLocationAccuracyBestForNavigation;
    // Inactive counts as in front: only a backgrounded app with nothing fine to do saves power.
    if (UIApplication::sharedApplication().applicationState() == UIApplicationState::Background &&
        !needsFineBackgroundMonitoring() && LXAlarmManager::sharedManager().hasActiveAlarms()) {
        accuracy = kCLLocationAccuracyKilometer;
    }
    LXLog("desired accuracy {}", accuracy);
    m_appleLocationManager->setDesiredAccuracy(accuracy);
}

// Not cancelled before posting, so each call runs once after its own delay.
void LXLocationManager::scheduleDesiredAccuracyUpdate(double delay) {
    RunLoop::main().postAfter(
        delay, [this] { updateDesiredAccuracy(); }, this, "updateDesiredAccuracy");
}

// Either manual region monitoring or route tracking keeps background accuracy fine.
bool LXLocationManager::needsFineBackgroundMonitoring() const {
    return m_needsManualRegionMonitoring || LXRouteTrackerManager::sharedManager().isTracking();
}

void LXLocationManager::setNeedsBackgroundLocationUpdates(bool needs) {
    // Platforms without the setter are left as they are.
    if (!m_appleLocationManager->respondsToSetAllowsBackgroundLocationUpdates()) {
        return;
    }
    LXLog("Needs Background Location Updates: {}", needs ? 1 : 0);
    m_appleLocationManager->setAllowsBackgroundLocationUpdates(needs);
}

// App mode 1 never defers; otherwise deferral is wanted only while manual monitoring is off.
bool LXLocationManager::shouldDeferLocationUpdatesInBackground() const {
    if (LXProjectSettings::appModeIsEqual(1)) {
        return false;
    }
    return !m_needsManualRegionMonitoring;
}

// Called on every location batch; m_deferringLocations stays set from the request until
// locationManagerDidFinishDeferredUpdatesWithError, so each batch doesn't ask again.
void LXLocationManager::allowDeferredLocationUpdatesIfCriteriaMet() {
    if (m_deferringLocations || LXProjectSettings::appModeIsEqual(1)) {
        return;
    }
    if (!CLLocationManager::deferredLocationUpdatesAvailable()) {
        if (!std::exchange(g_loggedDeferredUnavailable, true)) {
            LXLog("Deferred Location Updates Unavailable");
        }
        return;
    }
    if (shouldDeferLocationUpdatesInBackground()) {
        m_deferringLocations = true;
        m_appleLocationManager->allowDeferredLocationUpdatesUntilTraveled(kDeferralDistance,
                                                                          kDeferralTimeout);
    }
}

// Called on a region entry or an Inside answer, so fixes arrive one by one instead of batched.
void LXLocationManager::disallowDeferredLocationUpdates() {
    // The flag stays set until the platform reports the deferral finished.
    m_appleLocationManager->disallowDeferredLocationUpdates();
}

// --- Regions ---

void LXLocationManager::launchedFromGeoFence() {
    // The true branch also schedules the window's end and a state query.
    LXLog("launched by a location event: manual region monitoring on");
    setNeedsManualRegionMonitoring(true);
}

// Example: an activation radius of 2000 m and a platform maximum of 3000 m give min(2000, 1500) =
// 1500 m; a maximum that is not finite or not positive leaves the activation radius. The centre
// stays the fireable region's.
CLCircularRegion LXLocationManager::createMonitoredRegionForFireableRegion(
    const CLCircularRegion& fireableRegion) const {
    double radius = manualMonitoringActivationRadius();
    double maximum = m_appleLocationManager->maximumRegionMonitoringDistance();
    if (std::isfinite(maximum) && maximum > 0) {
        radius = std::min(radius, maximum / 2);
    } else if (!std::exchange(g_loggedNoMaximumDistance, true)) {
        LXLog("no usable maximum region distance ({}): monitoring {} m circles", maximum, radius);
    }
    return CLCircularRegion(fireableRegion.center(), radius, fireableRegion.identifier() + kMonitoredSuffix);
}

// Adds one fence and leaves the others, unlike monitorOnlyRegions; significant-change monitoring
// starts with it and stops only in stopMonitoringAllRegions or monitorOnlyRegions with an empty
// list.
void LXLocationManager::startMontitoringRegion(const CLCircularRegion& fireableRegion) {
    if (hasNotRequestedAccess()) {
        requestAuthorisationIfRunningIOS8();
    }
    m_appleLocationManager->startMonitoringSignificantLocationChanges();
    CLCircularRegion monitored = createMonitoredRegionForFireableRegion(fireableRegion);
    {
        // The table entry is written before the platform is asked, so the alarm test already sees
        // the fence when fixes come.
        std::lock_guard lock(m_regionsMutex);
        LXRegionMonitoringData data;
        data.fireableRegion = fireableRegion;
        data.insideLine = fmt::format("INSIDE FIREABLE REGION: {}", describe(fireableRegion));
        // Arming the same fireable identifier again replaces its entry, and its dwell state starts
        // afresh.
        m_regionMonitoringDataDictionary[monitored.identifier()] = std::move(data);
    }
    m_appleLocationManager->startMonitoringForRegion(monitored);
    scheduleFirstStateQuery();
    updateDesiredAccuracy();
}

void LXLocationManager::scheduleFirstStateQuery() {
    // Each query asks about every region, so the fences armed in one turn (an update arms them all)
    // share one; a later arming still gets its own query 10 s after it, never a postponed one.
    RunLoop& loop = RunLoop::main();
    double due = loop.now() + kFirstStateQueryDelay;
    // The same due time on the same loop instance means a query for it is already posted; a
    // different time or a new loop instance posts another.
    if (due != m_firstStateQueryDue || loop.instanceId() != m_firstStateQueryLoop) {
        m_firstStateQueryDue = due;
        m_firstStateQueryLoop = loop.instanceId();
        loop.postAfter(
            kFirstStateQueryDelay, [this] { assessIfWithinAnyMonitoredRegions(); }, this,
            kFirstStateQueryTag);
    }
}

// Takes the monitored region, whose suffixed identifier keys the table.
void LXLocationManager::stopMonitoringRegion(const CLCircularRegion& monitoredRegion) {
    m_appleLocationManager->stopMonitoringForRegion(monitoredRegion);
    {
        std::lock_guard lock(m_regionsMutex);
        m_regionMonitoringDataDictionary.erase(monitoredRegion.identifier());
    }
    updateDesiredAccuracy();
}

// Each stopMonitoringRegion call also recomputes accuracy; significant-change monitoring ends
// last.
void LXLocationManager::stopMonitoringAllRegions() {
    // The platform's set, not our table: it also holds regions armed by earlier runs.
    for (const auto& region : m_appleLocationManager->monitoredRegions()) {
        stopMonitoringRegion(region);
    }
    {
        std::lock_guard lock(m_regionsMutex);
        m_regionMonitoringDataDictionary.clear();
    }
    m_appleLocationManager->stopMonitoringSignificantLocationChanges();
}

// Disarming everything and arming each fence again would ask the platform twice for every fence
// at every update, and the platform rewrites its kept state at each change: adding alarms one by
// one would cost writes growing with their number. Here the platform sees only the difference.
// Its list is identifier-keyed (a region of a known identifier replaces the old one in place, a
// new one goes at the end while there is room), so the regions it holds that match the wanted
// ones, in order, stay; from the first that doesn't, the rest is registered again in order, so
// that the same fences win the platform's limited room as when arming from scratch.
void LXLocationManager::monitorOnlyRegions(const std::vector<CLCircularRegion>& fireableRegions) {
    std::vector<CLCircularRegion> wanted;
    // Built fresh and swapped in whole, so every fence's dwell state starts afresh from this call.
    std::map<std::string, LXRegionMonitoringData> table;
    for (const CLCircularRegion& fireable : fireableRegions) {
        CLCircularRegion monitored = createMonitoredRegionForFireableRegion(fireable);
        LXRegionMonitoringData data;
        data.fireableRegion = fireable;
        table[monitored.identifier()] = std::move(data);
        // Example: inputs A, B, A2 with A2 named as A give wanted [A2, B]: a later duplicate takes
        // the earlier one's place.
        auto same = std::find(wanted.begin(), wanted.end(), monitored);  // by identifier
        if (same != wanted.end()) {
            *same = std::move(monitored);
        } else {
            wanted.push_back(std::move(monitored));
        }
    }
    // An empty list asks for no permission.
    if (!wanted.empty() && hasNotRequestedAccess()) {
        requestAuthorisationIfRunningIOS8();
    }

    std::vector<CLCircularRegion> kept;
    // Platform regions no longer wanted are stopped now; the wanted ones keep the platform's order
    // in kept.
    for (const CLCircularRegion& held : m_appleLocationManager->monitoredRegions()) {
        if (std::find(wanted.begin(), wanted.end(), held) != wanted.end()) {
            kept.push_back(held);
        } else {
            m_appleLocationManager->stopMonitoringForRegion(held);
        }
    }
    // Example: platform [A, B, C] and wanted [A, C, B] keep all three, inPlace is 1 since B
    // differs from C, so B and C are stopped below and then re-registered as C, B.
    size_t inPlace = 0;
    while (inPlace < kept.size() && inPlace < wanted.size() &&
           kept[inPlace].identifier() == wanted[inPlace].identifier()) {
        ++inPlace;
    }
    for (size_t i = inPlace; i < kept.size(); ++i) {
        m_appleLocationManager->stopMonitoringForRegion(kept[i]);
    }
    {
        std::lock_guard lock(m_regionsMutex);
        // Swapped in before any new region is sent to the platform, so the test and the platform
        // agree on the fences.
        m_regionMonitoringDataDictionary = std::move(table);
    }
    if (wanted.empty()) {
        m_appleLocationManager->stopMonitoringSignificantLocationChanges();
    } else {
        m_appleLocationManager->startMonitoringSignificantLocationChanges();
    }
    // A region inside the matching prefix is re-sent only when its centre or radius changed,
    // replacing it in place.
    for (size_t i = 0; i < wanted.size(); ++i) {
        const bool unchanged =
            i < inPlace && kept[i].center() == wanted[i].center() && kept[i].radius() == wanted[i].radius();
        if (!unchanged) {
            m_appleLocationManager->startMonitoringForRegion(wanted[i]);
        }
    }
    if (!wanted.empty()) {
        scheduleFirstStateQuery();
    }
    updateDesiredAccuracy();
}

// The answers arrive in locationManagerDidDetermineState, where only Inside acts; regions armed by
// earlier runs are asked about too.
void LXLocationManager::assessIfWithinAnyMonitoredRegions() {
    for (const auto& region : m_appleLocationManager->monitoredRegions()) {
        m_appleLocationManager->requestStateForRegion(region);
    }
}

// Turning on restarts the window of kManualMonitoringDuration, cancelling any earlier end. Both on
// and off replace the pending state query with a new one after kManualStateQueryDelay.
void LXLocationManager::setNeedsManualRegionMonitoring(bool needs) {
    RunLoop& loop = RunLoop::main();
    if (needs) {
        m_needsManualRegionMonitoring = true;
        loop.cancelTarget(this, kDeactivateTag);
        loop.postAfter(
            kManualMonitoringDuration, [this] { deactivateManualRegionMonitoring(); }, this, kDeactivateTag);
    } else {
        LXLog("MANUAL REGION MONITORING OFF");
        m_needsManualRegionMonitoring = false;
    }
    loop.cancelTarget(this, kStateQueryTag);
    loop.postAfter(
        kManualStateQueryDelay, [this] { assessIfWithinAnyMonitoredRegions(); }, this, kStateQueryTag);
    updateDesiredAccuracy();
}

void LXLocationManager::deactivateManualRegionMonitoring() {
    // Turning off also posts another state query, so a device still inside a region turns manual
    // monitoring on again.
    setNeedsManualRegionMonitoring(false);
    updateDesiredAccuracy();
}

// A copy taken under the lock, so callers can read it while a test runs.
std::map<std::string, LXRegionMonitoringData> LXLocationManager::regionMonitoringData() const {
    std::lock_guard lock(m_regionsMutex);
    return m_regionMonitoringDataDictionary;
}

void LXLocationManager::drainBackgroundProcessing() {
    m_backgroundProcessingQueue->drain();
}

// --- The alarm test ---

void LXLocationManager::checkRegionsUsingLocations(const std::vector<CLLocation>& locations) {
    // Only the count is read here; the test takes the lock again for the whole batch.
    size_t fences = 0;
    {
        std::lock_guard lock(m_regionsMutex);
        fences = m_regionMonitoringDataDictionary.size();
    }
    if (fences == 0) {
        return;
    }
    // A hop to the queue's thread costs tens of microseconds, far more on a
    // busy device; a fix against a hundred fences, mostly turned away by their
    // boxes, well under one, and even a batch of ten inside all of them, each
    // writing its line, about a hundred. Tests up to that size stay on the
    // queue (after its earlier batches, never beside them) but skip the hop.
    if (locations.size() * fences <= kAlarmTestsWithoutHop &&
        m_backgroundProcessingQueue->runHereIfIdle([&] { runAlarmTest(locations); })) {
        return;
    }
    // The fixes are copied into the closure because it runs after this callback returns.
    m_backgroundProcessingQueue->async([this, locations] { runAlarmTest(locations); });
}

// Example: an inside fix at time t sets enteredTime to t; a later inside fix more than kDwellTime
// after t hands the fence over once. handedOver blocks repeats until kOutsideFixesToLeave outside
// fixes in a row clear it, and one inside fix resets that count.
void LXLocationManager::runAlarmTest(const std::vector<CLLocation>& locations) {
    std::vector<CLCircularRegion> handOvers;
    {
        // Held for the whole batch: arming and disarming wait for it, so every fix sees one table.
        std::lock_guard lock(m_regionsMutex);
        for (const CLLocation& fix : locations) {
            if (fix.horizontalAccuracy() < 0) {
                continue;  // an invalid fix says nothing about where the device is
            }
            double time = fix.timeIntervalSinceReferenceDate();
            // References into the table, so the dwell state written here persists for the next
            // batch.
            for (auto& [identifier, data] : m_regionMonitoringDataDictionary) {
                if (data.fireableRegion.containsCoordinate(fix.coordinate())) {
                    // A line per fence and fix, made when the fence was armed: kept in
                    // the log, never sent to the system log.
                    LXLogDebug("{}", data.insideLine);
                    data.numberOfConsecutiveFailLocations = 0;
                    if (data.enteredTime == 0) {
                        data.enteredTime = time;
                    }
                    if (time - data.enteredTime > kDwellTime && !data.handedOver) {
                        data.handedOver = true;
                        handOvers.push_back(data.fireableRegion);
                    }
                } else {
                    // Outside fixes below the count keep enteredTime, so brief jitter outside does
                    // not restart the dwell.
                    ++data.numberOfConsecutiveFailLocations;
                    if (data.numberOfConsecutiveFailLocations >= kOutsideFixesToLeave) {
                        data.enteredTime = 0;
                        data.handedOver = false;
                    }
                }
            }
        }
    }
    // Posted after the lock is released, each with this as target so the destructor cancels any
    // not yet delivered.
    for (auto& region : handOvers) {
        RunLoop::main().post([this, region = std::move(region)] { userEnteredFireableRegion(region); }, this,
                             "userEnteredFireableRegion");
    }
}

// Runs on the main loop, as posted by runAlarmTest.
void LXLocationManager::userEnteredFireableRegion(const CLCircularRegion& fireableRegion) {
    LXLog("ENTERED FIREABLE REGION: {}", describe(fireableRegion));
    LXAlarmManager::sharedManager().enteredRegion(fireableRegion);
}

// --- Platform callbacks ---

void LXLocationManager::locationManagerDidChangeAuthorizationStatus(CLLocationManager&,
                                                                    CLAuthorizationStatus status) {
    // Either grant enables the map layer; anything else disables it and turns follow mode off,
    // which posts the notification if the mode was not 0.
    bool allowed = status == CLAuthorizationStatus::AuthorizedAlways ||
                   status == CLAuthorizationStatus::AuthorizedWhenInUse;
    if (auto map = mapView()) {
        map->setMyLocationEnabled(allowed);
    }
    if (!allowed) {
        setCurrentLocationTrackingMode(0);
    }
}

// An entry into the monitored circle only starts live updates and stops deferral; the alarm comes
// later from the fix-by-fix test against the fireable region.
void LXLocationManager::locationManagerDidEnterRegion(CLLocationManager&, const CLCircularRegion& region) {
    LXLog("ENTERED MONITORED REGION: {}", describe(region));
    startMonitoringUser();
    disallowDeferredLocationUpdates();
}

void LXLocationManager::locationManagerDidExitRegion(CLLocationManager&, const CLCircularRegion& region) {
    // Passed on with the monitored region, whose identifier carries the suffix.
    LXAlarmManager::sharedManager().exitedRegion(region);
}

void LXLocationManager::locationManagerMonitoringDidFailForRegion(CLLocationManager&, const CLCircularRegion&,
                                                                  const CLError& error) {
    LXLog("Monitoring Error: {}", error.localizedDescription);
}

void LXLocationManager::locationManagerDidStartMonitoringForRegion(CLLocationManager&,
                                                                   const CLCircularRegion& region) {
    LXLog("REGION MONITORING BEGAN: {}", describe(region));
}

void LXLocationManager::locationManagerDidDetermineState(CLLocationManager&, CLRegionState state,
                                                         const CLCircularRegion&) {
    if (state != CLRegionState::Inside) {
        return;
    }
    // Opens or restarts the manual window and replaces the pending state query.
    setNeedsManualRegionMonitoring(true);
    // A device already inside when the fence was armed never sees an entry, and
    // going to the background before the first answer stops updates: without
    // live fixes the alarm test would wait for significant changes alone.
    startMonitoringUser();
    disallowDeferredLocationUpdates();
}

void LXLocationManager::locationManagerDidUpdateLocations(CLLocationManager&,
                                                          const std::vector<CLLocation>& locations) {
    allowDeferredLocationUpdatesIfCriteriaMet();
    updateOverlayCurrentLocation();
    LXRouteTrackerManager::sharedManager().newLocationsRecieved(locations);
    checkRegionsUsingLocations(locations);
    // Uses the platform's latest location, with both accuracies narrowed to float.
    if (auto latest = m_appleLocationManager->location()) {
        AnalyticsClient::sharedClient().setLatestLocation(
            latest->coordinate().latitude, latest->coordinate().longitude,
            static_cast<float>(latest->horizontalAccuracy()), static_cast<float>(latest->verticalAccuracy()));
    }
}

void LXLocationManager::locationManagerDidFailWithError(CLLocationManager&, const CLError& error) {
    LXLog("LocationManager failed to retrieve location : {}", error.localizedDescription);
}

// The orientation is set on every heading update, before the duplicate check.
void LXLocationManager::locationManagerDidUpdateHeading(CLLocationManager&, const CLHeading& heading) {
    // The interface orientation's values line up with the device orientation the platform expects
    // (interface landscape right is device landscape left).
    m_appleLocationManager->setHeadingOrientation(static_cast<CLDeviceOrientation>(
        static_cast<int>(UIApplication::sharedApplication().statusBarOrientation())));
    // A heading whose magnetic value is unchanged is dropped, so the overlay is only updated on
    // change.
    if (m_previousHeadingValue && m_previousHeadingValue->magneticHeading == heading.magneticHeading) {
        return;
    }
    m_previousHeadingValue = heading;
    LXMapOverlayManager::sharedManager().updateCurrentHeading(heading.magneticHeading,
                                                              m_trackingLocation && m_trackingHeading);
}

void LXLocationManager::locationManagerDidPauseLocationUpdates(CLLocationManager&) {
    LXLog("CLLocationManager : Location Updates Paused");
}

void LXLocationManager::locationManagerDidResumeLocationUpdates(CLLocationManager&) {
    LXLog("CLLocationManager : Location Updates Resumed");
}

void LXLocationManager::locationManagerDidFinishDeferredUpdatesWithError(
    CLLocationManager&, const std::optional<CLError>& error) {
    if (error) {
        LXLog("deferred updates ended: {}", error->localizedDescription);
    }
    // Cleared on success or error, so the next location batch may ask for deferral again.
    m_deferringLocations = false;
}
