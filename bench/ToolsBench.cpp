// The tool screens on a long history: opening the route list over 10,000
// stored routes (one fetch, cells only for the rows on screen), and the
// statistics of a stored route of 100,000 fixes (its fixes read once and
// measured in one pass). Each iteration opens the screen from scratch.

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

constexpr double kStart = 454845600;  // 2015-06-01 10:00 UTC
constexpr int kRoutes = 10000;
constexpr int kFixes = 100000;

void BM_OpenRouteList(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXCoreDataManager::resetSharedManager();
    NSManagedObjectContext& context = *LXCoreDataManager::sharedManager().managedObjectContext();
    for (int i = 0; i < kRoutes; ++i) {
        auto route = context.insertNewObject<LXRouteTrackerRoute>();
        route->setTimestamp(kStart - 3600.0 * i);
        route->setSummary(LXRouteTrackerManager::dateTextForTimestamp(route->timestamp()));
    }
    LXCoreDataManager::sharedManager().saveContext();
    size_t cells = 0;
    for (auto _ : state) {
        auto list = std::make_shared<LXRouteTrackerViewController>();
        auto window = std::make_shared<UIWindow>();
        window->setRootViewController(std::make_shared<UINavigationController>(list));
        window->makeKeyAndVisible();
        RunLoop::main().runUntilIdle();
        UIView::layoutPendingViews();
        cells = list->tableView()->visibleCells().size();
        if (list->tableView()->numberOfRowsInSection(1) != kRoutes) {
            state.SkipWithError("the list does not show every route");
            break;
        }
    }
    state.counters["routes"] = kRoutes;
    state.counters["cells"] = static_cast<double>(cells);
    LXRouteTrackerManager::resetSharedManager();
    LXCoreDataManager::resetSharedManager();
}
BENCHMARK(BM_OpenRouteList)->Unit(benchmark::kMillisecond);

// The one stored route, fetched without its fixes.
std::shared_ptr<LXRouteTrackerRoute> onlyRoute() {
    StoreError error;
    NSFetchRequest request;
    request.entityName = LXRouteTrackerRoute::kEntityName;
    auto found = LXCoreDataManager::sharedManager().managedObjectContext()->executeFetchRequest(request, &error);
    if (!found || found->size() != 1) {
        return nullptr;
    }
    return std::static_pointer_cast<LXRouteTrackerRoute>(found->front());
}

void BM_RouteStatistics(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXCoreDataManager::resetSharedManager();
    {
        NSManagedObjectContext& context = *LXCoreDataManager::sharedManager().managedObjectContext();
        auto route = context.insertNewObject<LXRouteTrackerRoute>();
        route->setTimestamp(kStart);
        route->setSummary("Long walk");
        for (int i = 0; i < kFixes; ++i) {
            auto fix = context.insertNewObject<LXRouteTrackerLocation>();
            // Stored newest first, so the screen has real sorting to do.
            fix->setTimestamp(kStart + 5.0 * (kFixes - i));
            fix->setLatitude(51 + 1e-5 * (kFixes - i));
            fix->setLongitude(-0.1);
            fix->setSpeed(1 + (i % 7) * 0.1);
            route->addLocationsObject(fix);
        }
        LXCoreDataManager::sharedManager().saveContext();
    }
    double distance = 0;
    for (auto _ : state) {
        // A fresh store: the route is fetched without its fixes, as the list has it.
        state.PauseTiming();
        LXCoreDataManager::resetSharedManager();
        std::shared_ptr<LXRouteTrackerRoute> route = onlyRoute();
        if (!route) {
            state.SkipWithError("the route is not stored");
            break;
        }
        state.ResumeTiming();
        {
            LXRouteTrackerStatisticsViewController statistics(route);
            // Reported below, so the figures can't be left uncomputed.
            distance = statistics.pathDistance();
        }
        state.PauseTiming();
        route.reset();
        state.ResumeTiming();
    }
    state.counters["fixes"] = kFixes;
    state.counters["metres"] = distance;
    state.SetItemsProcessed(state.iterations() * kFixes);
    LXCoreDataManager::resetSharedManager();
}
BENCHMARK(BM_RouteStatistics)->Unit(benchmark::kMillisecond);

}  // namespace
