// Cost of one recorded batch of ten fixes while recording, end to end: the
// filter on the recorder's queue, the store of the accepted fixes and the
// redraw of the track. Next to it, the floor: plain SQLite inserting the same
// ten rows in one transaction under the store's durability (write-ahead log,
// synchronous=NORMAL) into a table of the same shape. The goal is at most
// twice the floor. Both must stay the same whether the route already holds a
// thousand fixes or a hundred thousand.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapView.h"

namespace {

constexpr int kBatch = 10;
// The same number of batches for every size, so both routes grow by the same
// ten thousand fixes during the run.
constexpr int64_t kIterations = 1000;
constexpr double kDegreesPerStep = 1e-4;  // about 11 m north
constexpr double kSecondsPerStep = 6;

void BM_RecordBatch(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXCoreDataManager::resetSharedManager();
    LXRouteTrackerManager::resetSharedManager();
    LXMapOverlayManager::resetSharedManager();
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    LXMapOverlayManager::sharedManager().setMapView(map);
    LXRouteTrackerManager& recorder = LXRouteTrackerManager::sharedManager();
    recorder.startTracking();

    // The route's earlier fixes, stored in one go and drawn once.
    const std::shared_ptr<LXRouteTrackerRoute> route = recorder.currentRoute();
    NSManagedObjectContext& context = *LXCoreDataManager::sharedManager().managedObjectContext();
    const int64_t held = state.range(0);
    for (int64_t i = 0; i < held; ++i) {
        auto fix = context.insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(route->timestamp() - kSecondsPerStep * static_cast<double>(held - i));
        fix->setLatitude(51 + kDegreesPerStep * static_cast<double>(i));
        fix->setLongitude(0);
        fix->setHorizontalAccuracy(5);
        route->addLocationsObject(fix);
    }
    LXCoreDataManager::sharedManager().saveContext();
    LXMapOverlayManager::sharedManager().updateTrackedRoute(route);

    const double start = RunLoop::main().now();
    int64_t step = 0;
    std::vector<CLLocation> batch(kBatch);
    for (auto _ : state) {
        state.PauseTiming();
        for (CLLocation& location : batch) {
            ++step;
            location = CLLocation({51 + kDegreesPerStep * static_cast<double>(held + step), 0}, 0, 5, 5, 0,
                                  1.8, start + kSecondsPerStep * static_cast<double>(step));
        }
        state.ResumeTiming();
        recorder.newLocationsRecieved(batch);
        recorder.drainBackgroundProcessing();
        RunLoop::main().runUntilIdle();
    }
    const auto& track = LXMapOverlayManager::sharedManager().trackedRoutePolyline();
    state.counters["fixes"] = static_cast<double>(route->locationsCount());
    state.counters["drawn"] = track ? static_cast<double>(track->path().count()) : 0;
    state.SetItemsProcessed(state.iterations() * kBatch);

    recorder.stopTracking();
    LXRouteTrackerManager::resetSharedManager();
    LXMapOverlayManager::resetSharedManager();
    LXCoreDataManager::resetSharedManager();
}
BENCHMARK(BM_RecordBatch)->Arg(1000)->Arg(100000)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

void BM_RawSQLiteBatch(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open((device.dataDir() / "raw.sqlite").c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "CREATE TABLE LXRouteTrackerLocation (_id INTEGER PRIMARY KEY, altitude REAL, latitude REAL, "
        "longitude REAL, timestamp REAL, speed REAL, course REAL, verticalAccuracy REAL, "
        "horizontalAccuracy REAL, route INTEGER);"
        "CREATE INDEX LXRouteTrackerLocation_route_index ON LXRouteTrackerLocation (route);",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO LXRouteTrackerLocation VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    const auto insertRow = [&](int64_t step) {
        const double values[] = {0,   51 + kDegreesPerStep * static_cast<double>(step),
                                 0,   kSecondsPerStep * static_cast<double>(step),
                                 1.8, 0,
                                 5,   5};
        for (int i = 0; i < 8; ++i) {
            sqlite3_bind_double(insert, i + 1, values[i]);
        }
        sqlite3_bind_int64(insert, 9, 1);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    const int64_t held = state.range(0);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int64_t i = 0; i < held; ++i) {
        insertRow(i);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    int64_t step = held;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (int i = 0; i < kBatch; ++i) {
            insertRow(++step);
        }
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    sqlite3_finalize(begin);
    sqlite3_finalize(insert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSQLiteBatch)->Arg(1000)->Arg(100000)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

}  // namespace
