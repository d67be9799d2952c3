/*
 * Tests how the alarm manager turns stored fences into armed regions and what a firing does. Each
 * test starts from reset(), which ends the process, resets the location simulator and installs
 * fresh fake app services. A test then stores fences, calls updateAlarms() to arm the active ones
 * as map overlays and monitored regions, and feeds region events through enteredRegion() or
 * exitedRegion(). It then checks the alert or local notification, the analytics firing count, the
 * stored fences and the platform's regions. Tests that loop over cases repeat SetUp's steps after
 * each reset(): the analytics session, the overlay manager's map and the change counter.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/files/FaultInjectingFileSystem.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "tests/support/CoreTest.h"
#include "tests/support/FakeAppServices.h"

namespace {

// Describes one stored fence; brace-initialising only the three strings gives an active fence that
// is switched off, not deleted, after it fires.
struct FenceSpec {
    std::string identifier;
    std::string summary;
    std::string message;
    bool active = true;
    bool singleUse = false;
};

}  // namespace

// Shares one map view, the installed fake services and a count of alarms-changed notifications
// across a test.
class AlarmManagerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Runs reset() before the test as well as in TearDown, so no test sees regions, services
        // or a process left by the one before.
        reset();
        AnalyticsClient::sharedClient().startSession("test");
        map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
        LXMapOverlayManager::sharedManager().setMapView(map);
        changes = 0;
        // Every kAlarmsDidChangeNotification adds one to `changes`; the firing tests compare it
        // with how many announcements their region events should cause.
        NSNotificationCenter::defaultCenter().addObserverForName(
            LXAlarmManager::kAlarmsDidChangeNotification, nullptr,
            [this](const NSNotification&) { ++changes; });
    }
    void TearDown() override {
        reset();
        CoreTest::TearDown();
    }
    // As if the process ended: the services go, the store is closed. The
    // alarm manager asks the app for the notification permission and the
    // background services: a stand-in counts those.
    void reset() {
        endProcess();
        LocationSimulator::reset();
        services = FakeAppServices::install();
    }

    LXAlarmManager& alarms() { return LXAlarmManager::sharedManager(); }
    NSManagedObjectContext& context() { return *LXCoreDataManager::sharedManager().managedObjectContext(); }

    // Every fence gets the same circle as region() below, so only the identifier decides which
    // fence a region event reaches; each fence is saved at once and the save must succeed.
    std::shared_ptr<LXAlarmFence> addFence(const FenceSpec& spec) {
        auto fence = context().insertNewObject<LXAlarmFence>();
        fence->setIdentifier(spec.identifier);
        fence->setShape("circle");
        fence->setActive(spec.active);
        fence->setCentreLatitude(51.5);
        fence->setCentreLongitude(-0.1);
        fence->setRadius(100);
        fence->setSummary(spec.summary);
        fence->setMessage(spec.message);
        fence->setSingleUse(spec.singleUse);
        EXPECT_TRUE(LXCoreDataManager::sharedManager().saveContext());
        return fence;
    }
    std::vector<std::shared_ptr<LXAlarmFence>> storedFences() {
        StoreError error;
        // A failed fetch reads as an empty list, so a store error shows up as missing fences in
        // the assertions.
        return context()
            .fetch<LXAlarmFence>({}, &error)
            .value_or(std::vector<std::shared_ptr<LXAlarmFence>>{});
    }
    static CLCircularRegion region(const std::string& identifier) { return {{51.5, -0.1}, 100, identifier}; }

    // The app in front, or launched and sent to the background.
    void launch(bool inFront) {
        // Going to the background must succeed, or the rest of a background case would test the
        // front path.
        UIApplication& application = UIApplication::sharedApplication();
        application.launch(std::make_shared<UIApplicationDelegate>());
        if (!inFront) {
            ASSERT_TRUE(application.simulateEnterBackground());
        }
    }
    static std::vector<UILocalNotification> scheduled() {
        return UIApplication::sharedApplication().scheduledLocalNotifications();
    }
    static std::vector<AlertInfo> alarmAlerts() {
        std::vector<AlertInfo> found;
        for (const AlertInfo& alert : AlertCenter::history()) {
            // Only alerts with the alarm title count, so other alerts in AlertCenter's history do
            // not disturb the checks.
            if (alert.title == NSLocalizedString("GEO_ALARMS_TRIGGER_TITLE")) {
                found.push_back(alert);
            }
        }
        return found;
    }
    size_t permissionRequests() const {
        return static_cast<size_t>(services->notificationPermissionRequests);
    }
    static size_t firings() {
        const auto names = AnalyticsClient::sharedClient().eventNames();
        // One kFiredEventName event is logged per fence fired, so two fences sharing an identifier
        // count 2.
        return static_cast<size_t>(std::count(names.begin(), names.end(), LXAlarmManager::kFiredEventName));
    }
    static std::string alarmText(const std::string& summary, const std::string& message) {
        // Builds the same text the manager should show, used for both the front alert and the
        // background notification body.
        return stringWithFormat(NSLocalizedString("GEO_ALARMS_TRIGGER_MESSAGE_FORMAT"), summary, message);
    }

    std::shared_ptr<MapView> map;
    std::shared_ptr<FakeAppServices> services;
    int changes = 0;
};

TEST_F(AlarmManagerTest, AnUpdateArmsTheActiveFencesAndAsksForPermissionWhenAnyFenceExists) {
    struct Case {
        const char* name;
        std::vector<FenceSpec> fences;
        size_t armed;
        bool asks;
    };
    // "only inactive fences" shows the split: permission is asked because fences exist (asks
    // true), yet none is armed (armed 0); in "two active" the single-use fence is armed like any
    // other.
    const std::vector<Case> cases = {
        {"no fences", {}, 0, false},
        {"only inactive fences", {{"10", "A", "a", false}, {"11", "B", "b", false}}, 0, true},
        {"one of two active", {{"20", "C", "c", true}, {"21", "D", "d", false}}, 1, true},
        {"two active", {{"30", "E", "e", true}, {"31", "F", "f", true, true}}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        LXMapOverlayManager::sharedManager().setMapView(map);
        // reset() closes the store, but fences saved by an earlier case are deleted here so each
        // case counts only its own.
        for (const auto& fence : storedFences()) {
            context().deleteObject(fence);
        }
        for (const FenceSpec& spec : c.fences) {
            addFence(spec);
        }
        // A circle left over from an earlier update goes whatever the store holds.
        LXMapOverlayManager::sharedManager().addOverlayForRegion({1, 1}, 50);

        alarms().updateAlarms();
        loop().runUntilIdle();
        EXPECT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), c.armed);
        EXPECT_EQ(alarms().hasActiveAlarms(), c.armed > 0);
        // The location manager keeps one dwell entry per armed fence, so its size follows `armed`
        // exactly.
        EXPECT_EQ(LXLocationManager::sharedManager().regionMonitoringData().size(), c.armed);
        EXPECT_EQ(permissionRequests(), c.asks ? 1u : 0u);
    }
}

TEST_F(AlarmManagerTest, AFiringTellsTheUserOnceAndRetiresTheFence) {
    struct Case {
        const char* name;
        bool inFront;
        bool singleUse;
    };
    const std::vector<Case> cases = {
        {"in front, kept switched off", true, false},
        {"in front, single use", true, true},
        {"behind, kept switched off", false, false},
        {"behind, single use", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        AnalyticsClient::sharedClient().startSession("test");
        LXMapOverlayManager::sharedManager().setMapView(map);
        changes = 0;
        NSNotificationCenter::defaultCenter().addObserverForName(
            LXAlarmManager::kAlarmsDidChangeNotification, nullptr,
            [this](const NSNotification&) { ++changes; });
        for (const auto& fence : storedFences()) {
            context().deleteObject(fence);
        }
        launch(c.inFront);
        addFence({"500", "Home", "Take the bins out", true, c.singleUse});
        addFence({"501", "Work", "Not yet", true, false});
        alarms().updateAlarms();
        ASSERT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), 2u);
        const double firedAt = loop().now();

        // After the first entry fence 500 is off or gone, so the repeated hand-over below adds no
        // second firing, alert or notification.
        alarms().enteredRegion(region("500"));
        // Several qualifying fixes in one batch hand the fence over again.
        alarms().enteredRegion(region("500"));

        EXPECT_EQ(firings(), 1u);
        // Two hand-overs give changes == 2, even though only the first fires.
        EXPECT_EQ(changes, 2);
        // Behind, every hand-over asks the app to look at its background services again.
        EXPECT_EQ(services->backgroundUpdates, c.inFront ? 0 : 2);
        const std::string text = alarmText("Home", "Take the bins out");
        if (c.inFront) {
            EXPECT_TRUE(scheduled().empty());
            const auto alerts = alarmAlerts();
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].message, text);
            EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{NSLocalizedString("GENERIC_OK")}));
        } else {
            EXPECT_TRUE(alarmAlerts().empty());
            const auto pending = scheduled();
            ASSERT_EQ(pending.size(), 1u);
            EXPECT_EQ(pending[0].alertBody(), text);
            // firedAt is read before the entries and the loop clock does not move, so the fire
            // date is exactly firedAt plus kNotificationDelay.
            EXPECT_EQ(pending[0].fireDate(), firedAt + LXAlarmManager::kNotificationDelay);
            EXPECT_EQ(pending[0].soundName(), std::string(UILocalNotificationDefaultSoundName));
            EXPECT_TRUE(pending[0].alertTitle().empty());
        }
        // The other fence stays armed; the fired one is off or gone.
        EXPECT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), 1u);
        const auto fences = storedFences();
        // A single-use fence is deleted, leaving only 501; otherwise both stay stored and only 501
        // is still active.
        ASSERT_EQ(fences.size(), c.singleUse ? 1u : 2u);
        for (const auto& fence : fences) {
            EXPECT_EQ(fence->active(), fence->identifier() == "501") << fence->identifier();
        }
    }
}

TEST_F(AlarmManagerTest, ABackgroundFiringReplacesOnlyThatFencesPendingNotification) {
    launch(false);
    UILocalNotification unrelated;
    unrelated.setFireDate(loop().now() + 3600);
    unrelated.setAlertBody("something else");
    UIApplication::sharedApplication().scheduleLocalNotification(unrelated);
    auto home = addFence({"700", "Home", "Bins"});
    addFence({"800", "Station", "Get off"});
    alarms().updateAlarms();

    // Home fires, the clock moves 2 s, Home is switched on and armed again, then fires once more,
    // and Station fires: that makes three firings in all.
    alarms().enteredRegion(region("700"));
    loop().advance(2);
    home->setActive(true);
    LXCoreDataManager::sharedManager().saveContext();
    alarms().updateAlarms();
    alarms().enteredRegion(region("700"));
    alarms().enteredRegion(region("800"));

    const auto pending = scheduled();
    // Three pending, not four: the second Home firing replaced the first one's notification, which
    // the fire date of now plus kNotificationDelay (not 2 s earlier) confirms, while the unrelated
    // one and Station's stay.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].alertBody(), "something else");
    EXPECT_EQ(pending[1].alertBody(), alarmText("Home", "Bins"));
    EXPECT_EQ(pending[1].fireDate(), loop().now() + LXAlarmManager::kNotificationDelay);
    EXPECT_EQ(pending[2].alertBody(), alarmText("Station", "Get off"));
    EXPECT_EQ(firings(), 3u);
}

TEST_F(AlarmManagerTest, FencesSharingAnIdentifierFireTogether) {
    launch(false);
    addFence({"900", "First", "one"});
    // Two fences under the one identifier "900", the second single use; one region event fires
    // both.
    addFence({"900", "Second", "two", true, true});
    alarms().updateAlarms();

    alarms().enteredRegion(region("900"));
    EXPECT_EQ(firings(), 2u);
    std::vector<std::string> bodies;
    for (const auto& notification : scheduled()) {
        bodies.push_back(notification.alertBody());
    }
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{alarmText("First", "one"), alarmText("Second", "two")}));
    const auto fences = storedFences();
    // The single-use fence is deleted and the other switched off, so one stored fence remains and
    // nothing is armed.
    ASSERT_EQ(fences.size(), 1u);
    EXPECT_FALSE(fences[0]->active());
    EXPECT_FALSE(alarms().hasActiveAlarms());
}

TEST_F(AlarmManagerTest, ARegionWithoutAFenceFiresNothingButStillReArmsAndAnnounces) {
    launch(true);
    addFence({"1000", "Kept", "armed"});
    // This inactive fence's identifier is the second stale identifier below, so that entry finds a
    // fence but one that is switched off.
    addFence({"1000' OR identifier != '", "Odd", "name", false});
    alarms().updateAlarms();

    // The identifier is a value of the query, never part of its text.
    for (const char* stale : {"999", "1000' OR identifier != '", "' OR 1 == 1 OR identifier == '"}) {
        alarms().enteredRegion(region(stale));
    }
    // An exit, here under the monitored-region name, fires nothing either.
    alarms().exitedRegion(region("1000-MONITORED"));

    EXPECT_EQ(firings(), 0u);
    EXPECT_TRUE(alarmAlerts().empty());
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(changes, 3);
    // Fence 1000 stays active: none of the quoted identifiers matched it.
    EXPECT_TRUE(alarms().hasActiveAlarms());
    for (const auto& fence : storedFences()) {
        EXPECT_EQ(fence->active(), fence->identifier() == "1000");
    }
}

TEST_F(AlarmManagerTest, AFiringWhoseRetirementCannotBeSavedIsNotArmedAgain) {
    for (bool singleUse : {false, true}) {
        SCOPED_TRACE(singleUse ? "single use" : "kept");
        reset();
        AnalyticsClient::sharedClient().startSession("test");
        LXMapOverlayManager::sharedManager().setMapView(map);
        for (const auto& fence : storedFences()) {
            context().deleteObject(fence);
        }
        launch(false);
        auto home = addFence({"1100", "Home", "Bins", true, singleUse});
        addFence({"1101", "Work", "Not yet"});
        alarms().updateAlarms();

        // The store refuses every change to a fence from now on.
        sqlite3* other = nullptr;
        // A second connection to the same database file installs triggers that abort any update or
        // delete on LXAlarmFence rows, so retiring a fired fence cannot be saved.
        ASSERT_EQ(sqlite3_open((dataDir() / "Documents" / LXCoreDataManager::kStoreFileName).c_str(), &other),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other,
                               "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON LXAlarmFence "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                               "CREATE TRIGGER refuseDelete BEFORE DELETE ON LXAlarmFence "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        Log::clear();
        // Fixes keep qualifying while the device stays inside.
        alarms().enteredRegion(region("1100"));
        alarms().enteredRegion(region("1100"));
        alarms().updateAlarms();
        alarms().enteredRegion(region("1100"));

        EXPECT_EQ(firings(), 1u);
        EXPECT_EQ(scheduled().size(), 1u);
        EXPECT_TRUE(Log::contains("could not be switched off"));
        // Nothing stored was lost: the fence is still there and still on.
        ASSERT_EQ(storedFences().size(), 2u);
        // Home still reads as active, yet only Work keeps an overlay and a dwell entry.
        EXPECT_TRUE(home->active());
        EXPECT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), 1u);
        EXPECT_EQ(LXLocationManager::sharedManager().regionMonitoringData().size(), 1u);

        // Once the store takes changes again, switching it off and on arms it as usual.
        ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER refuseUpdate; DROP TRIGGER refuseDelete;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        // The fence is saved off and updated before being saved on again; after that it is armed
        // (two overlays) and fires, making the second firing.
        home->setActive(false);
        ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
        alarms().updateAlarms();
        home->setActive(true);
        ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
        alarms().updateAlarms();
        EXPECT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), 2u);
        alarms().enteredRegion(region("1100"));
        EXPECT_EQ(firings(), 2u);
        EXPECT_EQ(storedFences().size(), singleUse ? 1u : 2u);
    }
}

// The platform keeps its monitored regions in a file it replaces whole at each
// change: an update writes only what changed, and leaves the platform holding
// what arming every fence from scratch would give it (the first fences of the
// store's order, as many as the platform takes).
TEST_F(AlarmManagerTest, AnUpdateWritesOnlyWhatChangedAndArmsAsFromScratch) {
    // Each write of the platform's region file replaces it whole by a rename, so counting renames
    // counts writes.
    FaultInjectingFileSystem files;
    const ScopedFileSystem scoped(files);
    const auto writes = [&] {
        const int before = files.calls(FileOperation::Rename);
        alarms().updateAlarms();
        return files.calls(FileOperation::Rename) - before;
    };
    const auto armed = [] {
        std::vector<std::string> identifiers;
        for (const CLCircularRegion& region : LocationSimulator::shared().monitoredRegions()) {
            identifiers.push_back(region.identifier());
        }
        return identifiers;
    };
    // The expected regions: the first kMaximumMonitoredRegions active fences in store order, each
    // under its "-MONITORED" name.
    const auto fromScratch = [&] {
        std::vector<std::string> identifiers;
        for (const auto& fence : storedFences()) {
            if (fence->active() &&
                identifiers.size() < static_cast<size_t>(LocationSimulator::kMaximumMonitoredRegions)) {
                identifiers.push_back(fence->identifier() + "-MONITORED");
            }
        }
        return identifiers;
    };

    std::vector<std::shared_ptr<LXAlarmFence>> fences;
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        fences.push_back(addFence({std::to_string(3000 + i), "Stop", "Get off"}));
        // The first also turns significant-change monitoring on; past the
        // platform's limit a fence is refused and nothing changes.
        EXPECT_EQ(writes(), i == 0 ? 2 : i < LocationSimulator::kMaximumMonitoredRegions ? 1 : 0);
        EXPECT_EQ(armed(), fromScratch());
    }
    // An update with nothing changed writes nothing.
    EXPECT_EQ(writes(), 0);

    fences[3]->setActive(false);
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
    EXPECT_EQ(writes(), 2);  // it goes, the first fence left out takes its place
    EXPECT_EQ(armed(), fromScratch());

    fences[3]->setActive(true);
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
    // Only the result is checked here, not how many writes putting fence 3 back takes.
    writes();
    EXPECT_EQ(armed(), fromScratch());

    fences[0]->setCentreLatitude(51.6);
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
    // Moving fence 0's centre rewrites its region once, and the platform's first region now has
    // latitude 51.6.
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(armed(), fromScratch());
    EXPECT_EQ(LocationSimulator::shared().monitoredRegions()[0].center().latitude, 51.6);
    // The dwell table holds all 25 active fences, including those past the platform's limit.
    EXPECT_EQ(LXLocationManager::sharedManager().regionMonitoringData().size(), fences.size());

    for (const auto& fence : fences) {
        context().deleteObject(fence);
    }
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
    // With every fence deleted, nothing stays armed and significant-change monitoring is off.
    writes();
    EXPECT_TRUE(armed().empty());
    EXPECT_FALSE(LocationSimulator::shared().isMonitoringSignificantLocationChanges());
}
