/*
 * Checks CLLocationManager against the LocationSimulator, the one device that every manager in a
 * test shares, so authorization and significant-change monitoring are app-wide. Permission
 * prompts, batches, headings, errors and pauses reach delegates only when the loop runs, and only
 * for managers that are updating and still have a delegate. Deferral, significant changes and the
 * system-nine background rule are covered too. Tests drive time with loop().advance or
 * runUntilIdle, and compare what each RecordingDelegate heard, as strings, after take() empties
 * it.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/location/CLLocationManager.h"
#include "platform/location/LocationSimulator.h"
#include "platform/uikit/UIApplication.h"
#include "tests/platform/location/LocationTestSupport.h"

namespace {

using Status = CLAuthorizationStatus;
using Events = std::vector<std::string>;

class CLLocationManagerTest : public LocationTest {
protected:
    // The application is reset first so launchInBackground starts fresh, whatever an earlier case
    // left behind.
    void enterBackground() {
        UIApplication::resetSharedApplication();
        ASSERT_TRUE(UIApplication::sharedApplication().launchInBackground(nullptr));
    }
};

TEST_F(CLLocationManagerTest, PermissionRequestsAreAnsweredWhenTheUserAnswers) {
    struct Case {
        Status before;
        bool always;
        std::optional<Status> scripted;
        Status after;
    };
    const std::vector<Case> cases = {
        {Status::NotDetermined, true, std::nullopt, Status::AuthorizedAlways},
        {Status::NotDetermined, false, std::nullopt, Status::AuthorizedWhenInUse},
        {Status::NotDetermined, true, Status::Denied, Status::Denied},
        {Status::NotDetermined, false, Status::Restricted, Status::Restricted},
        {Status::NotDetermined, false, Status::AuthorizedAlways, Status::AuthorizedAlways},
        // Once determined, asking again changes nothing (the script stays for later).
        {Status::Denied, true, Status::AuthorizedAlways, Status::Denied},
        {Status::AuthorizedWhenInUse, true, std::nullopt, Status::AuthorizedWhenInUse},
    };
    for (const auto& c : cases) {
        // The trace label packs the before and after statuses as tens and units.
        SCOPED_TRACE(static_cast<int>(c.before) * 10 + static_cast<int>(c.after));
        LocationSimulator::reset();
        authorise(c.before);
        // Two managers with delegates check that every manager hears the change, not only the one
        // that asked. silent has no delegate and must not disturb delivery.
        RecordingDelegate first, second;
        CLLocationManager a, b, silent;
        a.setDelegate(&first);
        b.setDelegate(&second);
        if (c.scripted) {
            // A scripted answer replaces the default, where the user grants whatever was asked
            // for.
            simulator().setNextAuthorizationAnswer(*c.scripted);
        }
        c.always ? a.requestAlwaysAuthorization() : a.requestWhenInUseAuthorization();
        // A second request while the prompt shows is counted but asks nothing.
        a.requestWhenInUseAuthorization();
        // The status is still the old one, because the answer arrives only when the loop runs.
        EXPECT_EQ(CLLocationManager::authorizationStatus(), c.before) << "answered before the user did";
        loop().runUntilIdle();
        EXPECT_EQ(CLLocationManager::authorizationStatus(), c.after);
        Events heard;
        if (c.after != c.before) {
            // "auth N" carries the new status as its integer. There is no event when the status
            // did not change.
            heard.push_back(fmt::format("auth {}", static_cast<int>(c.after)));
        }
        EXPECT_EQ(first.take(), heard);
        EXPECT_EQ(second.take(), heard);
        // Both requests are counted even once the status is determined, and the last kind asked is
        // recorded, which here is the trailing when-in-use request.
        EXPECT_EQ(simulator().authorizationRequestCount(), 2);
        EXPECT_EQ(simulator().lastRequestedAuthorization(), Status::AuthorizedWhenInUse);
    }
}

// As on a device, the system's prompt takes the app out of the active state,
// and it becomes active again once the user has answered.
TEST_F(CLLocationManagerTest, ThePromptTakesAnActiveAppOutOfTheActiveStateUntilTheAnswer) {
    UIApplication::resetSharedApplication();
    UIApplication& application = UIApplication::sharedApplication();
    ASSERT_TRUE(application.launch(nullptr));
    RecordingDelegate delegate;
    CLLocationManager manager;
    manager.setDelegate(&delegate);
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    const auto resigned =
        center.addObserverForName(UIApplicationWillResignActiveNotification, nullptr,
                                  [&](const NSNotification&) { delegate.events.push_back("resign"); });
    const auto active = center.addObserverForName(
        UIApplicationDidBecomeActiveNotification, nullptr, [&](const NSNotification&) {
            delegate.events.push_back(
                fmt::format("active, status {}", static_cast<int>(CLLocationManager::authorizationStatus())));
        });

    // The request only schedules the prompt, so the state is still Active until the loop runs.
    manager.requestAlwaysAuthorization();
    EXPECT_EQ(application.applicationState(), UIApplicationState::Active) << "not inside the request";
    loop().runUntilIdle();
    // The notifications record into the same list, so the order is checked across them: resign,
    // the answer, then active again with the new status already set.
    EXPECT_EQ(delegate.take(), (Events{"resign", "auth 3", "active, status 3"}));
    EXPECT_EQ(application.applicationState(), UIApplicationState::Active);

    // Once answered there is no prompt: asking again leaves the app as it is.
    manager.requestWhenInUseAuthorization();
    loop().runUntilIdle();
    EXPECT_EQ(delegate.take(), Events{});

    // A prompt over an app in the background leaves it there.
    authorise(Status::NotDetermined);
    ASSERT_TRUE(application.simulateEnterBackground());
    // This drops the events produced by the move to the background.
    delegate.take();
    manager.requestAlwaysAuthorization();
    loop().runUntilIdle();
    EXPECT_EQ(delegate.take(), Events{"auth 3"});
    EXPECT_EQ(application.applicationState(), UIApplicationState::Background);
    center.removeObserver(resigned);
    center.removeObserver(active);
}

TEST_F(CLLocationManagerTest, BatchesReachUpdatingManagersLaterAndInOrder) {
    // authorise() with no status is used wherever fixes must reach the managers.
    authorise();
    RecordingDelegate updating, idle, gone, cleared;
    CLLocationManager a, b, d;
    a.setDelegate(&updating);
    b.setDelegate(&idle);
    d.setDelegate(&cleared);
    a.startUpdatingLocation();
    d.startUpdatingLocation();
    // A manager destroyed before the loop runs must not receive the batches already queued for it.
    auto doomed = std::make_unique<CLLocationManager>();
    doomed->setDelegate(&gone);
    doomed->startUpdatingLocation();

    // A batch of two and a single fix arrive as two separate callbacks, in delivery order.
    simulator().deliverLocations({north(0), north(10)});
    simulator().deliverLocation(north(20));
    EXPECT_TRUE(updating.events.empty()) << "delivered synchronously";
    // location() changes at once, even though callbacks wait for the loop.
    EXPECT_EQ(a.location(), north(20));
    doomed.reset();
    // Clearing the delegate after delivery also drops what was queued for it.
    d.setDelegate(nullptr);
    loop().runUntilIdle();

    EXPECT_EQ(updating.take(), (Events{"locations 2", "locations 1"}));
    ASSERT_EQ(updating.batches.size(), 2u);
    EXPECT_EQ(updating.batches[0], (std::vector<CLLocation>{north(0), north(10)}));
    EXPECT_TRUE(idle.events.empty());
    EXPECT_TRUE(gone.events.empty());
    EXPECT_TRUE(cleared.events.empty());

    // Once the manager has stopped, neither new fixes nor errors reach it.
    a.stopUpdatingLocation();
    simulator().deliverLocation(north(30));
    simulator().failWithError(static_cast<int>(CLErrorCode::Network));
    loop().runUntilIdle();
    EXPECT_TRUE(updating.events.empty());
}

TEST_F(CLLocationManagerTest, WithoutPermissionOnlyTheDevicesPositionChanges) {
    for (Status status : {Status::NotDetermined, Status::Denied, Status::Restricted}) {
        SCOPED_TRACE(static_cast<int>(status));
        LocationSimulator::reset();
        authorise(status);
        RecordingDelegate delegate;
        CLLocationManager manager;
        manager.setDelegate(&delegate);
        manager.startUpdatingLocation();
        // Region monitoring still starts and reports its start, but the region's state stays
        // Unknown without permission.
        manager.startMonitoringForRegion(region("home", 100));
        simulator().deliverLocation(north(0));
        loop().runUntilIdle();
        Events expected;
        // Undecided permission gives no error. Denied and Restricted report error 1 before the
        // region start.
        if (status != Status::NotDetermined) {
            expected.push_back("error 1");
        }
        expected.push_back("start home 100");
        EXPECT_EQ(delegate.take(), expected);
        EXPECT_EQ(manager.location(), std::nullopt);
        // The simulated device still moves; only what the managers see is held back.
        EXPECT_EQ(simulator().location(), north(0));
        EXPECT_EQ(simulator().stateForRegion("home"), CLRegionState::Unknown);
    }
}

TEST_F(CLLocationManagerTest, DeferralHoldsFixesInTheBackgroundUntilDistanceOrTime) {
    struct Step {
        double wait;  // seconds before it
        double metres;
        bool disallow = false;  // instead of a fix
    };
    struct Case {
        std::string name;
        bool background;
        std::vector<Step> steps;
        Events expected;
    };
    // Deferral is asked for until 200 m or 120 s. In "distance" the 240 m fix is the first past
    // 200 m, so four held fixes come as one batch, the deferral finishes, and the 250 m fix
    // arrives alone. A disallow flushes what is held and finishes with error 15. In the foreground
    // nothing is held, but reaching 300 m still finishes the deferral.
    const std::vector<Case> cases = {
        {"distance",
         true,
         {{10, 60}, {10, 120}, {10, 180}, {10, 240}, {10, 250}},
         {"locations 4", "finish", "locations 1"}},
        // The fourth fix comes after the 120 s timeout has already ended the deferral.
        {"timeout", true, {{30, 10}, {30, 20}, {30, 30}, {30, 40}}, {"locations 3", "finish", "locations 1"}},
        {"disallowed",
         true,
         {{10, 10}, {10, 20}, {0, 0, true}, {10, 30}},
         {"locations 2", "finish 15", "locations 1"}},
        {"foreground", false, {{10, 150}, {10, 300}}, {"locations 1", "locations 1", "finish"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocationSimulator::reset();
        authorise();
        UIApplication::resetSharedApplication();
        if (c.background) {
            enterBackground();
        }
        RecordingDelegate delegate;
        CLLocationManager manager;
        manager.setDelegate(&delegate);
        manager.startUpdatingLocation();
        // A first fix is taken and its event cleared, so only the deferral's events are compared.
        simulator().deliverLocation(north(0));
        loop().runUntilIdle();
        delegate.take();

        manager.allowDeferredLocationUpdatesUntilTraveled(200, 120);
        for (const Step& step : c.steps) {
            loop().advance(step.wait);
            if (step.disallow) {
                manager.disallowDeferredLocationUpdates();
            } else {
                simulator().deliverLocation(north(step.metres));
            }
        }
        loop().runUntilIdle();
        EXPECT_EQ(delegate.take(), c.expected);
        loop().advance(300);
        EXPECT_TRUE(delegate.events.empty()) << "a finished deferral reported again";
    }
}

TEST_F(CLLocationManagerTest, DeferralIsRefusedWhereThePlatformWouldRefuseIt) {
    struct Case {
        bool available;
        bool updating;
        double accuracy;
        std::string expected;
    };
    // There is one refusal per condition: deferred updates unavailable, the manager not updating,
    // or accuracy as coarse as a kilometre. Each finishes at once with its own error code, 11, 12
    // or 13.
    const std::vector<Case> cases = {
        {false, true, kCLLocationAccuracyBest, "finish 11"},
        {true, false, kCLLocationAccuracyBest, "finish 12"},
        {true, true, kCLLocationAccuracyKilometer, "finish 13"},
    };
    authorise();
    enterBackground();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        simulator().setDeferredUpdatesAvailable(c.available);
        RecordingDelegate delegate;
        CLLocationManager manager;
        manager.setDelegate(&delegate);
        if (c.updating) {
            manager.startUpdatingLocation();
        }
        manager.setDesiredAccuracy(c.accuracy);
        manager.allowDeferredLocationUpdatesUntilTraveled(200, 120);
        simulator().deliverLocation(north(0));
        loop().runUntilIdle();
        // The refusal comes before the fix, and a manager that is not updating gets only the
        // refusal.
        Events expected{c.expected};
        if (c.updating) {
            expected.push_back("locations 1");
        }
        EXPECT_EQ(delegate.take(), expected);
    }
}

TEST_F(CLLocationManagerTest, HeadingFilterPassesOnlyLargeEnoughChanges) {
    struct Case {
        double filter;
        std::vector<double> readings;
        std::vector<double> delivered;
    };
    // With a filter of 5, 12 is only 2 from the last delivered 10 and is dropped, while 15 passes.
    // Across north, 358 to 2 is a 4-degree change and is dropped, while 358 to 3 is 5 and passes.
    // So changes wrap at 360, a change equal to the filter passes, and the first reading is always
    // delivered.
    const std::vector<Case> cases = {
        {kCLHeadingFilterNone, {10, 10, 10.5}, {10, 10, 10.5}},
        {5, {10, 12, 15, 16, 21}, {10, 15, 21}},
        {5, {358, 2, 3, 8}, {358, 3, 8}},  // across north
        {1, {90, 90.5, 91.5}, {90, 91.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        RecordingDelegate delegate, notUpdating;
        CLLocationManager manager, other;
        manager.setDelegate(&delegate);
        other.setDelegate(&notUpdating);
        manager.setHeadingFilter(c.filter);
        manager.startUpdatingHeading();
        for (double reading : c.readings) {
            simulator().deliverHeading({reading, -1, 5, loop().now()});
        }
        loop().runUntilIdle();
        std::vector<double> delivered;
        for (const CLHeading& heading : delegate.headings) {
            delivered.push_back(heading.magneticHeading);
        }
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_TRUE(notUpdating.events.empty());
        // heading() holds the last reading the simulator delivered.
        EXPECT_EQ(manager.heading()->magneticHeading, c.readings.back());
    }
}

TEST_F(CLLocationManagerTest, PausingStopsOnlyManagersThatAllowIt) {
    authorise();
    RecordingDelegate pausing, steady;
    CLLocationManager a, b;
    a.setDelegate(&pausing);
    b.setDelegate(&steady);
    // b opts out of automatic pausing, so it keeps receiving fixes while a is paused.
    b.setPausesLocationUpdatesAutomatically(false);
    a.startUpdatingLocation();
    b.startUpdatingLocation();

    simulator().pauseUpdates();
    simulator().deliverLocation(north(0));
    // A second pause while already paused sends no second pause event.
    simulator().pauseUpdates();
    loop().runUntilIdle();
    EXPECT_EQ(pausing.take(), (Events{"pause"}));
    EXPECT_EQ(steady.take(), (Events{"locations 1"}));

    simulator().resumeUpdates();
    simulator().deliverLocation(north(10));
    loop().runUntilIdle();
    // The resume event comes before the first fix after it.
    EXPECT_EQ(pausing.take(), (Events{"resume", "locations 1"}));
    EXPECT_EQ(steady.take(), (Events{"locations 1"}));
}

TEST_F(CLLocationManagerTest, SignificantChangesReportEveryFiveHundredMetres) {
    authorise();
    RecordingDelegate watching, updating;
    CLLocationManager a, b;
    a.setDelegate(&watching);
    b.setDelegate(&updating);
    a.startMonitoringSignificantLocationChanges();
    b.startUpdatingLocation();
    EXPECT_TRUE(b.isMonitoringSignificantLocationChanges()) << "it belongs to the app, not one manager";

    // A fix is reported once it is 500 m or more from the last report. 550 is 550 from 0, 1049
    // only 499 from 550, and 1200 is 650 from 550.
    std::vector<double> path = {0, 300, 499, 550, 1049, 1200};
    for (double metres : path) {
        simulator().deliverLocation(north(metres));
    }
    loop().runUntilIdle();
    std::vector<double> reported;
    for (const auto& batch : watching.batches) {
        ASSERT_EQ(batch.size(), 1u);
        reported.push_back(std::round(batch[0].distanceFromLocation(north(0))));
    }
    EXPECT_EQ(reported, (std::vector<double>{0, 550, 1200}));
    EXPECT_EQ(updating.batches.size(), path.size()) << "standard updates are not thinned";

    // Once monitoring has stopped, even a 5 km jump adds no batch.
    a.stopMonitoringSignificantLocationChanges();
    simulator().deliverLocation(north(5000));
    loop().runUntilIdle();
    EXPECT_EQ(watching.batches.size(), 3u);
}

TEST_F(CLLocationManagerTest, BackgroundUpdatesNeedPermissionFromSystemNine) {
    struct Case {
        std::string version;
        bool allows;
        bool responds;
        bool delivered;
    };
    // Below system nine the setter does not respond and background updates flow anyway. From nine
    // on, including a bare "9" and 10.3, they flow only when allowed.
    const std::vector<Case> cases = {
        {"8.4", false, false, true},  {"9.0", false, true, false}, {"9.0", true, true, true},
        {"10.3", false, true, false}, {"9", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        changeDevice([&](DeviceProfile& device) { device.systemVersion = c.version; });
        authorise();
        // Each case enters the background after its device change, so the background rule is what
        // decides delivery.
        enterBackground();
        RecordingDelegate delegate;
        CLLocationManager manager;
        manager.setDelegate(&delegate);
        EXPECT_EQ(manager.respondsToSetAllowsBackgroundLocationUpdates(), c.responds);
        manager.setAllowsBackgroundLocationUpdates(c.allows);
        manager.startUpdatingLocation();
        simulator().deliverLocation(north(0));
        loop().runUntilIdle();
        EXPECT_EQ(!delegate.batches.empty(), c.delivered);
    }
}

TEST_F(CLLocationManagerTest, ErrorsReachManagersThatAreUpdating) {
    authorise();
    RecordingDelegate locating, heading, idle;
    CLLocationManager a, b, c;
    a.setDelegate(&locating);
    b.setDelegate(&heading);
    c.setDelegate(&idle);
    a.startUpdatingLocation();
    b.startUpdatingHeading();
    // An error reaches managers updating location or heading alike, but not an idle one.
    simulator().failWithError(static_cast<int>(CLErrorCode::LocationUnknown));
    loop().runUntilIdle();
    EXPECT_EQ(locating.take(), (Events{"error 0"}));
    EXPECT_EQ(heading.take(), (Events{"error 0"}));
    EXPECT_TRUE(idle.events.empty());

    // Revoking permission while updating is an error too.
    simulator().setAuthorizationStatus(Status::Denied);
    loop().runUntilIdle();
    // The idle manager hears only the status change, while the updating one also gets error 1
    // after it.
    EXPECT_EQ(locating.take(), (Events{"auth 2", "error 1"}));
    EXPECT_EQ(idle.take(), (Events{"auth 2"}));
}

}  // namespace
