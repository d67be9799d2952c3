// Cost of adding a batch of fixes to the recorded track on the map: it must
// stay the same whether the track already holds a thousand points or a
// hundred thousand.

#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/managers/LXMapOverlayManager.h"
#include "platform/mapview/MapView.h"

namespace {

constexpr int kBatch = 10;
// The track is cut back to its starting length once a run has appended about
// as much again: it stays near the size under test, and the vector's growth
// is spread the same way over every size.
constexpr int64_t kMinResetEvery = 1024;

MapMutablePath trackOf(int64_t count) {
    std::vector<CLLocationCoordinate2D> points;
    points.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        points.push_back({51 + 1e-5 * static_cast<double>(i), 1e-5 * static_cast<double>(i)});
    }
    return MapMutablePath(std::move(points));
}

void BM_AppendBatchToTrack(benchmark::State& state) {
    LXMapOverlayManager::resetSharedManager();
    LXMapOverlayManager& manager = LXMapOverlayManager::sharedManager();
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    manager.setMapView(map);
    const MapMutablePath start = trackOf(state.range(0));
    manager.setTrackedPath(start, 1);
    const std::vector<CLLocationCoordinate2D> batch(kBatch, CLLocationCoordinate2D{52, 1});
    const int64_t resetEvery = std::max(kMinResetEvery, state.range(0) / kBatch);
    int64_t sinceReset = 0;
    for (auto _ : state) {
        manager.appendTrackedLocations(batch);
        if (++sinceReset == resetEvery) {
            state.PauseTiming();
            manager.setTrackedPath(start, 1);
            sinceReset = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(manager.trackedRoutePolyline()->path().count());
    state.SetItemsProcessed(state.iterations() * kBatch);
    manager.setMapView(nullptr);
    LXMapOverlayManager::resetSharedManager();
}
BENCHMARK(BM_AppendBatchToTrack)->Arg(1000)->Arg(100000);

}  // namespace
