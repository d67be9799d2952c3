// Cost of one recorded batch while recording: the filter, the store of every
// accepted fix (an insert and a save each) and the redraw of the track. It
// must stay the same whether the current route already holds a thousand
// fixes or a hundred thousand.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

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

}  // namespace
