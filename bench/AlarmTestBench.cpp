// Cost of the alarm test with 100 armed fences, one fix at a time (as the
// devices mostly hand them over) and in batches of ten, on three walks: one
// that passes outside every fence, one through the grid of fences (inside
// about one of them per fix) and one inside all hundred, where every fence
// writes its line to the log for every fix. Next to each, the bare test: the
// same containment test of every fence (its box, then the great-circle
// distance) and the dwell bookkeeping in a plain array, with no queue, no
// lock and no log. The goal is at most three times the bare test on every
// walk.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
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

enum class Walk { Outside, Through, Inside };

// Fences of 50 to 1000 m spread over London on a grid 1 km apart (the walks
// outside and through them), or of 100 to 1000 m all around one square (the
// walk inside them all).
std::vector<CLCircularRegion> fences(Walk walk) {
    std::vector<CLCircularRegion> regions;
    for (int i = 0; i < kFences; ++i) {
        const double row = i / 10;
        const double column = i % 10;
        if (walk == Walk::Inside) {
            const CLLocationCoordinate2D centre{51.5074 + 4e-5 * (row - 4.5),
                                                -0.1278 + 6e-5 * (column - 4.5)};
            regions.emplace_back(centre, 100 + 9 * i, "fence-" + std::to_string(i));
        } else {
            const CLLocationCoordinate2D centre{51.45 + 0.009 * row, -0.20 + 0.0144 * column};
            regions.emplace_back(centre, 50 + 10 * (i % 96), "fence-" + std::to_string(i));
        }
    }
    return regions;
}

// The walk's fix at `second`, one fix a second.
CLLocation fixAt(Walk walk, int64_t second) {
    const auto t = static_cast<double>(second);
    CLLocationCoordinate2D at{};
    switch (walk) {
        case Walk::Outside:  // 5.5 km south of the grid, heading east
            at = {51.40, -0.20 + 1e-5 * t};
            break;
        case Walk::Through:  // along the grid's fifth row (fences of 450 to 540 m), 10 m a second, round
                             // again
            at = {51.486, -0.2072 + 1.44e-4 * static_cast<double>(second % 1000)};
            break;
        case Walk::Inside:  // round the square, 30 m out
            at = {51.5074 + 2.7e-4 * std::sin(t / 20), -0.1278 + 4.3e-4 * std::cos(t / 20)};
            break;
    }
    return CLLocation(at, 0, 5, -1, -1, -1, kStart + t);
}

std::vector<CLLocation> fixes(Walk walk, int64_t first, int count) {
    std::vector<CLLocation> made;
    made.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        made.push_back(fixAt(walk, first + i));
    }
    return made;
}

// The location service with every fence of the walk armed; nullptr (and the bench skipped) when they are not.
LXLocationManager* armedManager(benchmark::State& state, Walk walk) {
    LocationSimulator::reset();
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    LXLocationManager::resetSharedManager();
    LXLocationManager& manager = LXLocationManager::sharedManager();
    for (const auto& fence : fences(walk)) {
        manager.startMontitoringRegion(fence);
    }
    if (manager.regionMonitoringData().size() != kFences) {
        state.SkipWithError("fences not armed");
        return nullptr;
    }
    return &manager;
}

// `count` fixes at a time through the location service's alarm test, to its end.
void alarmTest(benchmark::State& state, Walk walk, int count) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXLocationManager* armed = armedManager(state, walk);
    if (!armed) {
        return;
    }
    LXLocationManager& manager = *armed;
    int64_t second = 0;
    for (auto _ : state) {
        manager.checkRegionsUsingLocations(fixes(walk, second, count));
        manager.drainBackgroundProcessing();
        second += count;
    }
    state.SetItemsProcessed(state.iterations() * count * kFences);
    LXLocationManager::resetSharedManager();
    LocationSimulator::reset();
}

// The same fixes against the same fences: the containment test and the
// dwell (when the stay began, fixes in a row outside, handed over or not),
// and the fences due to fire collected.
void bareTest(benchmark::State& state, Walk walk, int count) {
    struct Fence {
        CLCircularRegion region;
        double enteredTime = 0;
        int64_t outside = 0;
        bool handedOver = false;
    };
    std::vector<Fence> armed;
    for (const auto& region : fences(walk)) {
        armed.push_back({region});
    }
    std::vector<const CLCircularRegion*> due;
    int64_t second = 0;
    for (auto _ : state) {
        for (const CLLocation& fix : fixes(walk, second, count)) {
            const double time = fix.timeIntervalSinceReferenceDate();
            for (Fence& fence : armed) {
                if (fence.region.containsCoordinate(fix.coordinate())) {
                    fence.outside = 0;
                    if (fence.enteredTime == 0) {
                        fence.enteredTime = time;
                    }
                    if (time - fence.enteredTime > LXLocationManager::kDwellTime && !fence.handedOver) {
                        fence.handedOver = true;
                        due.push_back(&fence.region);
                    }
                } else if (++fence.outside >= LXLocationManager::kOutsideFixesToLeave) {
                    fence.enteredTime = 0;
                    fence.handedOver = false;
                }
            }
        }
        benchmark::DoNotOptimize(due.data());
        due.clear();
        second += count;
    }
    state.SetItemsProcessed(state.iterations() * count * kFences);
}

// BM_AlarmTestPerFix/<walk> next to BM_BareTestPerFix/<walk>, then the same per batch.
const bool kRegistered = [] {
    const std::pair<const char*, int> sizes[] = {{"PerFix", 1}, {"PerBatch", kBatch}};
    const std::pair<const char*, Walk> walks[] = {
        {"outside", Walk::Outside}, {"through", Walk::Through}, {"inside", Walk::Inside}};
    for (const auto& [size, count] : sizes) {
        for (const auto& [name, walk] : walks) {
            const std::string suffix = std::string(size) + "/" + name;
            benchmark::RegisterBenchmark(("BM_AlarmTest" + suffix).c_str(), alarmTest, walk, count);
            benchmark::RegisterBenchmark(("BM_BareTest" + suffix).c_str(), bareTest, walk, count);
        }
    }
    return true;
}();

}  // namespace
