// Permission, updates, the follow mode behind the location button, desired
// accuracy, deferral and the permission alerts.

#include <algorithm>
#include <optional>

#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/location/CLLocationManager.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "tests/core/location/LocationTestFixture.h"

namespace {

// Name of the notification the manager posts when its tracking mode changes; SetUp counts each
// post in m_modeNotifications.
constexpr const char* kModeChanged = "LXNLocationTrackingModeDidChangeNotification";
// Bundle identifier of the other edition. Under it the button asks for when-in-use permission and
// deferral is never requested.
constexpr const char* kSiblingEdition = "com.Tamsworth.Corvane";

class LocationServiceTest : public LocationTestFixture {
protected:
    void SetUp() override {
        LocationTestFixture::SetUp();
        // Counts every mode-change post from the start of each test; tests that care only about
        // button effects zero the count first.
        m_observer = NSNotificationCenter::defaultCenter().addObserverForName(
            kModeChanged, nullptr, [this](const NSNotification&) { ++m_modeNotifications; });
    }

    // Without the real application delegate: a bare one, so only the state changes.
    static void launchBare() {
        UIApplication::sharedApplication().launch(std::make_shared<UIApplicationDelegate>());
        RunLoop::main().runUntilIdle();
    }

    int m_modeNotifications = 0;
    NSNotificationCenter::ObserverToken m_observer = 0;
};

TEST_F(LocationServiceTest, CreationConfiguresThePlatformManager) {
    // Creating the manager alone sets up the platform manager: itself as delegate, no automatic
    // pause, no heading filter and best-for-navigation accuracy, with nothing monitored and mode
    // 0.
    CLLocationManager& platform = manager().appleLocationManager();
    EXPECT_EQ(platform.delegate(), &manager());
    EXPECT_FALSE(platform.pausesLocationUpdatesAutomatically());
    EXPECT_EQ(platform.headingFilter(), kCLHeadingFilterNone);
    EXPECT_EQ(platform.desiredAccuracy(), kCLLocationAccuracyBestForNavigation);
    EXPECT_FALSE(manager().isMonitoring());
    EXPECT_FALSE(manager().needsManualRegionMonitoring());
    EXPECT_EQ(manager().currentLocationTrackingMode(), 0);
}

TEST_F(LocationServiceTest, StartingIfAuthorisedNeedsAlwaysAndHappensOnALaterTurn) {
    const std::pair<CLAuthorizationStatus, bool> cases[] = {
        {CLAuthorizationStatus::AuthorizedAlways, true}, {CLAuthorizationStatus::AuthorizedWhenInUse, false},
        {CLAuthorizationStatus::Denied, false},          {CLAuthorizationStatus::Restricted, false},
        {CLAuthorizationStatus::NotDetermined, false},
    };
    for (const auto& [status, starts] : cases) {
        SCOPED_TRACE(static_cast<int>(status));
        // A new shared manager for each case keeps a start from an earlier case from carrying
        // over.
        LXLocationManager::resetSharedManager();
        simulator().setAuthorizationStatus(status);
        // The start is deferred to a later turn: monitoring is still false right after the call
        // and turns true only after the loop runs, and only under AuthorizedAlways.
        manager().startMonitoringUserIfAuthorised();
        EXPECT_FALSE(manager().isMonitoring());
        loop().runUntilIdle();
        EXPECT_EQ(manager().isMonitoring(), starts);
        EXPECT_EQ(manager().appleLocationManager().isUpdatingLocation(), starts);
        EXPECT_EQ(manager().appleLocationManager().isUpdatingHeading(), starts);
    }
    // No status, NotDetermined included, makes this call ask for permission.
    EXPECT_EQ(simulator().authorizationRequestCount(), 0);
}

TEST_F(LocationServiceTest, StoppingLeavesRegionMonitoringAlone) {
    manager().startMontitoringRegion(fence());
    manager().startMonitoringUser();
    // Stopping turns off location and heading updates, but the fence stays monitored and
    // significant-change monitoring stays on.
    manager().stopMonitoringUserMainThreadGuaranteed(true);
    EXPECT_FALSE(manager().isMonitoring());
    EXPECT_FALSE(manager().appleLocationManager().isUpdatingLocation());
    EXPECT_FALSE(manager().appleLocationManager().isUpdatingHeading());
    EXPECT_EQ(simulator().monitoredRegions().size(), 1u);
    EXPECT_TRUE(simulator().isMonitoringSignificantLocationChanges());
}

TEST_F(LocationServiceTest, TheButtonAsksForThePermissionOfTheEditionThenFollowsWithoutZooming) {
    const std::pair<const char*, CLAuthorizationStatus> cases[] = {
        {"com.Tamsworth.Wayfel-", CLAuthorizationStatus::AuthorizedAlways},
        {kSiblingEdition, CLAuthorizationStatus::AuthorizedWhenInUse},
    };
    for (const auto& entry : cases) {
        // Named, not bound: clang 14 cannot capture a structured binding.
        const char* bundle = entry.first;
        const CLAuthorizationStatus asked = entry.second;
        SCOPED_TRACE(bundle);
        // Each edition runs as a fresh process with its own bundle identifier and a NotDetermined
        // status, so the tap has to ask for permission.
        endProcess();
        changeDevice([&](DeviceProfile& d) { d.bundleIdentifier = bundle; });
        LocationSimulator::reset();
        simulator().setAuthorizationStatus(CLAuthorizationStatus::NotDetermined);
        auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
        LXMapOverlayManager::sharedManager().setMapView(map);
        float zoom = map->camera().zoom;

        // One tap asks once for the edition's kind of permission, always for the first bundle and
        // when-in-use for the sibling. It also starts monitoring, sets mode 1 and forces one
        // bridge load.
        manager().currentLocationButtonTapped();
        loop().runUntilIdle();
        EXPECT_EQ(simulator().authorizationRequestCount(), 1);
        EXPECT_EQ(simulator().lastRequestedAuthorization(), asked);
        EXPECT_TRUE(manager().isMonitoring());
        EXPECT_EQ(manager().currentLocationTrackingMode(), 1);
        EXPECT_EQ(LXJavascriptBridge::sharedBridge().forceLoadCount(), 1);
        // No fix yet: nothing to zoom to or select.
        loop().advance(2);
        EXPECT_EQ(map->camera().zoom, zoom);
        EXPECT_EQ(map->selectedMarker(), nullptr);
        EXPECT_TRUE(AlertCenter::visibleAlerts().empty());
    }
}

TEST_F(LocationServiceTest, TheButtonExplainsARefusalAndOffersSettings) {
    for (auto status : {CLAuthorizationStatus::Denied, CLAuthorizationStatus::Restricted}) {
        SCOPED_TRACE(static_cast<int>(status));
        endProcess();
        simulator().setAuthorizationStatus(status);
        launchApp();
        // The count is taken after launch, so only loads caused by the tap would change it; a
        // refused tap causes none.
        int forceLoads = LXJavascriptBridge::sharedBridge().forceLoadCount();

        manager().currentLocationButtonTapped();
        loop().advance(1);  // the alert comes on a later turn, animated
        auto alert = AlertCenter::frontmost();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->kind, AlertInfo::Kind::Alert);
        EXPECT_EQ(alert->title, "");
        EXPECT_EQ(alert->message, NSLocalizedString(status == CLAuthorizationStatus::Denied
                                                        ? "ERROR_NOTICE_TEXT_LOCATION_DENIED"
                                                        : "ERROR_NOTICE_TEXT_LOCATION_RESTRICTED"));
        // The refusal alert offers OK and Settings, and pressing Settings is checked below.
        EXPECT_EQ(alert->buttons, (std::vector<std::string>{"OK", "Settings"}));
        EXPECT_FALSE(manager().isMonitoring());
        EXPECT_EQ(manager().currentLocationTrackingMode(), 0);
        EXPECT_EQ(LXJavascriptBridge::sharedBridge().forceLoadCount(), forceLoads);

        EXPECT_TRUE(AlertCenter::press("Settings"));
        loop().advance(1);  // the action runs once the alert is gone
        const auto& urls = UIApplication::sharedApplication().openedURLs();
        // The settings URL may appear anywhere in the list of opened URLs.
        EXPECT_NE(std::find(urls.begin(), urls.end(), UIApplicationOpenSettingsURLString), urls.end());
    }
}

TEST_F(LocationServiceTest, ThreeTapsCycleFollowFollowWithHeadingAndNone) {
    const std::shared_ptr<MapView> map = launchApp();
    // The camera must start below zoom 16, so the zoom-in from the first tap can be seen.
    ASSERT_LT(map->camera().zoom, 16);
    manager().startMonitoringUser();
    simulator().deliverLocation(fixAt(kInside, 0));
    loop().runUntilIdle();
    const auto& marker = LXMapOverlayManager::sharedManager().currentLocationMarker();
    ASSERT_TRUE(marker);
    // Resetting the counter after setup means only the three taps' posts are counted.
    m_modeNotifications = 0;

    manager().currentLocationButtonTapped();
    // The zoom and marker selection happen after an animation, hence the two-second advance. Mode
    // 1 follows location without heading.
    loop().advance(2);
    EXPECT_EQ(manager().currentLocationTrackingMode(), 1);
    EXPECT_TRUE(manager().isTrackingLocation());
    EXPECT_FALSE(manager().isTrackingHeading());
    EXPECT_FLOAT_EQ(map->camera().zoom, 16);
    EXPECT_EQ(map->selectedMarker(), marker);
    EXPECT_EQ(m_modeNotifications, 1);

    // Each tap moves one step, 1 to 2 and then 2 to 0, and each change posts exactly one
    // notification.
    manager().currentLocationButtonTapped();
    EXPECT_EQ(manager().currentLocationTrackingMode(), 2);
    EXPECT_TRUE(manager().isTrackingHeading());
    EXPECT_EQ(m_modeNotifications, 2);

    manager().currentLocationButtonTapped();
    EXPECT_EQ(manager().currentLocationTrackingMode(), 0);
    EXPECT_FALSE(manager().isTrackingLocation());
    EXPECT_EQ(m_modeNotifications, 3);

    // The mode it already has: nothing posted. An unknown mode is refused.
    manager().setCurrentLocationTrackingMode(0);
    manager().setCurrentLocationTrackingMode(7);
    EXPECT_EQ(manager().currentLocationTrackingMode(), 0);
    EXPECT_EQ(m_modeNotifications, 3);
    loop().runUntilIdle();
    EXPECT_TRUE(AlertCenter::visibleAlerts().empty());
}

TEST_F(LocationServiceTest, FollowingZoomsInButNeverOut) {
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480),
                                         MapCameraPosition::cameraWithTarget(kCentre, 18));
    LXMapOverlayManager::sharedManager().setMapView(map);
    manager().startMonitoringUser();
    simulator().deliverLocation(fixAt(kInside, 0));
    loop().runUntilIdle();
    manager().toggleTrackingMode();
    loop().advance(2);
    EXPECT_FLOAT_EQ(map->camera().zoom, 18);
    EXPECT_EQ(map->selectedMarker(), LXMapOverlayManager::sharedManager().currentLocationMarker());
}

TEST_F(LocationServiceTest, LosingPermissionStopsFollowingAndHidesTheLayer) {
    const std::shared_ptr<MapView> map = launchApp();
    manager().startMonitoringUser();
    loop().runUntilIdle();
    EXPECT_TRUE(map->isMyLocationEnabled());
    // Mode 2 is set before permission is lost, so the drop back to 0 is visible.
    manager().setCurrentLocationTrackingMode(2);

    simulator().setAuthorizationStatus(CLAuthorizationStatus::Denied);
    loop().runUntilIdle();
    EXPECT_FALSE(map->isMyLocationEnabled());
    EXPECT_EQ(manager().currentLocationTrackingMode(), 0);

    // When-in-use permission is enough to show the my-location layer again.
    simulator().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedWhenInUse);
    loop().runUntilIdle();
    EXPECT_TRUE(map->isMyLocationEnabled());
}

TEST_F(LocationServiceTest, AnEqualMagneticHeadingDoesNotReachTheMap) {
    manager().startMonitoringUser();
    const CLHeading first{90, 91, 5, m_start};
    // Only the magnetic value is compared, so a reading that changes other fields but keeps 90 is
    // ignored, and 90.5 counts as a change.
    const CLHeading same{90, 95, 5, m_start + 1};  // other fields differ, the magnetic value does not
    const CLHeading turned{90.5, 95, 5, m_start + 2};
    simulator().deliverHeading(first);
    loop().runUntilIdle();
    EXPECT_EQ(manager().previousHeadingValue(), first);
    simulator().deliverHeading(same);
    loop().runUntilIdle();
    EXPECT_EQ(manager().previousHeadingValue(), first);
    simulator().deliverHeading(turned);
    loop().runUntilIdle();
    EXPECT_EQ(manager().previousHeadingValue(), turned);
    EXPECT_EQ(manager().appleLocationManager().headingOrientation(), CLDeviceOrientation::Portrait);
}

TEST_F(LocationServiceTest, DesiredAccuracyIsCoarseOnlyInTheBackgroundWithAlarmsAndNothingFine) {
    enum class Fine { None, Manual, Recording };
    struct Case {
        UIApplicationState state;
        Fine fine;
        bool alarms;
        double accuracy;
    };
    // Kilometre accuracy is expected only in the background with an alarm and with neither manual
    // region monitoring nor route recording. Every other row keeps best for navigation.
    const double best = kCLLocationAccuracyBestForNavigation;
    const Case cases[] = {
        {UIApplicationState::Active, Fine::None, true, best},
        {UIApplicationState::Inactive, Fine::None, true, best},
        {UIApplicationState::Background, Fine::Manual, true, best},
        {UIApplicationState::Background, Fine::Recording, true, best},
        {UIApplicationState::Background, Fine::None, true, kCLLocationAccuracyKilometer},
        {UIApplicationState::Background, Fine::None, false, best},
    };
    for (const auto& c : cases) {
        // The case index comes from pointer arithmetic within the array.
        SCOPED_TRACE(static_cast<int>(&c - cases));
        endProcess();
        LocationSimulator::reset();
        // A fresh process with a bare delegate, so only the simulated transitions below set the
        // application state.
        launchBare();
        UIApplication& application = UIApplication::sharedApplication();
        if (c.state == UIApplicationState::Inactive) {
            application.simulateResignActive();
        } else if (c.state == UIApplicationState::Background) {
            application.simulateEnterBackground();
        }
        // Guards that the simulated transitions reached the intended state before accuracy is
        // judged.
        ASSERT_EQ(application.applicationState(), c.state);
        LXMapOverlayManager::sharedManager().setMapView(
            std::make_shared<MapView>(CGRectMake(0, 0, 320, 480)));
        if (c.alarms) {
            // A region overlay on the map is what this table treats as an alarm.
            LXMapOverlayManager::sharedManager().addOverlayForRegion(kCentre, 100);
        }
        if (c.fine == Fine::Manual) {
            manager().setNeedsManualRegionMonitoring(true);
        } else if (c.fine == Fine::Recording) {
            LXRouteTrackerManager::sharedManager().startTracking();
            ASSERT_TRUE(LXRouteTrackerManager::sharedManager().isTracking());
        }
        // Called directly, after all conditions are in place, so the result reflects this case
        // alone.
        manager().updateDesiredAccuracy();
        EXPECT_EQ(manager().appleLocationManager().desiredAccuracy(), c.accuracy);
    }
}

TEST_F(LocationServiceTest, DeferralIsAskedOncePerDeferralAndNeverInTheSiblingEdition) {
    simulator().setDeferredUpdatesAvailable(true);
    manager().startMonitoringUser();
    // With deferral available, the first batch while monitoring starts deferring.
    manager().locationManagerDidUpdateLocations(manager().appleLocationManager(), {fixAt(kFar, 0)});
    EXPECT_TRUE(manager().isDeferringLocations());
    // Until the platform reports the end, further batches ask nothing; stopping leaves the flag.
    manager().disallowDeferredLocationUpdates();
    EXPECT_TRUE(manager().isDeferringLocations());
    // Only the platform's finish callback, here with DeferredCanceled, clears the flag.
    manager().locationManagerDidFinishDeferredUpdatesWithError(
        manager().appleLocationManager(), CLError{CLErrorCode::DeferredCanceled, "cancelled"});
    EXPECT_FALSE(manager().isDeferringLocations());
    // Manual region monitoring refuses deferral.
    manager().setNeedsManualRegionMonitoring(true);
    manager().locationManagerDidUpdateLocations(manager().appleLocationManager(), {fixAt(kFar, 1)});
    EXPECT_FALSE(manager().isDeferringLocations());

    endProcess();
    changeDevice([](DeviceProfile& d) { d.bundleIdentifier = kSiblingEdition; });
    LocationSimulator::reset();
    simulator().setDeferredUpdatesAvailable(true);
    // The sibling edition refuses deferral even when the platform offers it.
    EXPECT_FALSE(manager().shouldDeferLocationUpdatesInBackground());
    manager().locationManagerDidUpdateLocations(manager().appleLocationManager(), {fixAt(kFar, 2)});
    EXPECT_FALSE(manager().isDeferringLocations());
}

TEST_F(LocationServiceTest, UnavailableDeferralIsLoggedOncePerProcess) {
    simulator().setDeferredUpdatesAvailable(false);
    for (int i = 0; i < 3; ++i) {
        // Three batches with deferral unavailable must produce a single log line.
        manager().locationManagerDidUpdateLocations(manager().appleLocationManager(), {fixAt(kFar, i)});
    }
    EXPECT_FALSE(manager().isDeferringLocations());
    EXPECT_EQ(countLog("Deferred Location Updates Unavailable"), 1);
}

TEST_F(LocationServiceTest, ABatchReachesTheMarkerAndAnalytics) {
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    LXMapOverlayManager::sharedManager().setMapView(map);
    AnalyticsClient::sharedClient().startSession("key");
    manager().startMonitoringUser();
    // The marker takes the last fix of a batch, kInside rather than kFar, and an event logged
    // afterwards carries that fix's latitude.
    simulator().deliverLocations({fixAt(kFar, 0), fixAt(kInside, 1)});
    loop().runUntilIdle();
    EXPECT_EQ(LXMapOverlayManager::sharedManager().currentLocationMarkerPosition(), kInside);
    AnalyticsClient::sharedClient().logEvent("probe");
    auto events = AnalyticsClient::sharedClient().events();
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(events.back().location);
    EXPECT_DOUBLE_EQ(events.back().location->latitude, kInside.latitude);
}

TEST_F(LocationServiceTest, PermissionAlertsRankTheCurrentStatusAgainstTheRequiredOne) {
    using S = CLAuthorizationStatus;
    struct Case {
        S current;
        S required;
        const char* key;  // null: no alert
    };
    const Case cases[] = {
        // The location button needs "when in use".
        {S::Denied, S::AuthorizedWhenInUse, "ERROR_NOTICE_TEXT_LOCATION_DENIED"},
        {S::Restricted, S::AuthorizedWhenInUse, "ERROR_NOTICE_TEXT_LOCATION_RESTRICTED"},
        {S::AuthorizedWhenInUse, S::AuthorizedWhenInUse, nullptr},
        {S::AuthorizedAlways, S::AuthorizedWhenInUse, nullptr},
        {S::NotDetermined, S::AuthorizedWhenInUse, nullptr},
        // The recorder needs "always".
        {S::Denied, S::AuthorizedAlways, "ERROR_NOTICE_TEXT_LOCATION_DENIED"},
        {S::Restricted, S::AuthorizedAlways, "ERROR_NOTICE_TEXT_LOCATION_RESTRICTED"},
        {S::AuthorizedWhenInUse, S::AuthorizedAlways, "ERROR_NOTICE_TEXT_LOCATION_ONLY_WHEN_IN_USE"},
        {S::AuthorizedAlways, S::AuthorizedAlways, nullptr},
        {S::NotDetermined, S::AuthorizedAlways, nullptr},
    };
    // Launched once; each case changes the status and drains the loop before asking, so the
    // manager sees the new status.
    launchApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.current) << " for " << static_cast<int>(c.required));
        simulator().setAuthorizationStatus(c.current);
        loop().runUntilIdle();
        size_t before = AlertCenter::history().size();
        manager().showRelevantErrorForRequiredAuthorisationStatus(c.required, false);
        loop().advance(1);
        auto history = AlertCenter::history();
        // A NotDetermined status or one that meets the requirement shows nothing, and the history
        // keeps its length.
        if (!c.key) {
            EXPECT_EQ(history.size(), before);
            continue;
        }
        ASSERT_EQ(history.size(), before + 1);
        std::string expected = NSLocalizedString(c.key);
        // The only-when-in-use text is a format that takes the app name twice; after filling it,
        // no '%' may remain.
        if (c.current == S::AuthorizedWhenInUse) {
            expected = stringWithFormat(expected, "Wayfel", "Wayfel");
            EXPECT_EQ(std::count(history.back().message.begin(), history.back().message.end(), '%'), 0);
        }
        EXPECT_EQ(history.back().message, expected);
        EXPECT_EQ(history.back().buttons, std::vector<std::string>{"OK"});
        // Each alert is dismissed before the next case, so the history grows by exactly one per
        // alerting case.
        EXPECT_TRUE(AlertCenter::press("OK"));
        loop().advance(1);
    }
}

TEST_F(LocationServiceTest, BackgroundRefreshWarningNamesWhatBlocksBackgroundWork) {
    struct Case {
        const char* system;
        bool lowPower;
        UIBackgroundRefreshStatus refresh;
        const char* key;  // null: no alert, NO returned
    };
    // On 9.0, low-power mode alone triggers a warning. On 8.4 it is ignored and only the refresh
    // status counts.
    const Case cases[] = {
        {"9.0", true, UIBackgroundRefreshStatus::Available, "ERRPR_NOTICE_TEXT_LOW_POWER_MODE_ON"},
        {"9.0", false, UIBackgroundRefreshStatus::Restricted,
         "ERROR_NOTICE_TEXT_BACKGROUND_REFRESH_RESTRICTED"},
        {"9.0", false, UIBackgroundRefreshStatus::Denied, "ERROR_NOTICE_TEXT_BACKGROUND_REFRESH_DISABLED"},
        {"9.0", false, UIBackgroundRefreshStatus::Available, nullptr},
        // Before 9 there is no low-power mode to ask about.
        {"8.4", true, UIBackgroundRefreshStatus::Available, nullptr},
        {"8.4", true, UIBackgroundRefreshStatus::Denied, "ERROR_NOTICE_TEXT_BACKGROUND_REFRESH_DISABLED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        changeDevice([&](DeviceProfile& d) { d.systemVersion = c.system; });
        UIApplication::sharedApplication().simulateLowPowerMode(c.lowPower);
        UIApplication::sharedApplication().simulateBackgroundRefreshStatus(c.refresh);
        // The return value is true exactly when an alert is shown.
        EXPECT_EQ(manager().showRelevantErrorForBackgroundRefresh(), c.key != nullptr);
        auto alert = AlertCenter::frontmost();
        if (!c.key) {
            EXPECT_FALSE(alert);
            continue;
        }
        ASSERT_TRUE(alert);
        // This warning uses the AlertView kind, unlike the Alert kind shown for the button's
        // refusal.
        EXPECT_EQ(alert->kind, AlertInfo::Kind::AlertView);
        EXPECT_EQ(alert->title, "");
        EXPECT_EQ(alert->message, NSLocalizedString(c.key));
        EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
        // Dismissed so the next case's frontmost alert is its own.
        AlertCenter::press("OK");
        loop().runUntilIdle();
    }
}

}  // namespace
