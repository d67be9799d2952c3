#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "platform/location/LocationSimulator.h"
#include "platform/uikit/AlertCenter.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/LXRouteTrackerNameViewController.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXRouteTrackerViewController.h"
#include "tools/LXTextEntryTableViewCell.h"

namespace {

// 2015-06-01 10:00 and 11:00 UTC, in seconds since the reference date.
constexpr double kTenOClock = 454845600;
constexpr double kElevenOClock = kTenOClock + 3600;

class RouteListTest : public ToolsTest {
protected:
    std::shared_ptr<LXRouteTrackerViewController> list = std::make_shared<LXRouteTrackerViewController>();
    std::shared_ptr<UINavigationController> sheet;

    UITableView& table() { return *list->tableView(); }
    void open() { sheet = presentInSheet(list); }
    std::string toggleText() { return table().cellForRowAtIndexPath({0, 0})->textLabel()->text(); }
    LXRouteTrackerRoute* recording() { return LXRouteTrackerManager::sharedManager().currentRoute().get(); }
};

TEST_F(RouteListTest, TheStartRowFollowsTheLocationPermission) {
    const struct {
        CLAuthorizationStatus status;
        int requests;   // permission requests the tap makes
        bool explains;  // an alert says "always" is needed
        bool records;
    } cases[] = {
        {CLAuthorizationStatus::NotDetermined, 1, false, false},
        {CLAuthorizationStatus::Restricted, 0, true, false},
        {CLAuthorizationStatus::Denied, 0, true, false},
        {CLAuthorizationStatus::AuthorizedAlways, 0, false, true},
        {CLAuthorizationStatus::AuthorizedWhenInUse, 0, true, true},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        LocationSimulator::shared().setAuthorizationStatus(c.status);
        LocationSimulator::shared().setNextAuthorizationAnswer(CLAuthorizationStatus::NotDetermined);
        const int requests = LocationSimulator::shared().authorizationRequestCount();
        const size_t alerts = AlertCenter::history().size();
        table().simulateTapRow({0, 0});
        finishTransitions();
        EXPECT_EQ(LocationSimulator::shared().authorizationRequestCount() - requests, c.requests);
        EXPECT_EQ(AlertCenter::history().size() > alerts, c.explains);
        EXPECT_EQ(recording() != nullptr, c.records);
        if (c.records) {
            // The naming screen follows; the list's row now stops.
            auto* naming = dynamic_cast<LXRouteTrackerNameViewController*>(sheet->topViewController());
            ASSERT_NE(naming, nullptr);
            EXPECT_EQ(naming->route().get(), recording());
            sheet->popViewControllerAnimated(false);
            settle();
            EXPECT_EQ(toggleText(), NSLocalizedString("ROUTE_RECORDER_STOP_RECORDING"));
            LXRouteTrackerManager::sharedManager().stopTracking();
        } else {
            EXPECT_EQ(sheet->topViewController(), list.get());
        }
        while (!AlertCenter::visibleAlerts().empty()) {
            AlertCenter::press(0);
            finishTransitions();
        }
        EXPECT_EQ(toggleText(), NSLocalizedString("ROUTE_RECORDER_START_RECORDING"));
    }
}

TEST_F(RouteListTest, NewestFirstWithOneLineForAnUnnamedRoute) {
    addRoute(kTenOClock, {}, "Evening walk");
    addRoute(kElevenOClock);
    open();
    ASSERT_EQ(table().numberOfRowsInSection(1), 2);
    auto newest = table().cellForRowAtIndexPath({1, 0});
    EXPECT_EQ(newest->textLabel()->text(), LXRouteTrackerManager::dateTextForTimestamp(kElevenOClock));
    EXPECT_EQ(newest->detailTextLabel()->text(), "");
    auto named = table().cellForRowAtIndexPath({1, 1});
    EXPECT_EQ(named->textLabel()->text(), "Evening walk");
    EXPECT_EQ(named->detailTextLabel()->text(), LXRouteTrackerManager::dateTextForTimestamp(kTenOClock));
    EXPECT_EQ(named->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    expectMatchesGolden(layoutOf(*list), testData() / "route-list.txt");

    // A route opens its statistics.
    table().simulateTapRow({1, 1});
    finishTransitions();
    auto* statistics = dynamic_cast<LXRouteTrackerStatisticsViewController*>(sheet->topViewController());
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->route()->summary(), "Evening walk");
}

TEST_F(RouteListTest, NamingKeepsTheDateWhenEmptyAndWritesNothingForAGoneRoute) {
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    const struct {
        const char* typed;
        bool deleteFirst;
        bool keepsDate;
    } cases[] = {{"", false, true}, {"Evening walk", false, false}, {"Too late", true, true}};
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        table().simulateTapRow({0, 0});
        finishTransitions();
        auto* naming = dynamic_cast<LXRouteTrackerNameViewController*>(sheet->topViewController());
        ASSERT_NE(naming, nullptr);
        auto route = naming->route();
        const std::string date = LXRouteTrackerManager::dateTextForTimestamp(route->timestamp());
        UITextField& field = *naming->nameCell()->textEntryField();
        EXPECT_TRUE(field.isEditing());  // the keyboard shows at once
        EXPECT_EQ(field.placeholder(), date);
        field.insertText(c.typed);
        LXRouteTrackerManager::sharedManager().stopTracking();
        if (c.deleteFirst) {
            ASSERT_TRUE(LXRouteTrackerManager::sharedManager().deleteRoute(route));
        }
        naming->saveTapped();
        finishTransitions();
        EXPECT_EQ(sheet->topViewController(), list.get());
        EXPECT_EQ(route->summary(), c.keepsDate ? date : c.typed);
        EXPECT_EQ(route->managedObjectContext() != nullptr, !c.deleteFirst);
        loop().advance(2);  // the next recording starts in another second
    }
}

TEST_F(RouteListTest, WhileRecordingRoutesDontOpenAndTheRecordedOneCantBeSwipedAway) {
    auto old = addRoute(kTenOClock);
    LXMapOverlayManager::sharedManager().updateTrackedRoute(old);
    LXRouteTrackerManager::sharedManager().startTracking();
    open();
    ASSERT_EQ(table().numberOfRowsInSection(1), 2);
    table().simulateTapRow({1, 1});
    ASSERT_EQ(AlertCenter::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertCenter::visibleAlerts()[0].message, NSLocalizedString("ROUTE_RECORDER_STOP_BEFORE_NEW"));
    EXPECT_EQ(AlertCenter::visibleAlerts()[0].buttons,
              (std::vector<std::string>{NSLocalizedString("GENERIC_OK")}));
    AlertCenter::press(0);
    EXPECT_EQ(sheet->topViewController(), list.get());

    EXPECT_FALSE(table().simulateSwipeToDelete({1, 0}));  // being recorded
    EXPECT_FALSE(table().simulateSwipeToDelete({0, 0}));
    // The route drawn on the map loses its track along with itself.
    ASSERT_TRUE(table().simulateSwipeToDelete({1, 1}));
    ASSERT_TRUE(table().simulateCommitDelete({1, 1}));
    EXPECT_EQ(table().numberOfRowsInSection(1), 1);
    EXPECT_EQ(old->managedObjectContext(), nullptr);
    EXPECT_NE(LXMapOverlayManager::sharedManager().trackedRouteTimestampIdentifier(), kTenOClock);
    ASSERT_NE(recording(), nullptr);
}

TEST_F(RouteListTest, StoppingFromTheListCountsTwoSignificantEvents) {
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    LXRouteTrackerManager::sharedManager().startTracking();
    open();
    const int before = significantEvents();
    table().simulateTapRow({0, 0});
    EXPECT_EQ(recording(), nullptr);
    EXPECT_EQ(significantEvents() - before, 2);
    EXPECT_EQ(toggleText(), NSLocalizedString("ROUTE_RECORDER_START_RECORDING"));
}

// A recording the store can't take does not start, and the list says why,
// once per tap: a store that refuses the new route (as a full disk does), and
// one that could not be opened.
TEST_F(RouteListTest, ARecordingThatCannotStartSaysWhy) {
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    const std::filesystem::path store =
        DeviceProfile::current().documentsDir() / LXCoreDataManager::kStoreFileName;
    const auto onTheStore = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    open();
    const struct {
        const char* name;
        std::function<void()> breakStore;
        const char* told;
    } cases[] = {
        {"refused",
         [&] {
             onTheStore(
                 "CREATE TRIGGER refuse BEFORE INSERT ON LXRouteTrackerRoute "
                 "BEGIN SELECT RAISE(ABORT, 'no room'); END");
         },
         "ROUTE_RECORDER_ERROR_NOT_SAVED"},
        {"not opened",
         [&] {
             LXCoreDataManager::resetSharedManager();
             onTheStore("PRAGMA user_version = 99");
         },
         "ROUTE_RECORDER_ERROR_NO_STORE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakStore();
        table().simulateTapRow({0, 0});
        finishTransitions();
        EXPECT_EQ(recording(), nullptr);
        EXPECT_EQ(sheet->topViewController(), list.get());  // no naming screen
        EXPECT_EQ(toggleText(), NSLocalizedString("ROUTE_RECORDER_START_RECORDING"));
        EXPECT_EQ(banners(*list), std::vector<std::string>{NSLocalizedString(c.told)});
        loop().advance(10);
        EXPECT_TRUE(banners(*list).empty());
    }
}

TEST_F(RouteListTest, AStoreThatCannotBeReadGivesNoRoutesAndOneLogLine) {
    spoilStore();
    EXPECT_TRUE(LXRouteTrackerViewController::orderedRoutes().empty());
    EXPECT_EQ(linesLoggedFrom("LXRouteTrackerViewController::orderedRoutes", ""), 1u);
    EXPECT_TRUE(loggedFrom("LXRouteTrackerViewController::orderedRoutes", "Error : "));
}

}  // namespace
