// Files written while alarms are added one at a time, as the alarm editor
// adds them: each fence is stored, the alarms are updated (regions armed with
// the location platform, circles drawn) and the change is announced. The
// location platform keeps its monitored regions in a file it replaces whole
// at every change, so what an update asks of it shows as writes. Counted
// through the file facility: writes_per_alarm and fsyncs_per_alarm.
//
// The platform monitors at most 20 regions: past them a fence is refused and
// nothing changes, so nothing is written. The goal is measured below that
// cap, where every alarm is armed: 20 alarms cost at most 1.5 times as much
// per alarm as 10 (adding the twentieth costs no more than adding the
// tenth). 100 alarms are counted too, with the cap reached after the 20th.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/process/LXCoreProcess.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/files/FaultInjectingFileSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/intl/NSDate.h"
#include "platform/location/LocationSimulator.h"
#include "platform/mapview/MapView.h"

namespace {

// What the editor's save does with a new alarm, its screens left out.
bool addAlarm(int index) {
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    if (!context) {
        return false;
    }
    auto fence = context->insertNewObject<LXAlarmFence>();
    fence->setIdentifier(
        LXAlarmFence::uniqueIdentifier(*context, NSDate::now().timeIntervalSinceReferenceDate()));
    fence->setShape("circle");
    fence->setSummary("Stop " + std::to_string(index));
    fence->setCentreLatitude(51.45 + 0.009 * (index / 10));
    fence->setCentreLongitude(-0.20 + 0.0144 * (index % 10));
    fence->setRadius(100);
    fence->setActive(true);
    fence->setSingleUse(false);
    fence->setMessage("Time to get off");
    if (!LXCoreDataManager::sharedManager().saveContext()) {
        return false;
    }
    LXAlarmManager::sharedManager().updateAlarms();
    NSNotificationCenter::defaultCenter().postNotificationName(LXAlarmManager::kAlarmsDidChangeNotification);
    RunLoop::main().runUntilIdle();
    return true;
}

void BM_AddAlarms(benchmark::State& state) {
    const auto alarms = static_cast<int>(state.range(0));
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXResetCoreProcessState();
    LocationSimulator::reset();
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    LXMapOverlayManager::sharedManager().setMapView(map);
    LXAlarmManager::sharedManager().updateAlarms();  // the map screen's first appearance opens the store
    RunLoop::main().runUntilIdle();

    FaultInjectingFileSystem files;
    int writes = 0;
    int fsyncs = 0;
    {
        const ScopedFileSystem counted(files);
        for (auto _ : state) {
            for (int i = 0; i < alarms; ++i) {
                if (!addAlarm(i)) {
                    state.SkipWithError("the alarm was not stored");
                    break;
                }
                RunLoop::main().advance(1);  // a second apart: identifiers of their own
            }
        }
        writes = files.calls(FileOperation::Rename);
        fsyncs = files.calls(FileOperation::Sync) + files.calls(FileOperation::SyncFolder);
    }
    state.counters["alarms"] = alarms;
    state.counters["armed_regions"] =
        static_cast<double>(LocationSimulator::shared().monitoredRegions().size());
    state.counters["writes_per_alarm"] = static_cast<double>(writes) / alarms;
    state.counters["fsyncs_per_alarm"] = static_cast<double>(fsyncs) / alarms;
    state.SetItemsProcessed(alarms);
    LXResetCoreProcessState();
}
BENCHMARK(BM_AddAlarms)->Arg(10)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
