#pragma once
// The tool screens as their owners meet them: shown in a sheet over the main
// stack (as the map's shortcuts show them) or pushed onto it (as a screen
// that pushes them would), with the services' map screen a fake, and stored
// alarms and routes made directly in the store. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/TestFiles.h"

struct FixSpec {
    double seconds;  // after the route's start
    double latitude;
    double longitude;
    double speed = -1;
};

class ToolsTest : public ScreenTest {
protected:
    NSManagedObjectContext& context() { return *LXCoreDataManager::sharedManager().managedObjectContext(); }

    // `root` as the root of a form sheet over the main stack.
    std::shared_ptr<UINavigationController> presentInSheet(std::shared_ptr<UIViewController> root) {
        auto sheet = std::make_shared<UINavigationController>(std::move(root));
        sheet->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
        navigation().presentViewController(sheet, false);
        settle();
        return sheet;
    }
    // `controller` pushed onto the main stack, over its root.
    void pushOnMainStack(std::shared_ptr<UIViewController> controller) {
        navigation().pushViewController(std::move(controller), false);
        settle();
    }
    // A store this app can't open and must leave alone: one a newer version wrote.
    void spoilStore() {
        LXCoreDataManager::resetSharedManager();
        const std::filesystem::path store =
            std::filesystem::path(LXCoreDataManager::sharedManager().applicationDocumentsDirectory()) /
            LXCoreDataManager::kStoreFileName;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::shared_ptr<LXAlarmFence> addAlarm(const std::string& summary, const std::string& identifier,
                                           bool active = true, bool singleUse = false,
                                           CLLocationCoordinate2D centre = {51.5074, -0.1278}) {
        auto fence = context().insertNewObject<LXAlarmFence>();
        fence->setIdentifier(identifier);
        fence->setShape("circle");
        fence->setSummary(summary);
        fence->setMessage(summary + " message");
        fence->setActive(active);
        fence->setSingleUse(singleUse);
        fence->setCentreLatitude(centre.latitude);
        fence->setCentreLongitude(centre.longitude);
        fence->setRadius(100);
        EXPECT_TRUE(LXCoreDataManager::sharedManager().saveContext());
        return fence;
    }

    // A stored route started at `start` (seconds since the reference date),
    // named after its date unless `summary` is given.
    std::shared_ptr<LXRouteTrackerRoute> addRoute(double start, const std::vector<FixSpec>& fixes = {},
                                                  const std::string& summary = {}) {
        auto route = context().insertNewObject<LXRouteTrackerRoute>();
        route->setTimestamp(start);
        route->setSummary(summary.empty() ? LXRouteTrackerManager::dateTextForTimestamp(start) : summary);
        for (const FixSpec& spec : fixes) {
            auto fix = context().insertNewObject<LXRouteTrackerLocation>();
            fix->setTimestamp(start + spec.seconds);
            fix->setLatitude(spec.latitude);
            fix->setLongitude(spec.longitude);
            fix->setSpeed(spec.speed);
            fix->setHorizontalAccuracy(5);
            route->addLocationsObject(fix);
        }
        EXPECT_TRUE(LXCoreDataManager::sharedManager().saveContext());
        return route;
    }

    // Significant events the rating prompt has heard of so far.
    static int significantEvents() {
        int count = 0;
        for (const auto& line : Log::lines()) {
            count += line.find("significant event") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // The sheet or stack holding `controller`, as text.
    static std::string layoutOf(UIViewController& controller) {
        return dumpViewTree(*controller.navigationController()->view(), DumpOptions{true, -1});
    }
};
