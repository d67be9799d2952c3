// Cost per fix of the launched app's whole path while recording a route:
// the location platform hands the fix to the location service, which moves
// the current-location marker, passes the fix to the route recorder (filter,
// store, the track on the map) and to the alarm test (ten armed alarms along
// the walk), and the main loop runs until all of it, the redraw included, is
// done. One fix at a time, each far and late enough to be stored. The route
// already holds range(0) fixes (stored in one go and drawn once); a
// recording of a hundred thousand fixes must cost the same per fix as one of
// a thousand.
//
// The walk goes north a fix every 11 m. Every hundred fixes it grazes an
// alarm of 1 km: one fix falls 2 cm inside the circle (a stay begins, and
// ends with the fixes after it, too short to fire), and the 180 fixes that
// come within 1 km of the centre's latitude fall inside the fence's box and
// are measured against its circle. So every fix is measured against
// one or two fences, as on a walk past the alarms set along it, and none
// fires (a firing's writes are no part of the cost per fix).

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

// The walk, from its first fix north.
constexpr double kWalkLatitude = 51.5;
constexpr double kWalkLongitude = -0.13;
constexpr double kAlarmRadius = 1000;
// How far the fix level with a fence's centre lies inside its circle: the
// fixes 11 m either side then lie 4 cm outside it.
constexpr double kGrazeDepth = 0.02;

double walkLatitude(int64_t step) {
    return kWalkLatitude + kDegreesPerStep * static_cast<double>(step);
}

// The longitude east of the walk at which a centre level with a fix lies
// kGrazeDepth under the radius from it, by the distance the alarm test uses.
double grazingLongitude(double latitude) {
    const CLLocation onWalk(latitude, kWalkLongitude);
    double inside = kWalkLongitude;
    double outside = kWalkLongitude + 1;
    for (int i = 0; i < 100; ++i) {
        const double middle = (inside + outside) / 2;
        const bool within =
            CLLocation(latitude, middle).distanceFromLocation(onWalk) <= kAlarmRadius - kGrazeDepth;
        (within ? inside : outside) = middle;
    }
    return inside;
}

// Ten alarms along the walk, one every hundred fixes.
bool storeAlarms(NSManagedObjectContext& context) {
    for (int i = 0; i < kAlarms; ++i) {
        auto fence = context.insertNewObject<LXAlarmFence>();
        if (!fence) {
            return false;
        }
        const double latitude = walkLatitude(50 + 100 * i);
        fence->setIdentifier("bench-" + std::to_string(i));
        fence->setSummary("Alarm " + std::to_string(i));
        fence->setMessage("Nearly there");
        fence->setCentreLatitude(latitude);
        fence->setCentreLongitude(grazingLongitude(latitude));
        fence->setRadius(kAlarmRadius);
        fence->setActive(true);
    }
    return LXCoreDataManager::sharedManager().saveContext();
}

// The alarms switched off by firing.
int firedAlarms(NSManagedObjectContext& context) {
    StoreError error;
    int fired = 0;
    for (const auto& fence :
         context.fetch<LXAlarmFence>({}, &error).value_or(std::vector<std::shared_ptr<LXAlarmFence>>{})) {
        fired += fence->active() ? 0 : 1;
    }
    return fired;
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
        fix->setLongitude(kWalkLongitude);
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
            CLLocation({walkLatitude(step), kWalkLongitude}, 20, 5, 8, 0, 1.8,
                       start + kSecondsPerStep * static_cast<double>(step)));
        loop.runUntilIdle();
    }
    const auto& track = LXMapOverlayManager::sharedManager().trackedRoutePolyline();
    const size_t stored = route->locationsCount() - static_cast<size_t>(held);
    state.counters["fixes"] = static_cast<double>(route->locationsCount());
    state.counters["drawn"] = track ? static_cast<double>(track->path().count()) : 0;
    const int fired = firedAlarms(*context);
    state.counters["alarms_fired"] = fired;
    if (stored != static_cast<size_t>(state.iterations())) {
        state.SkipWithError("not every fix was stored");
    } else if (fired != 0) {
        state.SkipWithError("an alarm fired: the walk went deeper into a fence than meant");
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
