// Cost of storing one fix on its own: through the object store (insert, add
// to the route, save) against plain prepared SQLite inserts with the same
// durability (WAL, synchronous=NORMAL, one transaction per fix), each with a
// thousand and a hundred thousand fixes already stored. Both must stay flat
// as the route grows. (The recorder stores a batch's fixes together: see
// RecorderBench.)

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench/BenchDevice.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"

namespace {

// Fills `route`'s fixes straight into the file, in one transaction.
void prefill(sqlite3* db, int64_t routeID, int64_t count) {
    // BEGIN and COMMIT around the whole fill make all the rows one transaction, so a hundred
    // thousand rows cost one commit instead of one each.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Only timestamp, latitude, longitude and route are given; the other columns take whatever
    // defaults the table has.
    sqlite3_prepare_v2(
        db, "INSERT INTO LXRouteTrackerLocation (timestamp, latitude, longitude, route) VALUES (?, ?, ?, ?)",
        -1, &insert, nullptr);
    for (int64_t i = 0; i < count; ++i) {
        sqlite3_bind_double(insert, 1, static_cast<double>(i));
        // Row i = 1000 gets timestamp 1000, latitude 51.01 and longitude 0.01.
        sqlite3_bind_double(insert, 2, 51 + 1e-5 * static_cast<double>(i));
        sqlite3_bind_double(insert, 3, 1e-5 * static_cast<double>(i));
        sqlite3_bind_int64(insert, 4, routeID);
        sqlite3_step(insert);
        // Reset lets the same prepared statement run again; all four values are bound anew on the
        // next pass.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Each iteration inserts one fix object, links it to the route and saves, so every timed fix pays
// for a full save.
void BM_StoreFixThroughContext(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The reset makes the shared manager start anew rather than reuse a store left open by an
    // earlier bench.
    LXCoreDataManager::resetSharedManager();
    LXCoreDataManager& manager = LXCoreDataManager::sharedManager();
    NSManagedObjectContext* context = manager.managedObjectContext();
    auto route = context->insertNewObject<LXRouteTrackerRoute>();
    route->setTimestamp(1);
    // The route is saved first so that it has a stored objectID for the prefilled rows to point
    // at.
    manager.saveContext();
    // The prefill goes straight into the store's database file, so those fixes are on disk but
    // were never loaded into the context.
    prefill(manager.persistentStoreCoordinator()->database(), route->objectID(), state.range(0));
    // Timestamps carry on after the prefill: with 1000 prefilled, the first timed fix is at t =
    // 1000.
    double t = static_cast<double>(state.range(0));
    for (auto _ : state) {
        auto fix = context->insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(t);
        fix->setLatitude(52);
        fix->setLongitude(1);
        fix->setAltitude(10);
        fix->setHorizontalAccuracy(5);
        fix->setVerticalAccuracy(5);
        fix->setSpeed(1);
        fix->setCourse(90);
        route->addLocationsObject(fix);
        manager.saveContext();
        t += 1;
    }
    state.SetItemsProcessed(state.iterations());
    // The route is released before the reset so that no object from the context outlives its
    // manager.
    route.reset();
    LXCoreDataManager::resetSharedManager();
}
BENCHMARK(BM_StoreFixThroughContext)->Arg(1000)->Arg(100000);

void BM_StoreFixRawSQLite(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const auto file = device.dataDir() / "raw.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // The journal and sync settings match the durability being compared, and the index on route
    // mirrors a route lookup.
    sqlite3_exec(
        db,
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "CREATE TABLE LXRouteTrackerLocation (_id INTEGER PRIMARY KEY, altitude REAL, latitude REAL, "
        "longitude REAL, timestamp REAL, speed REAL, course REAL, verticalAccuracy REAL, "
        "horizontalAccuracy REAL, route INTEGER);"
        "CREATE INDEX LXRouteTrackerLocation_route_index ON LXRouteTrackerLocation (route);",
        nullptr, nullptr, nullptr);
    prefill(db, 1, state.range(0));
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* commit = nullptr;
    // All statements are prepared once, outside the loop, so only binding and stepping are timed.
    // BEGIN IMMEDIATE takes the write lock at the start of each transaction.
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO LXRouteTrackerLocation VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    double t = static_cast<double>(state.range(0));
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        // The values follow the column order after _id: altitude 10, latitude 52, longitude 1,
        // timestamp t, speed 1, course 90, verticalAccuracy 5, horizontalAccuracy 5; route goes in
        // as parameter 9.
        const double values[] = {10, 52, 1, t, 1, 90, 5, 5};
        for (int i = 0; i < 8; ++i) {
            sqlite3_bind_double(insert, i + 1, values[i]);
        }
        sqlite3_bind_int64(insert, 9, 1);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        // A commit on every iteration gives one transaction per fix, as saveContext does on the
        // other side.
        sqlite3_step(commit);
        sqlite3_reset(commit);
        t += 1;
    }
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(begin);
    sqlite3_finalize(insert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}
BENCHMARK(BM_StoreFixRawSQLite)->Arg(1000)->Arg(100000);

}  // namespace
