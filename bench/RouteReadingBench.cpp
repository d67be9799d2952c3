// Reading a whole recorded route back: opening its statistics screen (the
// figures and the path, computed as the screen is made) and drawing it on the
// map when another track was shown (the overlay manager reads every fix
// again). Routes of 1,000 and 100,000 fixes are stored beforehand; the store
// is opened afresh, so nothing of them is held in memory.
//
// Two figures each: the time per fix (the goal: 100,000 fixes cost at most
// 1.5 times as much per fix as 1,000), and bytes_per_fix, the most the heap
// grew by while the operation ran (objects made and dropped on the way count
// too) over what it held before, per fix, the store's own memory included;
// the goal: at most 100 at 100,000 fixes. A first run warms what is bounded
// anyway (the store's page cache) before the heap is watched.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/process/LXCoreProcess.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/mapview/MapView.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"

// --- The heap of C++ objects, watched: bytes in use and the most since the last mark ---

// The global operators below take their blocks from malloc, so free is their match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<int64_t> g_heapInUse{0};
std::atomic<int64_t> g_heapPeak{0};

void noteAllocated(void* block) {
    const auto size = static_cast<int64_t>(malloc_usable_size(block));
    const int64_t now = g_heapInUse.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
    void* block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size == 0 ? 1 : size);
    if (block) {
        noteAllocated(block);
    }
    return block;
}

void release(void* block) noexcept {
    if (block) {
        g_heapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = allocate(size, static_cast<std::size_t>(alignment))) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}

namespace {

constexpr double kStart = 454845600;  // 2015-06-01 10:00 UTC

// The most the heap (ours and the store's) grew by while `work` ran.
template <typename Work>
double peakGrowth(Work&& work) {
    sqlite3_int64 storeBefore = 0;
    sqlite3_int64 storePeak = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &storeBefore, &storePeak, /*resetFlag=*/1);
    const int64_t before = g_heapInUse.load();
    g_heapPeak.store(before);
    work();
    sqlite3_int64 storeNow = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &storeNow, &storePeak, 0);
    return static_cast<double>(g_heapPeak.load() - before) + static_cast<double>(storePeak - storeBefore);
}

// A stored route of `fixes` fixes, 11 m and 6 s apart, walking north; and a
// route of one fix to show before it. Both read back from a freshly opened store.
struct StoredRoutes {
    std::shared_ptr<LXRouteTrackerRoute> route;
    std::shared_ptr<LXRouteTrackerRoute> other;
};

std::optional<StoredRoutes> storeRoutes(int64_t fixes) {
    {
        NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
        if (!context) {
            return std::nullopt;
        }
        auto route = context->insertNewObject<LXRouteTrackerRoute>();
        route->setTimestamp(kStart);
        route->setSummary("Long walk");
        for (int64_t i = 0; i < fixes; ++i) {
            auto fix = context->insertNewObject<LXRouteTrackerLocation>();
            fix->setTimestamp(kStart + 6.0 * static_cast<double>(i));
            fix->setLatitude(51 + 1e-4 * static_cast<double>(i));
            fix->setLongitude(-0.1);
            fix->setAltitude(20);
            fix->setHorizontalAccuracy(5);
            fix->setVerticalAccuracy(5);
            fix->setSpeed(1.8);
            fix->setCourse(0);
            route->addLocationsObject(fix);
        }
        auto other = context->insertNewObject<LXRouteTrackerRoute>();
        other->setTimestamp(kStart - 86400);
        other->setSummary("Short walk");
        auto fix = context->insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(kStart - 86400);
        fix->setLatitude(51);
        fix->setLongitude(-0.1);
        other->addLocationsObject(fix);
        if (!LXCoreDataManager::sharedManager().saveContext()) {
            return std::nullopt;
        }
    }
    LXCoreDataManager::resetSharedManager();
    malloc_trim(0);
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    StoreError error;
    NSFetchRequest request;
    request.sortDescriptors = {{"timestamp", false}};
    auto routes = context ? context->fetch<LXRouteTrackerRoute>(request, &error) : std::nullopt;
    if (!routes || routes->size() != 2) {
        return std::nullopt;
    }
    return StoredRoutes{(*routes)[0], (*routes)[1]};
}

// A device with the two routes stored, for one benchmark's life.
class RouteBench {
public:
    explicit RouteBench(benchmark::State& state) : m_fixes(state.range(0)) {
        if (m_device.dataDir().empty()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        LXResetCoreProcessState();
        m_routes = storeRoutes(m_fixes);
        if (!m_routes) {
            state.SkipWithError("the routes were not stored");
        }
    }
    ~RouteBench() {
        m_routes.reset();
        LXResetCoreProcessState();
    }
    RouteBench(const RouteBench&) = delete;
    RouteBench& operator=(const RouteBench&) = delete;

    bool ready() const { return m_routes.has_value(); }
    int64_t fixes() const { return m_fixes; }
    const StoredRoutes& routes() const { return *m_routes; }

    void report(benchmark::State& state, double growth) const {
        state.counters["bytes_per_fix"] = growth / static_cast<double>(m_fixes);
        state.SetItemsProcessed(state.iterations() * m_fixes);
    }

private:
    const BenchDevice m_device;
    int64_t m_fixes;
    std::optional<StoredRoutes> m_routes;
};

void BM_OpenRouteStatistics(benchmark::State& state) {
    RouteBench bench(state);
    if (!bench.ready()) {
        return;
    }
    const auto open = [&] {
        auto screen = std::make_shared<LXRouteTrackerStatisticsViewController>(bench.routes().route);
        benchmark::DoNotOptimize(screen->pathDistance());
        return screen;
    };
    open();  // warms the store's cache
    std::shared_ptr<LXRouteTrackerStatisticsViewController> kept;
    const double growth = peakGrowth([&] { kept = open(); });
    if (kept->path().count() != static_cast<size_t>(bench.fixes())) {
        state.SkipWithError("the statistics did not read every fix");
        return;
    }
    kept.reset();
    for (auto _ : state) {
        open();
    }
    bench.report(state, growth);
}
BENCHMARK(BM_OpenRouteStatistics)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RedrawRecordedTrack(benchmark::State& state) {
    RouteBench bench(state);
    if (!bench.ready()) {
        return;
    }
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    overlays.setMapView(map);
    const auto redraw = [&] { overlays.updateTrackedRoute(bench.routes().route); };
    overlays.updateTrackedRoute(bench.routes().other);
    redraw();  // warms the store's cache
    overlays.updateTrackedRoute(bench.routes().other);
    const double growth = peakGrowth(redraw);
    if (!overlays.trackedRoutePolyline() ||
        overlays.trackedRoutePolyline()->path().count() != static_cast<size_t>(bench.fixes())) {
        state.SkipWithError("the track was not drawn whole");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        overlays.updateTrackedRoute(bench.routes().other);
        state.ResumeTiming();
        redraw();
    }
    bench.report(state, growth);
    overlays.updateTrackedRoute(nullptr);
}
BENCHMARK(BM_RedrawRecordedTrack)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
