// Cost per fix of the launched app's whole path while recording a route:
// the location platform hands the fix to the location service, which moves
// the current-location marker, passes the fix to the route recorder (filter,
// store, the track on the map) and to the alarm test (ten armed alarms), and
// the main loop runs until all of it, the redraw included, is done. One fix
// at a time, each far and late enough to be stored. The route already holds
// range(0) fixes (stored in one go and drawn once); a recording of a hundred
// thousand fixes must cost the same per fix as one of a thousand.

#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/LXProcess.h"
#include "bench/BenchApp.h"
#include "bench/BenchDevice.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/location/LocationSimulator.h"
#include "platform/mapview/MapPolyline.h"

namespace {

constexpr int kAlarms = 10;
// The same number of fixes for every size, so every route grows by the same amount during the run.
constexpr int64_t kIterations = 1000;
constexpr double kDegreesPerStep = 1e-4;  // about 11 m north
constexpr double kSecondsPerStep = 6;

// Ten alarms in town, well away from the walk (and from its platform circles).
bool storeAlarms(NSManagedObjectContext& context) {
    for (int i = 0; i < kAlarms; ++i) {
        auto fence = context.insertNewObject<LXAlarmFence>();
        if (!fence) {
            return false;
        }
        fence->setIdentifier("bench-" + std::to_string(i));
        fence->setSummary("Alarm " + std::to_string(i));
        fence->setMessage("Nearly there");
        fence->setCentreLatitude(51.45 + 0.01 * i);
        fence->setCentreLongitude(-0.45);
        fence->setRadius(200);
        fence->setActive(true);
    }
    return LXCoreDataManager::sharedManager().saveContext();
}

void BM_RecordingPathPerFix(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LocationSimulator::reset();
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    launchAppOnReadyPage();
    RunLoop& loop = RunLoop::main();
    loop.runUntilIdle();
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    LXRouteTrackerManager& recorder = LXRouteTrackerManager::sharedManager();
    LXLocationManager& location = LXLocationManager::sharedManager();
    if (context && storeAlarms(*context)) {
        LXAlarmManager::sharedManager().updateAlarms();
        location.startMonitoringUser();
        recorder.startTracking();
        loop.runUntilIdle();
    }
    const std::shared_ptr<LXRouteTrackerRoute> route = recorder.currentRoute();
    if (!route || location.regionMonitoringData().size() != kAlarms) {
        state.SkipWithError("not recording, or the alarms are not armed");
        LXResetProcessState();
        LXJavascriptBridge::setTestSeams({});
        return;
    }

    // The route's earlier fixes, stored in one go and drawn once.
    const int64_t held = state.range(0);
    for (int64_t i = 0; i < held; ++i) {
        auto fix = context->insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(route->timestamp() - kSecondsPerStep * static_cast<double>(held - i));
        fix->setLatitude(51.3 + kDegreesPerStep * static_cast<double>(i) / 10);
        fix->setLongitude(-0.13);
        fix->setHorizontalAccuracy(5);
        route->addLocationsObject(fix);
    }
    LXCoreDataManager::sharedManager().saveContext();
    LXMapOverlayManager::sharedManager().updateTrackedRoute(route);
    loop.runUntilIdle();

    const double start = loop.now();
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        LocationSimulator::shared().deliverLocation(
            CLLocation({51.5 + kDegreesPerStep * static_cast<double>(step), -0.13}, 20, 5, 8, 0, 1.8,
                       start + kSecondsPerStep * static_cast<double>(step)));
        loop.runUntilIdle();
    }
    const auto& track = LXMapOverlayManager::sharedManager().trackedRoutePolyline();
    const size_t stored = route->locationsCount() - static_cast<size_t>(held);
    state.counters["fixes"] = static_cast<double>(route->locationsCount());
    state.counters["drawn"] = track ? static_cast<double>(track->path().count()) : 0;
    if (stored != static_cast<size_t>(state.iterations())) {
        state.SkipWithError("not every fix was stored");
    }
    state.SetItemsProcessed(state.iterations());

    recorder.stopTracking();
    LXResetProcessState();
    LXJavascriptBridge::setTestSeams({});
}
BENCHMARK(BM_RecordingPathPerFix)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(kIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
