/*
 * Tests the route recorder singleton against a simulated clock, a simulated location source, the
 * store and the map overlay manager. Each test starts and ends with a reset of the process state,
 * gets a fresh MapView attached to the overlay manager, and keeps the names of recorder
 * notifications in `posted` in the order they arrive. Fixes come from fix() as offsets in seconds
 * from `start` and in metres north of one base point. deliver() hands a batch to the recorder,
 * waits for its background work, then runs the loop until idle, so the store, the filter state and
 * the drawn track are settled before a test checks them.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/intl/NSDate.h"
#include "platform/intl/NSDateFormatter.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/CoreTest.h"

namespace {

// One degree of latitude is R·π/180 of arc, about 111195 m with this radius; latitudeNorthBy
// divides by that figure.
constexpr double kEarthRadius = 6371008.8;
constexpr double kBaseLatitude = 51.5;
constexpr double kBaseLongitude = -0.1;

// All fixes share one longitude, so the distance between two of them depends only on their
// difference in metres. For example, 20 m gives 51.5 + 20/111195 ≈ 51.5001799.
double latitudeNorthBy(double metres) {
    return kBaseLatitude + metres / (kEarthRadius * M_PI / 180.0);
}

}  // namespace

class RouteTrackerManagerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Clears whatever an earlier test left, so the recorder begins idle with no route.
        resetProcess();
        map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
        overlays().setMapView(map);
        // Read before any recording starts, because the route's timestamp is expected to equal
        // this instant (see StartAndStop...).
        start = loop().now();
        NSNotificationCenter::defaultCenter().addObserverForName(
            "", nullptr, [this](const NSNotification& n) {
                // The observer is registered with an empty name and filters by prefix, so `posted`
                // holds only the recorder's notifications.
                if (n.name.starts_with("LXNRouteTracker")) {
                    posted.push_back(n.name);
                }
            });
    }
    void TearDown() override {
        // The store is closed and the simulator reset before the base fixture tears down.
        resetProcess();
        CoreTest::TearDown();
    }
    // As if the process ended: the services go, the store is closed.
    void resetProcess() {
        endProcess();
        LocationSimulator::reset();
    }

    LXRouteTrackerManager& recorder() { return LXRouteTrackerManager::sharedManager(); }
    LXMapOverlayManager& overlays() { return LXMapOverlayManager::sharedManager(); }

    // `seconds` after the recording's start, `metres` north of the base point.
    CLLocation fix(double seconds, double metres, double accuracy = 10) const {
        // Argument order is coordinate, altitude, horizontal accuracy, vertical accuracy, course,
        // speed, timestamp, as StoredFixesSurvive... checks. Only the position, the time and the
        // horizontal accuracy change from fix to fix.
        return CLLocation({latitudeNorthBy(metres), kBaseLongitude}, 20, accuracy, 15, 90, 1.5,
                          start + seconds);
    }
    // Dropping either of the last two steps would let assertions see a batch that is still on the
    // queue's thread or still waiting for its hop to the main thread.
    void deliver(const std::vector<CLLocation>& batch) {
        recorder().newLocationsRecieved(batch);
        recorder().drainBackgroundProcessing();
        loop().runUntilIdle();
    }
    // The stored fixes of `route` as seconds after the start, in time order.
    std::vector<double> storedSeconds(const std::shared_ptr<LXRouteTrackerRoute>& route) const {
        std::vector<double> seconds;
        for (const auto& location : route->locations()) {
            // To the millisecond: the stored time went through seconds since 2001.
            seconds.push_back(
                std::round((location->timestamp() + NSDate::kTimeIntervalSince1970 - start) * 1000) / 1000);
        }
        // Sorting makes the result independent of the order in which the route returns its
        // locations.
        std::sort(seconds.begin(), seconds.end());
        return seconds;
    }
    // Counts redraws from the log. The log keeps earlier lines, so the tests clear it first.
    static size_t redraws() {
        auto lines = Log::lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("showing the recorded track") != std::string::npos;
        }));
    }
    // A fatal ASSERT here only leaves this helper. The calling test goes on.
    void makeActive() {
        UIApplication::sharedApplication().launch(std::make_shared<UIApplicationDelegate>());
        ASSERT_EQ(UIApplication::sharedApplication().applicationState(), UIApplicationState::Active);
    }

    // Seconds on the loop's clock. TheFilter... moves it forward for each recording.
    double start = 0;
    std::shared_ptr<MapView> map;
    std::vector<std::string> posted;
};

TEST_F(RouteTrackerManagerTest, StartAndStopCreateOneRouteAndAnnounceEachChangeOnce) {
    // Stopping while idle posts nothing.
    recorder().stopTracking();
    EXPECT_TRUE(posted.empty());

    recorder().startTracking();
    const auto route = recorder().currentRoute();
    // A second start returns without a new route and without new notifications.
    recorder().startTracking();
    ASSERT_TRUE(route);
    EXPECT_TRUE(recorder().isTracking());
    EXPECT_EQ(recorder().currentRoute(), route);
    // The route's timestamp is `start` counted from the 2001 reference date rather than from 1970.
    EXPECT_EQ(route->timestamp(), start - NSDate::kTimeIntervalSince1970);
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterStyle::Short);
    formatter.setTimeStyle(NSDateFormatterStyle::Medium);
    EXPECT_EQ(route->summary(), formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(start)));
    // Exactly one of each, in this order, despite the repeated start.
    EXPECT_EQ(posted, (std::vector<std::string>{LXRouteTrackerManager::kDidBeginTrackingNotification,
                                                LXRouteTrackerManager::kStateDidChangeNotification}));

    StoreError error;
    auto routes =
        LXCoreDataManager::sharedManager().managedObjectContext()->fetch<LXRouteTrackerRoute>({}, &error);
    ASSERT_TRUE(routes);
    EXPECT_EQ(routes->size(), 1u);

    posted.clear();
    recorder().stopTracking();
    // A second stop adds nothing to `posted`.
    recorder().stopTracking();
    EXPECT_FALSE(recorder().isTracking());
    EXPECT_FALSE(recorder().currentRoute());
    EXPECT_EQ(posted, (std::vector<std::string>{LXRouteTrackerManager::kDidEndTrackingNotification,
                                                LXRouteTrackerManager::kStateDidChangeNotification}));
    EXPECT_TRUE(Log::contains("significant event (may prompt: true)"));
}

// Each case is one recording: the fixes are handed over as one batch.
TEST_F(RouteTrackerManagerTest, TheFilterStoresOnlyFixesThatAreAccurateFarAndLateEnough) {
    struct Fix {
        double seconds;
        double metres;
        double accuracy;
    };
    struct Case {
        const char* name;
        std::vector<Fix> fixes;
        std::vector<double> stored;  // seconds of the stored fixes
    };
    // Traces: case 1 stores 0; 6 s with 3 m is too near; 12 s with 20 m is stored; 14 s is only 2
    // s after it; 40 m accuracy fails. Case 4 stores 1 first, skips 3 for accuracy −1, and 7 s is
    // 39.5 m and 6 s from 1, so it is stored.
    std::vector<Case> cases = {
        {"too near, too soon, then poor",
         {{0, 0, 10}, {6, 3, 10}, {12, 20, 10}, {14, 40, 10}, {20, 60, 40}},
         {0, 12}},
        {"the limits are strict: 7.0 m or 5.0 s is not enough, 7.1 m and 5.1 s are",
         {{0, 0, 5}, {5.0, 20, 5}, {5.1, 7.0, 5}, {5.1, 7.1, 5}},
         {0, 5.1}},
        {"30 m of accuracy is accurate enough", {{0, 0, 30.0}, {10, 20, 30.01}}, {0}},
        {"invalid (negative) accuracy is ignored, not taken as perfect",
         {{0, 0, -1}, {1, 0.5, 8}, {3, 30, -1}, {7, 40, 8}},
         {1, 7}},
        {"fixes from before the start are dropped", {{-10, 0, 5}, {-0.5, 50, 5}, {0.5, 60, 5}}, {0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder().startTracking();
        std::vector<CLLocation> batch;
        for (const Fix& f : c.fixes) {
            batch.push_back(fix(f.seconds, f.metres, f.accuracy));
        }
        // The 7.0 m fix must not come out a hair further than 7.0 m.
        for (size_t i = 1; i < batch.size(); ++i) {
            // Only case 2 has a 7.0 m fix. Stepping the latitude toward zero moves it south until
            // the measured distance to the first fix is at most 7.0, so rounding in
            // latitudeNorthBy cannot push it over the limit.
            if (c.fixes[i].metres == 7.0) {
                CLLocationCoordinate2D at = batch[i].coordinate();
                while (batch[i].distanceFromLocation(batch[0]) > 7.0) {
                    at.latitude = std::nextafter(at.latitude, 0.0);
                    // Keeps the fix's time and the case's accuracy of 5.
                    batch[i] = CLLocation(at, 0, 5, -1, -1, -1, batch[i].timestamp());
                }
            }
        }
        // Read before delivery, because stopTracking clears currentRoute.
        const auto route = recorder().currentRoute();
        deliver(batch);
        EXPECT_EQ(storedSeconds(route), c.stored);
        recorder().stopTracking();
        // The next recording starts 100 s later on the clock, and its offsets are measured from
        // that new start.
        start = loop().now() + 100;
        loop().advanceTo(start);
    }
}

TEST_F(RouteTrackerManagerTest, ARunOfPoorFixesSetsAccuracyAsideAndAccurateOnesRestoreTheTolerance) {
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    std::vector<CLLocation> poor;
    // Steps of 20 m and 6 s clear both limits, so accuracy 50 is the only reason a fix is dropped.
    for (int i = 0; i < 32; ++i) {
        poor.push_back(fix(6.0 * i, 20.0 * i, 50));
    }
    deliver(poor);
    // The 16th poor fix in a row (index 15) exceeds the tolerance of 15: the
    // 17th is stored whatever its accuracy. The tolerance is now 13, so the
    // 14th poor fix after that (the 31st) overrides again and the 32nd is stored.
    EXPECT_EQ(storedSeconds(route), (std::vector<double>{6.0 * 16, 6.0 * 31}));
    // Each override lowered the tolerance by 2: 15 to 13, then 13 to 11. The stored 32nd fix ended
    // the run, so the count is back to 0 and accuracy is no longer ignored.
    EXPECT_EQ(recorder().consecutiveInaccuraciesBeforeOverride(), 11);
    EXPECT_EQ(recorder().consecutiveInaccuratesCount(), 0);
    EXPECT_FALSE(recorder().shouldIgnoreAccuracy());
    EXPECT_TRUE(Log::contains("LOW ACCURACY GPS SIGNAL OVERRIDE"));

    // Two accurate fixes, far and late enough, are stored and bring the tolerance back to 15.
    deliver({fix(200, 700, 5), fix(210, 800, 5)});
    EXPECT_EQ(recorder().consecutiveInaccuraciesBeforeOverride(), 15);
    EXPECT_TRUE(Log::contains("GPS ACCURACY IMPROVED"));

    // A new recording starts with a fresh filter.
    deliver({fix(220, 900, 50), fix(230, 1000, 50)});
    EXPECT_EQ(recorder().consecutiveInaccuratesCount(), 2);
    recorder().stopTracking();
    // Restarting resets the run count and forgets the last stored fix. The drain lets any work
    // queued by the start finish first.
    recorder().startTracking();
    recorder().drainBackgroundProcessing();
    EXPECT_EQ(recorder().consecutiveInaccuratesCount(), 0);
    EXPECT_FALSE(recorder().lastStoredCLLocation());
}

TEST_F(RouteTrackerManagerTest, OnlyAStoredFixEndsARunOfPoorOnesWhichStopCountingOnceSetAside) {
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    deliver({fix(0, 0, 5)});

    // Accurate fixes too near the last stored one are dropped without breaking the run.
    std::vector<CLLocation> batch;
    for (int i = 1; i <= 16; ++i) {
        // Each pair holds an accurate fix only 3 m from the stored one, which is dropped, and a
        // poor one 20·i m north.
        batch.push_back(fix(10.0 * i, 3, 5));
        batch.push_back(fix(10.0 * i + 5, 20.0 * i, 50));
    }
    deliver(batch);
    EXPECT_EQ(storedSeconds(route), std::vector<double>{0});
    EXPECT_EQ(recorder().consecutiveInaccuratesCount(), 16);
    // The 16th poor fix pushed the count past 15. Accuracy is now ignored, and the tolerance was
    // lowered to 13.
    EXPECT_TRUE(recorder().shouldIgnoreAccuracy());
    EXPECT_EQ(recorder().consecutiveInaccuraciesBeforeOverride(), 13);

    // Too near to be stored even now; it no longer adds to the count.
    deliver({fix(200, 2, 50)});
    EXPECT_EQ(recorder().consecutiveInaccuratesCount(), 16);
    EXPECT_TRUE(recorder().shouldIgnoreAccuracy());

    // 400 m and 210 s from the stored fix, it is stored despite accuracy 50. That ends the run.
    deliver({fix(210, 400, 50)});
    EXPECT_EQ(storedSeconds(route), (std::vector<double>{0, 210}));
    EXPECT_EQ(recorder().consecutiveInaccuratesCount(), 0);
    EXPECT_FALSE(recorder().shouldIgnoreAccuracy());
    EXPECT_EQ(recorder().consecutiveInaccuraciesBeforeOverride(), 13);  // a poor fix raises nothing
}

TEST_F(RouteTrackerManagerTest, TheTrackIsRedrawnOncePerBatchThatStoredSomething) {
    makeActive();
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    // Clearing the log makes redraws() count only this recording's redraws.
    Log::clear();

    // Three fixes 10 s and 20 m apart are all stored, and one redraw covers the whole batch.
    deliver({fix(0, 0), fix(10, 20), fix(20, 40)});
    EXPECT_EQ(redraws(), 1u);
    const auto line = overlays().trackedRoutePolyline();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->map(), map.get());
    EXPECT_EQ(line->path().count(), 3u);
    EXPECT_EQ(overlays().trackedRouteTimestampIdentifier(), route->timestamp());

    // The first fix is 1 m and 1 s after the stored one at 20 s; the second has accuracy 60.
    // Neither is stored, and the empty batch after them stores nothing either.
    deliver({fix(21, 41), fix(22, 80, 60)});
    recorder().newLocationsRecieved({});
    loop().runUntilIdle();
    EXPECT_EQ(redraws(), 1u);

    // 10 s and 20 m after the last stored fix. The same polyline object gains a fourth point.
    deliver({fix(30, 60)});
    EXPECT_EQ(redraws(), 2u);
    EXPECT_EQ(overlays().trackedRoutePolyline(), line);
    EXPECT_EQ(line->path().count(), 4u);
    // Exact equality holds because the fix's coordinate reaches the path unchanged.
    EXPECT_EQ(line->path().coordinateAtIndex(3).latitude, latitudeNorthBy(60));

    // Stopping in front takes the track off the map; in the background the map is left alone.
    recorder().stopTracking();
    EXPECT_FALSE(overlays().trackedRoutePolyline());
    EXPECT_EQ(overlays().trackedRouteTimestampIdentifier(), 0);
    recorder().startTracking();
    deliver({fix(40, 0)});
    // Stopping happens in the background here.
    ASSERT_TRUE(UIApplication::sharedApplication().simulateEnterBackground());
    recorder().stopTracking();
    EXPECT_TRUE(overlays().trackedRoutePolyline());
}

TEST_F(RouteTrackerManagerTest, BatchesOfAnEndedRecordingStoreNothing) {
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    deliver({fix(0, 0)});

    // A small batch reaching an idle queue is filtered and stored at once.
    recorder().newLocationsRecieved({fix(10, 20)});
    EXPECT_EQ(storedSeconds(route), (std::vector<double>{0, 10}));

    // A larger one goes to the queue's thread. Whether the filter is still to
    // reach it or is waiting for its hop to the main thread when the
    // recording stops, nothing of it is stored.
    std::vector<CLLocation> batch;
    // One fix more than kFixesFilteredWithoutHop. Each is 10 s and 20 m from the one before, so
    // all of them would pass the filter if the recording went on.
    for (size_t i = 1; i <= LXRouteTrackerManager::kFixesFilteredWithoutHop + 1; ++i) {
        batch.push_back(fix(10 + 10 * static_cast<double>(i), 20 + 20 * static_cast<double>(i)));
    }
    recorder().newLocationsRecieved(batch);
    recorder().stopTracking();
    recorder().drainBackgroundProcessing();
    loop().runUntilIdle();
    EXPECT_EQ(storedSeconds(route), (std::vector<double>{0, 10}));

    // Nor is anything handed over after the stop looked at.
    recorder().newLocationsRecieved({fix(3000, 6000)});
    loop().runUntilIdle();
    EXPECT_EQ(route->locationsCount(), 2u);
}

TEST_F(RouteTrackerManagerTest, TheRouteBeingRecordedCannotBeDeleted) {
    recorder().startTracking();
    const auto first = recorder().currentRoute();
    deliver({fix(0, 0), fix(10, 20)});
    // The recording route is refused both by the check and by the delete itself. A null route is
    // refused too.
    EXPECT_FALSE(recorder().canDeleteRoute(first));
    EXPECT_FALSE(recorder().deleteRoute(first));
    EXPECT_FALSE(recorder().canDeleteRoute(nullptr));

    recorder().stopTracking();
    // The clock moves on before the next recording starts.
    loop().advance(60);
    recorder().startTracking();
    EXPECT_TRUE(recorder().canDeleteRoute(first));
    EXPECT_TRUE(recorder().deleteRoute(first));

    StoreError error;
    auto routes =
        LXCoreDataManager::sharedManager().managedObjectContext()->fetch<LXRouteTrackerRoute>({}, &error);
    ASSERT_TRUE(routes);
    ASSERT_EQ(routes->size(), 1u);
    // Only the new recording's route is left in the store.
    EXPECT_EQ(routes->front(), recorder().currentRoute());
}

TEST_F(RouteTrackerManagerTest, ARouteDeletedFromUnderTheRecordingGetsNoFixesWithoutARoute) {
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    deliver({fix(0, 0)});
    NSManagedObjectContext& context = *LXCoreDataManager::sharedManager().managedObjectContext();
    // The route is deleted and saved behind the recorder's back while it is still recording.
    context.deleteObject(route);
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());

    deliver({fix(10, 20)});
    StoreError error;
    auto fixes = context.fetch<LXRouteTrackerLocation>({}, &error);
    ASSERT_TRUE(fixes) << error.message;
    // The fetch covers every stored location. Empty means the fix stored before the deletion is
    // gone, and the new one was not stored.
    EXPECT_TRUE(fixes->empty());
    // The recorder has ended the recording on its own.
    EXPECT_FALSE(recorder().isTracking());
    EXPECT_FALSE(recorder().currentRoute());
}

TEST_F(RouteTrackerManagerTest, StoredFixesSurviveARelaunchWithEveryAttribute) {
    recorder().startTracking();
    const double routeTimestamp = recorder().currentRoute()->timestamp();
    // Unlike fix(), every attribute differs from the defaults, so each one can be told apart after
    // the round trip.
    const CLLocation first({51.25, -0.5}, 31.5, 12.5, 7.5, 270, 3.25, start + 2);
    const CLLocation second = fix(12, 30);
    deliver({first, second});

    // The process ends while recording.
    resetProcess();
    // The store is opened again, and the recording does not resume.
    relaunch();
    EXPECT_FALSE(recorder().isTracking());
    StoreError error;
    auto routes =
        LXCoreDataManager::sharedManager().managedObjectContext()->fetch<LXRouteTrackerRoute>({}, &error);
    ASSERT_TRUE(routes);
    ASSERT_EQ(routes->size(), 1u);
    const auto route = routes->front();
    EXPECT_EQ(route->timestamp(), routeTimestamp);
    auto fixes = route->locations();
    ASSERT_EQ(fixes.size(), 2u);
    std::sort(fixes.begin(), fixes.end(),
              [](const auto& a, const auto& b) { return a->timestamp() < b->timestamp(); });
    const auto& stored = *fixes.front();
    // Stored exactly as seconds since the reference date.
    EXPECT_EQ(stored.timestamp(), first.timeIntervalSinceReferenceDate());
    EXPECT_EQ(stored.latitude(), 51.25);
    EXPECT_EQ(stored.longitude(), -0.5);
    EXPECT_EQ(stored.altitude(), 31.5);
    EXPECT_EQ(stored.horizontalAccuracy(), 12.5);
    EXPECT_EQ(stored.verticalAccuracy(), 7.5);
    EXPECT_EQ(stored.course(), 270);
    EXPECT_EQ(stored.speed(), 3.25);
    EXPECT_EQ(fixes.back()->latitude(), second.coordinate().latitude);

    // Drawn again from the store, in time order.
    overlays().setMapView(map);
    overlays().updateTrackedRoute(route);
    ASSERT_TRUE(overlays().trackedRoutePolyline());
    EXPECT_EQ(overlays().trackedRoutePolyline()->path(),
              MapMutablePath({{51.25, -0.5}, second.coordinate()}));
}

TEST_F(RouteTrackerManagerTest, AFixTheStoreRefusesIsNotTakenAsTheLastStoredOne) {
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    deliver({fix(0, 0)});

    // Another connection holds the store's write lock: the next save fails.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir() / "Documents" / LXCoreDataManager::kStoreFileName).c_str(), &other),
              SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, so the recorder's next save fails while this
    // transaction stays open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    deliver({fix(10, 20)});
    // Releases the lock before the next delivery needs it.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(Log::contains("the store refuses the recording's fixes"));
    ASSERT_TRUE(recorder().lastStoredCLLocation());
    EXPECT_EQ(*recorder().lastStoredCLLocation(), fix(0, 0));

    // Measured from the first fix this one is far and late enough; from the refused one it would not be.
    deliver({fix(12, 40)});
    EXPECT_EQ(storedSeconds(route), (std::vector<double>{0, 12}));
}

// A batch's accepted fixes reach the store in one transaction, and the
// redraw that follows reads nothing back from it.
TEST_F(RouteTrackerManagerTest, ABatchIsStoredInOneTransactionAndDrawnWithoutReadingTheStore) {
    makeActive();
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    deliver({fix(0, 0)});
    // Tracing starts after the first fix, so the statements from starting the recording are not
    // counted.
    sqlite3* db = LXCoreDataManager::sharedManager().persistentStoreCoordinator()->database();
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* statement, void*) {
            static_cast<std::vector<std::string>*>(out)->push_back(
                sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    std::vector<CLLocation> batch;
    // Ten fixes 10 s and 20 m apart, all of which pass the filter.
    for (int i = 1; i <= 10; ++i) {
        batch.push_back(fix(10.0 * i, 20.0 * i));
    }
    deliver(batch);
    // Tracing stops before the checks below, some of which may read the store.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    // 12 = BEGIN, 10 INSERTs and COMMIT. With no SELECT among them, the redraw read nothing from
    // the store.
    ASSERT_EQ(statements.size(), 12u);
    EXPECT_EQ(statements.front(), "BEGIN IMMEDIATE");
    for (size_t i = 1; i <= 10; ++i) {
        EXPECT_EQ(statements[i].rfind("INSERT INTO \"LXRouteTrackerLocation\"", 0), 0u) << statements[i];
    }
    EXPECT_EQ(statements.back(), "COMMIT");
    ASSERT_TRUE(overlays().trackedRoutePolyline());
    // 11 = the first fix plus the ten from the batch.
    EXPECT_EQ(overlays().trackedRoutePolyline()->path().count(), 11u);
    EXPECT_EQ(overlays().trackedRoutePolyline()->path().coordinateAtIndex(10), batch.back().coordinate());
    EXPECT_EQ(route->locationsCount(), 11u);
    EXPECT_EQ(*recorder().lastStoredCLLocation(), batch.back());
}

// On a full disk the recording goes on: the user is told once, the log says
// it once per run of refusals and counts what was lost, and fixes are kept
// again as soon as there is room.
TEST_F(RouteTrackerManagerTest, AFullDiskIsToldOnceAndFixesAreKeptAgainWhenSpaceReturns) {
    recorder().startTracking();
    const auto route = recorder().currentRoute();
    deliver({fix(0, 0)});
    // The store's file may not grow: SQLite answers as on a full disk.
    sqlite3* db = LXCoreDataManager::sharedManager().persistentStoreCoordinator()->database();
    const auto diskFull = [&](bool full) {
        // SQLite will not set the limit below the file's current page count, so 1 freezes the file
        // at its present size. The larger value lets it grow again.
        const std::string sql = full ? "PRAGMA max_page_count = 1" : "PRAGMA max_page_count = 1000000";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    };
    const auto linesWith = [](const std::string& text) {
        const auto lines = Log::lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const auto failures = [&] {
        return std::count(posted.begin(), posted.end(),
                          LXRouteTrackerManager::kDidFailToStoreLocationsNotification);
    };
    double seconds = 0;
    // Every fix in a batch is 10 s and 20 m after the one before, and `seconds` carries on across
    // calls, so every fix passes the filter.
    const auto walk = [&](int batches) {
        for (int b = 0; b < batches; ++b) {
            std::vector<CLLocation> batch;
            for (int i = 0; i < 10; ++i) {
                seconds += 10;
                batch.push_back(fix(seconds, seconds * 2));
            }
            deliver(batch);
        }
    };

    diskFull(true);
    Log::clear();
    walk(30);  // the file's free room fills after a few batches
    const auto stored = static_cast<int64_t>(route->locationsCount());
    EXPECT_TRUE(recorder().isTracking());
    EXPECT_GT(recorder().unstoredLocationsCount(), 0);
    // Each of the 300 fixes plus the first is either stored or counted as unstored.
    EXPECT_EQ(stored + recorder().unstoredLocationsCount(), 1 + 300);
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(linesWith("the store refuses the recording's fixes"), 1);
    EXPECT_EQ(linesWith("Unresolved error"), 0);
    // Measured from the last fix really stored.
    ASSERT_TRUE(recorder().lastStoredCLLocation());
    // Stored fixes form a prefix of the walk, and the k-th stored fix is at 10·(k−1) s. For
    // example, with 41 stored, the last one is at 400 s.
    EXPECT_EQ(recorder().lastStoredCLLocation()->timestamp(), start + 10.0 * static_cast<double>(stored - 1));

    diskFull(false);
    // Read before the walk, because a successful save brings the count back to 0.
    const int64_t lost = recorder().unstoredLocationsCount();
    walk(1);
    // All ten fixes are stored, measured from the last fix really stored.
    EXPECT_EQ(route->locationsCount(), static_cast<size_t>(stored + 10));
    EXPECT_EQ(recorder().unstoredLocationsCount(), 0);
    EXPECT_EQ(linesWith(std::to_string(lost) + " fixes of the recording were lost"), 1);
    EXPECT_EQ(overlays().trackedRoutePolyline()->path().count(), static_cast<size_t>(stored + 10));

    // Full again within the same recording: logged again, told no more.
    diskFull(true);
    walk(30);
    // The failure notification is posted once per recording, while the log notes each run of
    // refusals.
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(linesWith("the store refuses the recording's fixes"), 2);
    recorder().stopTracking();
    // The stop logs the second run's losses.
    EXPECT_EQ(linesWith("fixes of the recording were lost"), 2);
}
