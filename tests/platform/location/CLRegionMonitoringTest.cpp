/*
 * Tests region monitoring in the simulated location platform: whether the rim counts as inside,
 * enter and exit events from batches of fixes, the region limit and the radius clamp, state
 * requests, what survives a relaunch, launching on a crossing, and recovery from an unreadable
 * kept file. Each test drives CLLocationManager objects whose RecordingDelegate writes callbacks
 * down as lines. Fixes are fed through the shared LocationSimulator, and the loop is run until
 * idle before the recorded lines are compared. relaunch() and LocationSimulator::reset() make the
 * simulator start over from what it kept on disk, which is how the persistence tests read state
 * back.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FaultInjectingFileSystem.h"
#include "platform/location/CLCircularRegion.h"
#include "platform/location/CLLocationManager.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "tests/platform/location/LocationTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using Events = std::vector<std::string>;

class CLRegionMonitoringTest : public LocationTest {
protected:
    // Path of the JSON file the simulator keeps its state in; tests write it directly and look for
    // the ".corrupt" copies that are set aside next to it.
    std::filesystem::path keptFile() const { return dataDir() / ".platform" / "location.json"; }
};

// With radius 100, fixes 99.5 m north and south are inside and 100.5 m is outside, so a point on
// or just within the rim counts as contained; north() and region() share one metres-per-degree
// factor, so these are true metres from the centre.
TEST_F(CLRegionMonitoringTest, ContainmentIncludesTheRim) {
    CLCircularRegion fence = region("fence", 100);
    struct Case {
        double metresNorth;
        bool inside;
    };
    for (const Case& c :
         std::vector<Case>{{0, true}, {99.5, true}, {100.5, false}, {-99.5, true}, {5000, false}}) {
        // Streaming the distance names the failing row.
        EXPECT_EQ(fence.containsCoordinate(north(c.metresNorth).coordinate()), c.inside) << c.metresNorth;
    }
}

// Each case is delivered as a single batch, and every crossing inside that batch is reported in
// order, not just the net change: 500, 50, 60, 500, 600 gives one enter (at 50) and one exit (at
// 500).
TEST_F(CLRegionMonitoringTest, FixesCrossingTheRimReportEnterAndExitOnce) {
    struct Case {
        std::vector<double> metres;  // one batch
        Events expected;
        CLRegionState finalState;
    };
    const std::vector<Case> cases = {
        // The first fix inside a new region counts as entering it.
        {{50}, {"enter r"}, CLRegionState::Inside},
        // The first fix outside only learns the state.
        {{500}, {}, CLRegionState::Outside},
        {{500, 50, 60, 500, 600}, {"enter r", "exit r"}, CLRegionState::Outside},
        {{50, 150, 40, 160}, {"enter r", "exit r", "enter r", "exit r"}, CLRegionState::Outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metres.size());
        // Each case starts from a reset shared simulator and is authorised again, so the next
        // case's region "r" is checked from a fresh start.
        LocationSimulator::reset();
        authorise();
        RecordingDelegate registering, other;
        CLLocationManager a, b;
        a.setDelegate(&registering);
        b.setDelegate(&other);
        // `b` gets "locations" lines as well, which are filtered out below before comparing.
        b.startUpdatingLocation();  // regions don't depend on updates either way
        a.startMonitoringForRegion(region("r", 100));
        loop().runUntilIdle();
        // The start line carries the identifier and the radius as monitored.
        EXPECT_EQ(registering.take(), (Events{"start r 100"}));

        std::vector<CLLocation> batch;
        for (double metres : c.metres) {
            batch.push_back(north(metres));
        }
        simulator().deliverLocations(batch);
        loop().runUntilIdle();
        EXPECT_EQ(registering.take(), c.expected);
        Events heard;
        for (const std::string& event : other.take()) {
            // rfind with position 0 is a prefix test: keep every line that does not begin with
            // "locations".
            if (event.rfind("locations", 0) != 0) {
                heard.push_back(event);
            }
        }
        EXPECT_EQ(heard, c.expected);
        // The kept state is that of the last fix in the batch.
        EXPECT_EQ(simulator().stateForRegion("r"), c.finalState);
    }
}

// With 20 regions already monitored, a new identifier is refused. Re-registering r0 with 2e5 m
// succeeds and is clamped to the maximum, reported as 100000.
TEST_F(CLRegionMonitoringTest, TwentyRegionsAtMostAndRadiusClampedToTheMaximum) {
    RecordingDelegate delegate;
    CLLocationManager manager;
    manager.setDelegate(&delegate);
    for (int i = 0; i < LocationSimulator::kMaximumMonitoredRegions; ++i) {
        // Centres are i * 1000 m apart so the twenty regions are distinct.
        manager.startMonitoringForRegion(region(fmt::format("r{}", i), 100, i * 1000));
    }
    manager.startMonitoringForRegion(region("r20", 100));
    // Registering a known identifier again replaces it, even when full.
    manager.startMonitoringForRegion(region("r0", 2e5));
    loop().runUntilIdle();
    Events events = delegate.take();
    // 22 lines = 20 starts, the refusal of r20, and the start of the replaced r0.
    ASSERT_EQ(events.size(), 22u);
    EXPECT_EQ(events[19], "start r19 100");
    // Every refusal in this test reports code 5.
    EXPECT_EQ(events[20], "fail r20 5");
    EXPECT_EQ(events[21], "start r0 100000");
    std::vector<CLCircularRegion> regions = manager.monitoredRegions();
    ASSERT_EQ(regions.size(), 20u);
    // regions[0] is still r0: the replacement keeps its place in the list and holds the clamped
    // radius.
    EXPECT_EQ(regions[0].radius(), LocationSimulator::kDefaultMaximumRegionMonitoringDistance);

    // Stopping matches by identifier (the radius 1 differs from the registered 100), freeing one
    // of the 20 slots.
    manager.stopMonitoringForRegion(region("r5", 1));
    // A negative maximum refuses r21 even though a slot is free; "bad" is refused for its latitude
    // of 95.
    simulator().setMaximumRegionMonitoringDistance(-1);
    manager.startMonitoringForRegion(region("r21", 100));
    manager.startMonitoringForRegion(CLCircularRegion({95, 0}, 100, "bad"));
    simulator().setMaximumRegionMonitoringDistance(500);
    // With the maximum back at 500, a negative radius is refused, while r22's 1000 m is clamped
    // and started as 500.
    manager.startMonitoringForRegion(CLCircularRegion({0, 0}, -1, "negative"));
    manager.startMonitoringForRegion(region("r22", 1000));
    loop().runUntilIdle();
    EXPECT_EQ(delegate.take(), (Events{"fail r21 5", "fail bad 5", "fail negative 5", "start r22 500"}));
    // 20 = 20 − r5 + r22.
    EXPECT_EQ(manager.monitoredRegions().size(), 20u);
}

// Requests and fixes are all issued before the single runUntilIdle, yet each answer reflects the
// position when its request was made: before any fix the state is 0. At 300 m the fix is outside
// the 200 m monitored circle (2) but inside the 400 m "elsewhere" circle (1). The fix at 100 m
// enters "near", so the later request gives 1.
TEST_F(CLRegionMonitoringTest, StateRequestsAnswerFromTheCurrentPosition) {
    authorise();
    RecordingDelegate delegate;
    CLLocationManager manager;
    manager.setDelegate(&delegate);
    // Monitored with the clamped radius: the answer uses the monitored circle.
    simulator().setMaximumRegionMonitoringDistance(200);
    manager.startMonitoringForRegion(region("near", 1000));
    loop().runUntilIdle();
    delegate.take();

    manager.requestStateForRegion(region("near", 1000));
    // The first fix outside only learns the state, so no exit line appears for it.
    simulator().deliverLocation(north(300));
    manager.requestStateForRegion(region("near", 1000));
    manager.requestStateForRegion(region("elsewhere", 400));  // not monitored: answered all the same
    simulator().deliverLocation(north(100));
    manager.requestStateForRegion(region("near", 1000));
    loop().runUntilIdle();
    EXPECT_EQ(delegate.take(),
              (Events{"state near 0", "state near 2", "state elsewhere 1", "enter near", "state near 1"}));
}

// In the inner scope the manager registers "home" at the base point and "work" 5000 m north, then
// a fix 10 m north leaves home Inside and work Outside; all of it, with authorisation and the
// significant-change flag, must be read back after relaunch.
TEST_F(CLRegionMonitoringTest, RegionsStatusAndSignificantChangesSurviveRelaunch) {
    authorise(CLAuthorizationStatus::AuthorizedWhenInUse);
    {
        CLLocationManager manager;
        manager.startMonitoringForRegion(region("home", 100));
        manager.startMonitoringForRegion(region("work", 150, 5000));
        manager.startMonitoringSignificantLocationChanges();
        simulator().deliverLocation(north(10));
    }
    relaunch();

    RecordingDelegate delegate;
    CLLocationManager manager;
    manager.setDelegate(&delegate);
    EXPECT_EQ(CLLocationManager::authorizationStatus(), CLAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_TRUE(manager.isMonitoringSignificantLocationChanges());
    std::vector<CLCircularRegion> regions = manager.monitoredRegions();
    ASSERT_EQ(regions.size(), 2u);
    // Regions come back in registration order, so "work" is second.
    EXPECT_EQ(regions[1].identifier(), "work");
    EXPECT_EQ(regions[1].radius(), 150);
    EXPECT_EQ(regions[1].center(), region("work", 150, 5000).center());
    EXPECT_EQ(simulator().stateForRegion("home"), CLRegionState::Inside);
    EXPECT_EQ(simulator().stateForRegion("work"), CLRegionState::Outside);

    // Crossings are measured against the kept state, so leaving is an exit;
    // and the significant change comes although this manager never asked.
    simulator().deliverLocation(north(1000));
    loop().runUntilIdle();
    // Work stays Outside at 1000 m, so only home reports.
    EXPECT_EQ(delegate.take(), (Events{"locations 1", "exit home"}));
}

// Before any crossing nothing is pending. The fix 20 m north is the fence's first known state and
// counts as entering it, which, with no manager alive, leaves a launch event pending. After
// relaunch, the enter is handed to the first manager only.
TEST_F(CLRegionMonitoringTest, ACrossingWhileTheAppIsNotRunningLaunchesItAndWaitsForItsManager) {
    authorise();
    {
        CLLocationManager manager;
        manager.startMonitoringForRegion(region("fence", 100));
        // Lets the registration be processed while this manager still exists.
        loop().runUntilIdle();
    }
    EXPECT_FALSE(simulator().takePendingLaunchEvent());
    simulator().deliverLocation(north(20));
    EXPECT_TRUE(simulator().takePendingLaunchEvent());
    EXPECT_FALSE(simulator().takePendingLaunchEvent()) << "taking it clears it";

    relaunch();
    RecordingDelegate delegate;
    CLLocationManager manager;
    manager.setDelegate(&delegate);
    loop().runUntilIdle();
    EXPECT_EQ(delegate.take(), (Events{"enter fence"}));
    CLLocationManager later;
    later.setDelegate(&delegate);
    loop().runUntilIdle();
    EXPECT_TRUE(delegate.events.empty()) << "handed over once";
}

// Cases: not JSON, an array instead of an object, status 9, a string where a boolean is read, a
// region with no radius, and a latitude of 91. Each must be logged, moved to ".corrupt", and leave
// the defaults (NotDetermined, no regions).
TEST_F(CLRegionMonitoringTest, AKeptFileThatCantBeReadIsLoggedAndSetAside) {
    const std::vector<std::string> contents = {
        "not json",
        "[]",
        R"({"authorizationStatus": 9, "significantLocationChanges": false, "regions": []})",
        R"({"authorizationStatus": 3, "significantLocationChanges": "yes", "regions": []})",
        R"({"authorizationStatus": 3, "significantLocationChanges": true,
            "regions": [{"identifier": "a", "latitude": 51.5, "longitude": 0, "state": 1}]})",
        R"({"authorizationStatus": 3, "significantLocationChanges": true,
            "regions": [{"identifier": "a", "latitude": 91, "longitude": 0, "radius": 5, "state": 1}]})",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        // Each is kept under a name of its own; only the latest is looked at here.
        std::filesystem::remove(keptFile().string() + ".corrupt");
        std::filesystem::create_directories(keptFile().parent_path());
        // Written in place of the kept file before reset() makes the simulator read it.
        std::ofstream(keptFile()) << content;
        Log::clear();
        LocationSimulator::reset();
        EXPECT_EQ(simulator().authorizationStatus(), CLAuthorizationStatus::NotDetermined);
        EXPECT_TRUE(simulator().monitoredRegions().empty());
        EXPECT_TRUE(Log::contains("ignoring the kept location state"));
        EXPECT_EQ(readBytes(keptFile().string() + ".corrupt"), content) << "the unreadable file is kept aside, not lost";
        EXPECT_FALSE(std::filesystem::exists(keptFile()));
    }
    // And a good one reads back what was written.
    authorise();
    LocationSimulator::reset();
    EXPECT_EQ(simulator().authorizationStatus(), CLAuthorizationStatus::AuthorizedAlways);
}

// Two failures in turn: the first read of the kept file fails with EIO, then the path is a
// directory. Each is logged and moved aside, and the defaults apply.
TEST_F(CLRegionMonitoringTest, AKeptPathThatCantBeReadAtAllStartsWithTheDefaults) {
    authorise();
    // A read error, then a folder where the file should be.
    FaultInjectingFileSystem files;
    ScopedFileSystem installed(files);
    files.failNth(FileOperation::Read, 1, EIO, keptFile());
    Log::clear();
    LocationSimulator::reset();
    EXPECT_EQ(simulator().authorizationStatus(), CLAuthorizationStatus::NotDetermined);
    EXPECT_TRUE(Log::contains("Input/output error"));
    EXPECT_TRUE(std::filesystem::exists(keptFile().string() + ".corrupt"));

    std::filesystem::create_directory(keptFile());
    Log::clear();
    LocationSimulator::reset();
    EXPECT_EQ(simulator().authorizationStatus(), CLAuthorizationStatus::NotDetermined);
    EXPECT_TRUE(Log::contains("not a regular file"));
    // The name is ".corrupt-2" because the read failure above already left ".corrupt".
    EXPECT_TRUE(std::filesystem::is_directory(keptFile().string() + ".corrupt-2"));

    // The platform carries on and keeps what it is told from now on.
    authorise(CLAuthorizationStatus::Denied);
    LocationSimulator::reset();
    EXPECT_EQ(simulator().authorizationStatus(), CLAuthorizationStatus::Denied);
}

}  // namespace
