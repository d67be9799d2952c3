// Cost of redrawing the recorded track after a batch of new fixes: it must
// stay the same whether the route already holds a thousand fixes or a
// hundred thousand.

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapView.h"

namespace {

// Fixed batches over a fixed number of iterations grow each route by 20,000 fixes: from 1,000 to
// 21,000, or from 100,000 to 120,000.
constexpr int kBatch = 10;
// The same number of batches for every size, so both routes grow alike.
constexpr int64_t kIterations = 2000;

// Fixes from..from+count-1 get timestamp i and coordinates that rise with i, so each new fix lies
// beyond the last one. They are added to the context but not saved.
void addFixes(NSManagedObjectContext& context, LXRouteTrackerRoute& route, int64_t from, int64_t count) {
    for (int64_t i = from; i < from + count; ++i) {
        auto fix = context.insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(static_cast<double>(i));
        fix->setLatitude(51 + 1e-5 * static_cast<double>(i));
        fix->setLongitude(1e-5 * static_cast<double>(i));
        route.addLocationsObject(fix);
    }
}

void BM_AppendBatchToTrack(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXCoreDataManager::resetSharedManager();
    LXMapOverlayManager::resetSharedManager();
    LXMapOverlayManager& manager = LXMapOverlayManager::sharedManager();
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    manager.setMapView(map);

    NSManagedObjectContext& context = *LXCoreDataManager::sharedManager().managedObjectContext();
    auto route = context.insertNewObject<LXRouteTrackerRoute>();
    route->setTimestamp(0);
    int64_t count = state.range(0);
    addFixes(context, *route, 0, count);
    // This first update draws the prefilled track, so the timed calls see only the new batches.
    manager.updateTrackedRoute(route);
    for (auto _ : state) {
        state.PauseTiming();
        // Adding the fixes is left out of the timing; count moves on so timestamps keep rising
        // from one batch to the next.
        addFixes(context, *route, count, kBatch);
        count += kBatch;
        state.ResumeTiming();
        manager.updateTrackedRoute(route);
    }
    // The counter reports how many points the drawn polyline holds after the last batch.
    state.counters["drawn"] = static_cast<double>(manager.trackedRoutePolyline()->path().count());
    state.SetItemsProcessed(state.iterations() * kBatch);

    // The map is detached before the manager is reset.
    manager.setMapView(nullptr);
    LXMapOverlayManager::resetSharedManager();
    LXCoreDataManager::resetSharedManager();
}
BENCHMARK(BM_AppendBatchToTrack)->Arg(1000)->Arg(100000)->Iterations(kIterations);

}  // namespace
