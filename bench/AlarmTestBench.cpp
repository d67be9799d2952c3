// Cost of the per-fix alarm test with 100 armed fences, batch by batch, next
// to the bare containment tests over the same 100 circles: the difference is what
// the queue hop, the region lock and the dwell bookkeeping add. The devices hand
// over one fix at a time as often as ten, so a single fix is measured too, next
// to a bare haversine loop over the same fences.

#include <algorithm>
#include <cmath>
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

// A walk that passes between the fences without entering any, one fix a second.
CLLocation fixAt(int64_t second) {
    const auto t = static_cast<double>(second);
    return CLLocation(CLLocationCoordinate2D{51.40, -0.20 + 1e-5 * t}, 0, 5, -1, -1, -1, kStart + t);
}

std::vector<CLLocation> batch(int64_t n) {
    std::vector<CLLocation> fixes;
    for (int i = 0; i < kBatch; ++i) {
        fixes.push_back(fixAt(n * kBatch + i));
    }
    return fixes;
}

// The location service with every fence armed; nullptr (and the bench skipped) when they are not.
LXLocationManager* armedManager(benchmark::State& state) {
    LocationSimulator::reset();
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    LXLocationManager::resetSharedManager();
    LXLocationManager& manager = LXLocationManager::sharedManager();
    for (const auto& fence : fences()) {
        manager.startMontitoringRegion(fence);
    }
    if (manager.regionMonitoringData().size() != kFences) {
        state.SkipWithError("fences not armed");
        return nullptr;
    }
    return &manager;
}

void BM_AlarmTestPerBatch(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXLocationManager* armed = armedManager(state);
    if (!armed) {
        return;
    }
    LXLocationManager& manager = *armed;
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

// One fix, as the location service hands it over, through to the end of the test.
void BM_AlarmTestOneFix(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXLocationManager* armed = armedManager(state);
    if (!armed) {
        return;
    }
    LXLocationManager& manager = *armed;
    int64_t n = 0;
    for (auto _ : state) {
        manager.checkRegionsUsingLocations({fixAt(n++)});
        manager.drainBackgroundProcessing();
    }
    state.SetItemsProcessed(state.iterations() * kFences);
    LXLocationManager::resetSharedManager();
}
BENCHMARK(BM_AlarmTestOneFix);

// The great-circle distance to each centre against its radius, and nothing else.
void BM_BareHaversineOneFix(benchmark::State& state) {
    constexpr double kRadians = M_PI / 180;
    const std::vector<CLCircularRegion> regions = fences();
    int64_t n = 0;
    for (auto _ : state) {
        const std::vector<CLLocation> fix = {fixAt(n++)};
        const CLLocationCoordinate2D at = fix.front().coordinate();
        int inside = 0;
        for (const auto& region : regions) {
            const double lat1 = region.center().latitude * kRadians;
            const double lat2 = at.latitude * kRadians;
            const double dLat = lat2 - lat1;
            const double dLon = (at.longitude - region.center().longitude) * kRadians;
            const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                             std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
            inside += 2 * CLLocation::kEarthRadius * std::asin(std::sqrt(std::min(h, 1.0))) <= region.radius() ? 1 : 0;
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kFences);
}
BENCHMARK(BM_BareHaversineOneFix);

}  // namespace
