// Memory that each recorded fix keeps for as long as the recording goes on:
// fixes handed to the recorder in batches of ten, filtered, stored and drawn
// on the map's track, as while walking. The heap is read before and after
// 50,000 fixes, after a warm-up that fills what is bounded anyway (the
// store's page cache, the log's capture), so the figure is what grows with
// the route: bytes_per_fix (the goal: at most 300).

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapView.h"

namespace {

constexpr int kBatch = 10;
constexpr int64_t kWarmUpFixes = 20000;
constexpr int64_t kMeasuredFixes = 50000;
constexpr double kDegreesPerStep = 1e-4;  // about 11 m north
constexpr double kSecondsPerStep = 6;

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_MemoryPerRecordedFix(benchmark::State& state) {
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
    const std::shared_ptr<LXRouteTrackerRoute> route = recorder.currentRoute();

    const double start = RunLoop::main().now();
    int64_t step = 0;
    std::vector<CLLocation> batch(kBatch);
    const auto record = [&](int64_t fixes) {
        for (int64_t i = 0; i < fixes; i += kBatch) {
            for (CLLocation& location : batch) {
                ++step;
                location = CLLocation({51 + kDegreesPerStep * static_cast<double>(step), 0}, 0, 5, 5, 0, 1.8,
                                      start + kSecondsPerStep * static_cast<double>(step));
            }
            recorder.newLocationsRecieved(batch);
            recorder.drainBackgroundProcessing();
            RunLoop::main().runUntilIdle();
        }
    };

    size_t before = 0;
    size_t after = 0;
    size_t sqliteBefore = 0;
    size_t sqliteAfter = 0;
    size_t storedBefore = 0;
    for (auto _ : state) {
        record(kWarmUpFixes);
        malloc_trim(0);
        storedBefore = route->locationsCount();
        before = heapInUse();
        sqliteBefore = static_cast<size_t>(sqlite3_memory_used());
        record(kMeasuredFixes);
        after = heapInUse();
        sqliteAfter = static_cast<size_t>(sqlite3_memory_used());
    }
    const auto& track = LXMapOverlayManager::sharedManager().trackedRoutePolyline();
    const double stored = static_cast<double>(route->locationsCount() - storedBefore);
    state.counters["fixes"] = stored;
    state.counters["drawn"] = track ? static_cast<double>(track->path().count()) : 0;
    state.counters["bytes_per_fix"] =
        stored > 0 ? (static_cast<double>(after) - static_cast<double>(before)) / stored : 0;
    state.counters["sqlite_bytes_per_fix"] =
        stored > 0 ? (static_cast<double>(sqliteAfter) - static_cast<double>(sqliteBefore)) / stored : 0;

    recorder.stopTracking();
    LXRouteTrackerManager::resetSharedManager();
    LXMapOverlayManager::resetSharedManager();
    LXCoreDataManager::resetSharedManager();
}
BENCHMARK(BM_MemoryPerRecordedFix)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
