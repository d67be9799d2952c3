// Cost of the per-fix alarm test with 100 armed fences, batch by batch, next
// to the bare containment tests over the same 100 circles: the difference is what
// the queue hop, the region lock and the dwell bookkeeping add.

#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchDevice.h"
#include "core/location/LXLocationManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/location/LocationSimulator.h"

namespace {

constexpr int kFences = 100;
constexpr int kBatch = 10;
constexpr double kStart = RunLoop::kDefaultStartTime;

// Fences of 50 to 1000 m spread over London, 1 km apart.
std::vector<CLCircularRegion> fences() {
    std::vector<CLCircularRegion> regions;
    for (int i = 0; i < kFences; ++i) {
        CLLocationCoordinate2D centre{51.45 + 0.009 * (i / 10), -0.20 + 0.0144 * (i % 10)};
        regions.emplace_back(centre, 50 + 10 * (i % 96), "fence-" + std::to_string(i));
    }
    return regions;
}

// A walk that passes between the fences without entering any.
std::vector<CLLocation> batch(int64_t n) {
    std::vector<CLLocation> fixes;
    for (int i = 0; i < kBatch; ++i) {
        double t = static_cast<double>(n * kBatch + i);
        fixes.emplace_back(CLLocationCoordinate2D{51.40, -0.20 + 1e-5 * t}, 0, 5, -1, -1, -1, kStart + t);
    }
    return fixes;
}

void BM_AlarmTestPerBatch(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LocationSimulator::reset();
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    LXLocationManager::resetSharedManager();
    LXLocationManager& manager = LXLocationManager::sharedManager();
    for (const auto& fence : fences()) {
        manager.startMontitoringRegion(fence);
    }
    if (manager.regionMonitoringData().size() != kFences) {
        state.SkipWithError("fences not armed");
        return;
    }
    int64_t n = 0;
    for (auto _ : state) {
        manager.checkRegionsUsingLocations(batch(n++));
        manager.drainBackgroundProcessing();
    }
    state.SetItemsProcessed(state.iterations() * kBatch * kFences);
    LXLocationManager::resetSharedManager();
}
BENCHMARK(BM_AlarmTestPerBatch);

void BM_BareContainmentPerBatch(benchmark::State& state) {
    const std::vector<CLCircularRegion> regions = fences();
    int64_t n = 0;
    for (auto _ : state) {
        int inside = 0;
        for (const CLLocation& fix : batch(n++)) {
            for (const auto& region : regions) {
                inside += region.containsCoordinate(fix.coordinate()) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kBatch * kFences);
}
BENCHMARK(BM_BareContainmentPerBatch);

}  // namespace
