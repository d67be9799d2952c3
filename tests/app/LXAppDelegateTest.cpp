/*
 * Tests the app delegate's launch and lifecycle through the app's real entry point and the
 * platform's simulated singletons. Each test starts from a reset process, with every generated
 * setting copied into the shared settings and help marked as seen. launch runs the main entry
 * point and drains the run loop, and the tests then inspect the window, presented controllers,
 * alerts, user defaults, analytics events and the bridge's evaluated scripts. Order is checked
 * through the shared log: logIndex finds a fragment from a starting line, and expectLogOrder
 * chains those searches. Timed work is driven by advancing the loop's clock, so delays are
 * asserted to the fraction of a second.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/LXAppDelegate.h"
#include "app/LXApplicationMain.h"
#include "app/LXProcess.h"
#include "app/LXShakeWindow.h"
#include "core/companion/Ratewick.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/settings/LXGeneratedSettings.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/web/LXBridgeUIWebView.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXMapViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/net/NSURLCache.h"
#include "platform/reachability/Reachability.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/LXDirectionsViewController.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"
#include "tools/LXHelpViewController.h"

namespace {

class LXAppDelegateTest : public WayfelTest {
protected:
    // Copying the generated settings first gives the launch its edition values, such as
    // "edition0.appID", which the first test compares against the rating configuration.
    void SetUp() override {
        WayfelTest::SetUp();
        for (const auto& [key, value] : LXGeneratedSettings()) {
            Settings::shared().set(key, value);
        }
        // Help has been seen, unless a test says otherwise.
        markHelpSeen();
    }
    // The app's process: its screens and core's services go with the platform's singletons.
    void endProcess() override { LXResetProcessState(); }

    // background true launches as if woken in the background. Draining the loop lets work the
    // launch queued finish before any assertion runs.
    LXAppDelegate& launch(const nlohmann::json& options = nlohmann::json::object(), bool background = false) {
        EXPECT_EQ(LXApplicationMain(options, background), 0);
        loop().runUntilIdle();
        return *LXAppDelegate::shared();
    }

    // Position of the first log line containing `fragment` at or after `from`; -1 when none.
    static long logIndex(const std::string& fragment, long from = 0) {
        // The search starts at `from`, so callers can pass the log's length taken before an action
        // and ignore everything logged earlier.
        auto lines = Log::lines();
        for (long i = from; i < static_cast<long>(lines.size()); ++i) {
            if (lines[static_cast<size_t>(i)].find(fragment) != std::string::npos) {
                return i;
            }
        }
        return -1;
    }

    // Every fragment appears, in this order.
    static void expectLogOrder(const std::vector<std::string>& fragments, long from = 0) {
        // Each search starts just past the previous match, so one line cannot satisfy two
        // fragments. With lines [B, A, B] and fragments {A, B}, A is found at 1 and B at 2; with
        // lines [B, A] the same fragments fail.
        long at = from;
        for (const auto& f : fragments) {
            long found = logIndex(f, at);
            // A failure stops the remaining fragments from being checked, and because this is a
            // helper, only the helper returns while the calling test goes on.
            ASSERT_GE(found, 0) << "missing or out of order: " << f;
            at = found + 1;
        }
    }
};

TEST_F(LXAppDelegateTest, LaunchBringsServicesUpInOrderAndShowsTheMapInTheWindow) {
    LXAppDelegate& app = launch();
    expectLogOrder({"Ratewick::appLaunched", "Connection Status", "LXJavascriptBridge::forceLoad"});
    // A plain launch never reports the geofence wake-up; that report belongs to the region-event
    // launch below.
    EXPECT_EQ(logIndex("launchedFromGeoFence"), -1);

    ASSERT_TRUE(app.window());
    EXPECT_TRUE(app.window()->isKeyWindow());
    // The window's root is the navigation controller, and its only child is the map screen.
    EXPECT_EQ(app.window()->rootViewController(), app.navigationController().get());
    ASSERT_EQ(app.navigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(app.navigationController()->viewControllers()[0], app.viewController());
    EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle(), UIStatusBarStyle::LightContent);
    // These are the exact cache capacities in bytes and the cache directory name that the launch
    // configures.
    EXPECT_EQ(NSURLCache::sharedURLCache()->memoryCapacity(), 25165824u);
    EXPECT_EQ(NSURLCache::sharedURLCache()->diskCapacity(), 67108864u);
    EXPECT_EQ(NSURLCache::sharedURLCache()->diskPath(), "mapCache");
    EXPECT_EQ(Ratewick::configuration().usesUntilPrompt, 2);
    EXPECT_EQ(Ratewick::configuration().daysUntilPrompt, 4.0);
    EXPECT_EQ(Ratewick::configuration().appId, Settings::shared().value("edition0.appID"));
    EXPECT_TRUE(AnalyticsClient::sharedClient().isRecording());
    EXPECT_TRUE(app.internetReachable()->isNotifying());
    EXPECT_EQ(LXJavascriptBridge::sharedBridge().forceLoadCount(), 1);
}

// Launched in the background with the location key, the geofence report must come after the
// bridge's load, meaning after the window is up.
TEST_F(LXAppDelegateTest, ARegionEventLaunchTellsTheLocationServiceAfterTheWindowIsShown) {
    launch({{UIApplicationLaunchOptionsLocationKey, true}}, true);
    expectLogOrder({"LXJavascriptBridge::forceLoad", "launchedFromGeoFence"});
}

TEST_F(LXAppDelegateTest, NoNetworkShowsTheNoticeOnTheMapAndLeavesTheBridgeAlone) {
    // The status is set before launch, so the launch sees no network: the page load is withheld
    // and the map shows its notice. A later change on the app's own reachability object then
    // triggers exactly one load.
    Reachability::shared().setSimulatedStatus(NotReachable);
    LXAppDelegate& app = launch();
    EXPECT_EQ(LXJavascriptBridge::sharedBridge().forceLoadCount(), 0);
    EXPECT_TRUE(notificationShown(*app.viewController()));
    // The network coming back loads the page.
    app.internetReachable()->setSimulatedStatus(ReachableViaWiFi);
    loop().runUntilIdle();
    EXPECT_EQ(LXJavascriptBridge::sharedBridge().forceLoadCount(), 1);
}

TEST_F(LXAppDelegateTest, ReturnToTheForegroundRunsItsStepsInOrder) {
    launch();
    UIApplication& application = UIApplication::sharedApplication();
    application.simulateEnterBackground();
    loop().advance(5);
    // `from` marks where this return's log lines begin, so lines from the launch cannot satisfy
    // the order check.
    long from = static_cast<long>(Log::lines().size());
    auto* bridgeView = dynamic_cast<LXBridgeUIWebView*>(LXJavascriptBridge::sharedBridge().webView().get());
    ASSERT_NE(bridgeView, nullptr);
    // Only the scripts evaluated after the return are compared, so this count is taken before the
    // foreground event.
    size_t scriptsBefore = bridgeView->webView().evaluatedScripts().size();
    application.simulateEnterForeground();
    loop().runUntilIdle();
    // The bridge: a load when the page is not ready, then units and region, then the network test's load.
    const auto& scripts = bridgeView->webView().evaluatedScripts();
    EXPECT_EQ(std::vector<std::string>(scripts.begin() + static_cast<long>(scriptsBefore), scripts.end()),
              (std::vector<std::string>{"autocompleteService.toString();", "shouldUseImperialUnits = false;",
                                        "setRegion(\"GB\");", "autocompleteService.toString();"}));
    expectLogOrder(
        {"Ratewick::appEnteredForeground", "LXJavascriptBridge::forceLoad", "LXJavascriptBridge::forceLoad",
         "LXLocationManager::startMonitoringUserIfAuthorised", "LXMapOverlayManager::updateTrackedRoute",
         "LXLocationManager::startMonitoringUserIfAuthorised"},
        from);
    // The accuracy update is deferred: draining the loop does not run it, but advancing the clock
    // by a second does.
    EXPECT_EQ(logIndex("updateDesiredAccuracy", from), -1);
    loop().advance(1.0);
    EXPECT_GE(logIndex("updateDesiredAccuracy", from), 0);
}

// Row three traces the alarm case: with Always, no manual region monitoring and an alarm,
// background updates are allowed, standard monitoring stops and "Needs gross background" is
// logged. Without the alarm, row four gets neither background updates nor the log, but monitoring
// still stops. When-in-use and denied never allow background updates or stop monitoring.
TEST_F(LXAppDelegateTest, BackgroundLocationUseFollowsAuthorisationRecordingAndAlarms) {
    struct Case {
        CLAuthorizationStatus status;
        bool fine;
        bool alarms;
        bool expectBackground;
        bool expectStop;
        bool expectGross;
    };
    const Case cases[] = {
        {CLAuthorizationStatus::AuthorizedAlways, true, false, true, false, false},
        {CLAuthorizationStatus::AuthorizedAlways, true, true, true, false, false},
        {CLAuthorizationStatus::AuthorizedAlways, false, true, true, true, true},
        {CLAuthorizationStatus::AuthorizedAlways, false, false, false, true, false},
        {CLAuthorizationStatus::AuthorizedWhenInUse, true, true, false, false, false},
        {CLAuthorizationStatus::Denied, false, true, false, false, false},
    };
    // The platform lets background updates be switched from system 9 on.
    changeDevice([](DeviceProfile& d) { d.systemVersion = "9.0"; });
    markHelpSeen();
    launch();
    for (const auto& c : cases) {
        // Every case first resets background updates, region monitoring and alarms, and then
        // restarts monitoring, so no case inherits the previous one's state.
        LocationSimulator::shared().setAuthorizationStatus(c.status);
        loop().runUntilIdle();
        LXLocationManager& location = LXLocationManager::sharedManager();
        location.setNeedsBackgroundLocationUpdates(false);
        location.setNeedsManualRegionMonitoring(c.fine);
        LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
        overlays.removeAllAlarmOverlays();
        if (c.alarms) {
            overlays.addOverlayForRegion({51.5, -0.12}, 100);
        }
        location.startMonitoringUser();
        long from = static_cast<long>(Log::lines().size());
        LXAppDelegate::shared()->updateLocationServicesForBackground();
        EXPECT_EQ(location.appleLocationManager().allowsBackgroundLocationUpdates(), c.expectBackground);
        EXPECT_EQ(!location.isMonitoring(), c.expectStop);
        EXPECT_EQ(logIndex("Needs gross background", from) >= 0, c.expectGross);
        loop().advance(1.0);
        EXPECT_GE(logIndex("updateDesiredAccuracy", from), 0);
    }
}

TEST_F(LXAppDelegateTest, BecomingActiveRestartsUpdatesAndTakesBackgroundUseAway) {
    changeDevice([](DeviceProfile& d) { d.systemVersion = "9.0"; });
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    launch();
    LXMapOverlayManager::sharedManager().addOverlayForRegion({51.5, -0.12}, 100);
    LXLocationManager& location = LXLocationManager::sharedManager();
    location.startMonitoringUser();
    UIApplication& application = UIApplication::sharedApplication();
    // Leaving with an alarm on: gross background use, standard updates stopped.
    ASSERT_TRUE(application.simulateResignActive());
    ASSERT_TRUE(location.appleLocationManager().allowsBackgroundLocationUpdates());
    ASSERT_FALSE(location.isMonitoring());
    loop().advance(2);

    ASSERT_TRUE(application.simulateBecomeActive());
    // Background use is withdrawn as soon as the app is active, but monitoring resumes only once
    // the loop has drained.
    EXPECT_FALSE(location.appleLocationManager().allowsBackgroundLocationUpdates());
    loop().runUntilIdle();
    EXPECT_TRUE(location.isMonitoring());
    long from = static_cast<long>(Log::lines().size());
    // The accuracy update arrives exactly one second after the return: nothing at 0.9 seconds, and
    // it is present at 1.0.
    loop().advance(0.9);
    EXPECT_EQ(logIndex("updateDesiredAccuracy", from), -1);
    loop().advance(0.1);
    EXPECT_GE(logIndex("updateDesiredAccuracy", from), 0);
}

// An alarm's region asks for permission; the answer comes with the app
// becoming active again, which starts location updates for what follows (a
// recording relies on them).
TEST_F(LXAppDelegateTest, AnsweringThePermissionPromptStartsLocationUpdates) {
    launch();
    LXLocationManager& location = LXLocationManager::sharedManager();
    ASSERT_FALSE(location.isMonitoring());
    // Monitoring a region from a launch that is not monitoring leads to authorisation Always with
    // the app active, and standard updates then run.
    location.startMontitoringRegion(CLCircularRegion({51.5, -0.12}, 100, "alarm"));
    loop().runUntilIdle();
    EXPECT_EQ(CLLocationManager::authorizationStatus(), CLAuthorizationStatus::AuthorizedAlways);
    EXPECT_EQ(UIApplication::sharedApplication().applicationState(), UIApplicationState::Active);
    EXPECT_TRUE(location.isMonitoring());
    EXPECT_TRUE(location.appleLocationManager().isUpdatingLocation());
}

// determineTopViewController descends into a presented navigation controller's top, and from there
// into anything presented over it.
TEST_F(LXAppDelegateTest, TopViewControllerFollowsThePresentedChainIntoNavigationControllers) {
    LXAppDelegate& app = launch();
    // Nothing presented: the root stack's top, the map screen.
    EXPECT_EQ(app.determineTopViewController(), app.viewController().get());

    auto inner = std::make_shared<UIViewController>();
    auto wrapper = std::make_shared<UINavigationController>(inner);
    app.navigationController()->presentViewController(wrapper, false);
    loop().runUntilIdle();
    EXPECT_EQ(app.determineTopViewController(), inner.get());

    auto sheet = std::make_shared<UIViewController>();
    wrapper->presentViewController(sheet, false);
    loop().runUntilIdle();
    EXPECT_EQ(app.determineTopViewController(), sheet.get());

    // Popping to the root and dismissing modals must clear the whole presented chain, the nested
    // sheet included.
    app.popMainNavigationControllerToRootAndDismissModals();
    loop().runUntilIdle();
    EXPECT_EQ(app.navigationController()->presentedViewController(), nullptr);
}

TEST_F(LXAppDelegateTest, NotificationPermissionExplainsOnceThenAsksDirectlyAndOffersSettingsWhenRefused) {
    LXAppDelegate& app = launch();
    UIApplication& application = UIApplication::sharedApplication();
    application.setScriptedNotificationGrant(UIUserNotificationTypeNone);

    // The first request shows only the tagged explanation alert; registration waits until its
    // first button is pressed, which also stores the flag that the explanation has been shown.
    app.requestNotificationPermissionsOrError();
    auto shown = AlertCenter::frontmost();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tag, LXAppDelegate::kNotificationExplanationAlertTag);
    EXPECT_EQ(application.notificationRegistrationCount(), 0);
    ASSERT_TRUE(AlertCenter::press(0));
    loop().advance(1);
    EXPECT_EQ(application.notificationRegistrationCount(), 1);
    EXPECT_TRUE(
        NSUserDefaults::standardUserDefaults().boolForKey("HAS_SHOWN_NOTIFICATION_EXPLANATION_ALERT"));

    // Nothing granted: the settings alert, with OK first.
    auto refused = AlertCenter::frontmost();
    ASSERT_TRUE(refused);
    ASSERT_EQ(refused->buttons.size(), 2u);
    ASSERT_TRUE(AlertCenter::press(1));
    loop().advance(1);
    const auto& urls = application.openedURLs();
    EXPECT_NE(std::find(urls.begin(), urls.end(), UIApplicationOpenSettingsURLString), urls.end());

    // Afterwards the explanation is skipped.
    application.setScriptedNotificationGrant(UIUserNotificationTypeAlert | UIUserNotificationTypeSound);
    app.requestNotificationPermissionsOrError();
    loop().advance(1);
    EXPECT_EQ(application.notificationRegistrationCount(), 2);
    EXPECT_FALSE(AlertCenter::frontmost());
}

TEST_F(LXAppDelegateTest, NotificationPermissionIsSkippedBeforeSystem8) {
    // Below system 8, the request neither shows an alert nor registers.
    changeDevice([](DeviceProfile& d) { d.systemVersion = "7.1.2"; });
    LXAppDelegate& app = launch();
    app.requestNotificationPermissionsOrError();
    loop().advance(1);
    EXPECT_FALSE(AlertCenter::frontmost());
    EXPECT_EQ(UIApplication::sharedApplication().notificationRegistrationCount(), 0);
}

TEST_F(LXAppDelegateTest, ShakeShowsHelpUnlessDisabledOrSomethingIsPresented) {
    LXAppDelegate& app = launch();
    ASSERT_EQ(app.navigationController()->presentedViewController(), nullptr);

    // The "shakeDisabled" flag is read at the moment of each shake, so switching it off without
    // relaunching lets the next shake open help.
    NSUserDefaults::standardUserDefaults().setBool(true, "shakeDisabled");
    UIApplication::sharedApplication().simulateShake();
    loop().advance(1);
    EXPECT_EQ(app.navigationController()->presentedViewController(), nullptr);

    NSUserDefaults::standardUserDefaults().setBool(false, "shakeDisabled");
    UIApplication::sharedApplication().simulateShake();
    loop().advance(1);
    auto* presented =
        dynamic_cast<UINavigationController*>(app.navigationController()->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto* help = dynamic_cast<LXHelpViewController*>(presented->topViewController());
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isFirstLaunch());
    // Help opened by a shake is not the first-launch help and comes as a form sheet inside its own
    // navigation controller.
    EXPECT_EQ(presented->modalPresentationStyle(), UIModalPresentationStyle::FormSheet);

    // A second shake while help is up changes nothing.
    UIApplication::sharedApplication().simulateShake();
    loop().advance(1);
    EXPECT_EQ(app.navigationController()->presentedViewController(), presented);
}

TEST_F(LXAppDelegateTest, FirstLaunchShowsHelpOnceTheMapAppears) {
    // Removing the seen flag that SetUp stored makes this launch a first launch; help appears a
    // second after the map and is logged as "Info Screen Shown".
    NSUserDefaults::standardUserDefaults().removeObjectForKey("Show How To Details");
    LXAppDelegate& app = launch();
    loop().advance(1);
    auto* presented =
        dynamic_cast<UINavigationController*>(app.navigationController()->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto* help = dynamic_cast<LXHelpViewController*>(presented->topViewController());
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isFirstLaunch());
    auto names = AnalyticsClient::sharedClient().eventNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Info Screen Shown"), names.end());
}

// Files nested far too deeply for any reader, as a damaged or hostile disk
// may hold, don't stop the launch (or every launch after it): the
// preferences are moved aside, the recent searches kept until their next save.
TEST_F(LXAppDelegateTest, LaunchesOverPreferencesAndRecentSearchesNestedTooDeeply) {
    // 200000 opening tags that are never closed, far deeper than a reader can nest.
    auto nested = [](const std::string& open) {
        std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
        for (int i = 0; i < 200000; ++i) {
            xml += open;
        }
        return xml;
    };
    const std::string preferences = nested("<dict ><key>k</key>");
    const std::string recents = nested("<array >");
    const std::filesystem::path preferencesFile = NSUserDefaults::standardUserDefaults().filePath();
    const std::filesystem::path recentsFile = DeviceProfile::current().documentsDir() / "Recents";
    // The standard defaults are reset after their path is read and before the files are written,
    // so the launch starts from the file on disk.
    NSUserDefaults::resetStandardUserDefaults();
    std::filesystem::create_directories(recentsFile.parent_path());
    writeBytes(preferencesFile, preferences);
    writeBytes(recentsFile, recents);

    launch();
    EXPECT_TRUE(LXAppDelegate::shared()->navigationController());
    // The recent searches are left on disk byte for byte, untouched by the launch.
    EXPECT_TRUE(readBytes(recentsFile) == recents);
    size_t keptAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(preferencesFile.parent_path())) {
        // This counts the files beside the preferences file that hold the nested bytes, so exactly
        // one moved-aside copy is expected.
        keptAside += entry.path() != preferencesFile && readBytes(entry.path()) == preferences;
    }
    EXPECT_EQ(keptAside, 1u);
}

TEST_F(LXAppDelegateTest, SiblingEditionShowsAHelpAlertInsteadOfTheScreen) {
    // The sibling edition, launched for the first time, answers with an alert titled "Help" and no
    // sheet, and still stores the seen flag as true.
    changeDevice([](DeviceProfile& d) { d.bundleIdentifier = "com.Tamsworth.Corvane"; });
    NSUserDefaults::standardUserDefaults().removeObjectForKey("Show How To Details");
    LXAppDelegate& app = launch();
    loop().advance(1);
    auto alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Help");
    EXPECT_EQ(app.navigationController()->presentedViewController(), nullptr);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("Show How To Details"));
}

TEST_F(LXAppDelegateTest, DirectionsHandOverFillsTheManagerAndAsksAtOnce) {
    LXAppDelegate& app = launch();
    UIApplication& application = UIApplication::sharedApplication();
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    // What an earlier session left: a third destination, routes and a chosen departure time.
    directions.setDestination("Old end", 2);
    directions.setDirectionsSteps(nlohmann::json::array({{{"summary", "A1"}}}));
    directions.setTransitTimeIsNow(false);
    directions.setTransitTimeIsArrive(false);
    directions.setTransitTimeDate(1433160000.0);

    // A hand-over from current location to a named coordinate replaces the destination list with
    // exactly two entries and drops the old third one. It also clears the routes, switches to
    // transit departing now (arrival flag set) with no stored date, saves the list and mode to
    // user defaults and opens the directions screen.
    EXPECT_TRUE(application.handleOpenURL(
        "mkdirectionsrequest://?source=current&destination=51.5,-0.12&destinationName=Somerset%20House",
        "com.apple.Maps", nullptr));
    loop().advance(1);
    EXPECT_EQ(directions.destinations(), (std::vector<std::string>{"Current Location", "Somerset House"}));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("DestinationsKey"),
              nlohmann::json({"Current Location", "Somerset House"}));
    EXPECT_EQ(directions.directionsTransportMode(), "TRANSIT");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("TransportMode"), "TRANSIT");
    EXPECT_FALSE(directions.directionsSteps());
    EXPECT_TRUE(directions.transitTimeIsArrive());
    EXPECT_TRUE(directions.transitTimeIsNow());
    EXPECT_FALSE(directions.transitTimeDate());
    auto* presented =
        dynamic_cast<UINavigationController*>(app.navigationController()->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto* screen = dynamic_cast<LXDirectionsViewController*>(presented->topViewController());
    ASSERT_NE(screen, nullptr);
    // Asked at once: with no known position the answer is the unknown-location message.
    auto events = AnalyticsClient::sharedClient().eventNames();
    // The route is requested once, straight away; with no known position that request has already
    // ended, so nothing is loading.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Directions Fetched"), 1);
    EXPECT_FALSE(screen->isLoadingRoute());

    // An unnamed place travels as its coordinate in parentheses.
    EXPECT_TRUE(application.handleOpenURL(
        "mkdirectionsrequest://?source=51.507351,-0.127758&destination=current", "com.apple.Maps", nullptr));
    loop().advance(1);
    EXPECT_EQ(directions.destinations(),
              (std::vector<std::string>{"(51.507351,-0.127758)", "Current Location"}));

    // A URL in another scheme from another source app returns false, yet the launch-from-URL log
    // line is written.
    EXPECT_FALSE(application.handleOpenURL("WayfelZava://back", "com.google.maps", nullptr));
    EXPECT_GE(logIndex("Launching from URL"), 0);
}

TEST_F(LXAppDelegateTest, RatingPromptEventsBecomeAnalyticsEvents) {
    LXAppDelegate& app = launch();
    Ratewick& ratewick = *Ratewick::sharedInstance();
    // The four rating callbacks, called in this order, must yield the four "Review Alert" events
    // in the same order.
    app.ratewickDidDisplayAlert(ratewick);
    app.ratewickDidOptToRate(ratewick);
    app.ratewickDidOptToRemindLater(ratewick);
    app.ratewickDidDeclineToRate(ratewick);
    auto names = AnalyticsClient::sharedClient().eventNames();
    std::vector<std::string> review;
    // rfind from position 0 is a prefix test, so other analytics events are filtered out.
    std::copy_if(names.begin(), names.end(), std::back_inserter(review),
                 [](const std::string& n) { return n.rfind("Review Alert", 0) == 0; });
    EXPECT_EQ(review,
              (std::vector<std::string>{"Review Alert - Shown", "Review Alert - Review Tapped",
                                        "Review Alert - Remind Later", "Review Alert - Never Remind"}));
}

}  // namespace
