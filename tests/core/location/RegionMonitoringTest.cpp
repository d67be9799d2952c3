// Arming alarm fences, the state queries and manual monitoring they drive,
// and the per-fix alarm test with its dwell rule.

#include <cmath>
#include <limits>

#include "platform/location/CLLocationManager.h"
#include "tests/core/location/LocationTestFixture.h"

namespace {

constexpr const char* kHandOver = "ENTERED FIREABLE REGION";

class RegionMonitoringTest : public LocationTestFixture {
protected:
    std::string monitoredIdentifier() const { return fence().identifier() + "-MONITORED"; }
    LXRegionMonitoringData dwell() const {
        return manager().regionMonitoringData().at(monitoredIdentifier());
    }
};

TEST_F(RegionMonitoringTest, ArmingRegistersTheLargerCircleNamedAfterTheFence) {
    struct Case {
        double maximum;
        double radius;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1e5, 5000},
        {10001, 5000},
        {6000, 3000},
        {200, 100},
        // No usable maximum: the activation radius.
        {0, 5000},
        {-1, 5000},
        {inf, 5000},
        {nan, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        simulator().setMaximumRegionMonitoringDistance(c.maximum);
        CLCircularRegion monitored = manager().createMonitoredRegionForFireableRegion(fence());
        EXPECT_EQ(monitored.identifier(), "1433160000-MONITORED");
        EXPECT_EQ(monitored.radius(), c.radius);
        EXPECT_EQ(monitored.center(), kCentre);
        if (!(c.maximum > 0)) {
            continue;  // a platform without region monitoring refuses the region
        }
        manager().stopMonitoringAllRegions();
        manager().startMontitoringRegion(fence());
        auto regions = simulator().monitoredRegions();
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_EQ(regions[0], monitored);
        EXPECT_EQ(regions[0].radius(), c.radius);
        EXPECT_TRUE(simulator().isMonitoringSignificantLocationChanges());
        // The table keeps the fence's own circle under the monitored identifier.
        auto table = manager().regionMonitoringData();
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table.begin()->first, "1433160000-MONITORED");
        EXPECT_EQ(table.begin()->second.fireableRegion.radius(), 100);
    }
    EXPECT_EQ(countLog("no usable maximum region distance"), 1);
}

TEST_F(RegionMonitoringTest, DisarmingAllRemovesStaleRegionsFromAnEarlierRun) {
    {
        CLLocationManager earlierRun;
        earlierRun.startMonitoringForRegion(CLCircularRegion(kFar, 5000, "1300000000-MONITORED"));
    }
    LocationSimulator::reset();  // the platform keeps its regions across launches
    ASSERT_EQ(simulator().monitoredRegions().size(), 1u);

    manager().startMontitoringRegion(fence());
    EXPECT_EQ(simulator().monitoredRegions().size(), 2u);
    manager().stopMonitoringAllRegions();
    EXPECT_TRUE(simulator().monitoredRegions().empty());
    EXPECT_TRUE(manager().regionMonitoringData().empty());
    EXPECT_FALSE(simulator().isMonitoringSignificantLocationChanges());
}

TEST_F(RegionMonitoringTest, StateQueriesRenewManualMonitoringWhileInsideThenItLapses) {
    // Inside the monitored circle, outside the fence's own one.
    simulator().deliverLocation(fixAt(kNear, 0));
    loop().runUntilIdle();
    manager().startMontitoringRegion(fence());

    loop().advance(9.9);
    EXPECT_FALSE(manager().needsManualRegionMonitoring());
    loop().advance(0.1);  // t = 10: the first query answers inside
    loop().runUntilIdle();
    EXPECT_TRUE(manager().needsManualRegionMonitoring());

    // The next query comes 300 s after that change; the device leaves just after it.
    loop().advance(300.5);
    simulator().deliverLocation(fixAt(kFar, 310.5));
    loop().runUntilIdle();
    // Renewed at t = 310, so it lasts until 910 (not 610).
    loop().advanceTo(m_start + 909.9);
    EXPECT_TRUE(manager().needsManualRegionMonitoring());
    loop().advanceTo(m_start + 910.1);
    EXPECT_FALSE(manager().needsManualRegionMonitoring());
}

TEST_F(RegionMonitoringTest, EveryArmingAsksForTheStateTenSecondsLater) {
    simulator().deliverLocation(fixAt(kNear, 0));
    loop().runUntilIdle();
    manager().startMontitoringRegion(fence());
    // An update 5 s later re-arms the fence: it must not put off the first arming's query.
    loop().advance(5);
    manager().stopMonitoringAllRegions();
    manager().startMontitoringRegion(fence());
    loop().advance(4.9);
    EXPECT_FALSE(manager().needsManualRegionMonitoring());
    loop().advance(0.1);
    loop().runUntilIdle();
    EXPECT_TRUE(manager().needsManualRegionMonitoring());
}

TEST_F(RegionMonitoringTest, AFenceThePlatformRefusesIsStillTestedAgainstLiveFixes) {
    simulator().setMaximumRegionMonitoringDistance(-1);
    manager().startMontitoringRegion(fence());
    loop().runUntilIdle();
    EXPECT_EQ(countLog("Monitoring Error"), 1);
    EXPECT_TRUE(simulator().monitoredRegions().empty());
    ASSERT_EQ(manager().regionMonitoringData().size(), 1u);
    manager().checkRegionsUsingLocations({fixAt(kInside, 0), fixAt(kInside, 6)});
    settle();
    EXPECT_EQ(countLog(kHandOver), 1);
}

TEST_F(RegionMonitoringTest, ALaunchByARegionEventTurnsManualMonitoringOnForTenMinutes) {
    manager().launchedFromGeoFence();
    EXPECT_TRUE(manager().needsManualRegionMonitoring());
    EXPECT_FALSE(manager().shouldDeferLocationUpdatesInBackground());
    loop().advance(599.9);
    EXPECT_TRUE(manager().needsManualRegionMonitoring());
    loop().advance(0.2);
    EXPECT_FALSE(manager().needsManualRegionMonitoring());

    // Each renewal restarts the ten minutes.
    manager().setNeedsManualRegionMonitoring(true);
    loop().advance(400);
    manager().setNeedsManualRegionMonitoring(true);
    loop().advance(400);
    EXPECT_TRUE(manager().needsManualRegionMonitoring());
    loop().advance(200.1);
    EXPECT_FALSE(manager().needsManualRegionMonitoring());
}

TEST_F(RegionMonitoringTest, FixesMustStayInsideForMoreThanFiveSeconds) {
    struct Fix {
        bool inside;
        double at;
        double accuracy = 5;
    };
    struct Case {
        const char* name;
        std::vector<Fix> fixes;
        long handOvers;
        double enteredAt;  // seconds after the start; < 0: not inside
    };
    auto outside = [](double from, int count, double accuracy = 5) {
        std::vector<Fix> fixes;
        for (int i = 0; i < count; ++i) {
            fixes.push_back({false, from + i, accuracy});
        }
        return fixes;
    };
    auto join = [](std::vector<std::vector<Fix>> parts) {
        std::vector<Fix> all;
        for (auto& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    const Case cases[] = {
        {"five seconds is not enough", {{true, 0}, {true, 3}, {true, 5}}, 0, 0},
        {"just over five fires", {{true, 0}, {true, 3}, {true, 5}, {true, 5.5}}, 1, 0},
        {"five outside keep the stay", join({{{true, 0}}, outside(1, 5), {{true, 20}}}), 1, 0},
        {"six outside end it", join({{{true, 0}}, outside(1, 6), {{true, 20}}}), 0, 20},
        {"the new stay fires on its own clock",
         join({{{true, 0}}, outside(1, 6), {{true, 20}, {true, 25.5}}}), 1, 20},
        {"six outside leave nobody inside", join({{{true, 0}}, outside(1, 6)}), 0, -1},
        // Fixes with a negative accuracy are invalid: they neither start, keep nor end a stay.
        {"an invalid fix inside is ignored", {{true, 0, -1}, {true, 6, -1}}, 0, -1},
        {"an invalid fix does not fire", {{true, 0}, {true, 6, -1}}, 0, 0},
        {"invalid fixes outside keep the stay", join({{{true, 0}}, outside(1, 6, -1), {{true, 20}}}), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clear();
        manager().stopMonitoringAllRegions();
        manager().startMontitoringRegion(fence());
        for (const auto& f : c.fixes) {
            manager().checkRegionsUsingLocations({fixAt(f.inside ? kInside : kNear, f.at, f.accuracy)});
            manager().drainBackgroundProcessing();
        }
        // Read the dwell before the hand-over reaches the alarm manager, which re-arms everything.
        auto data = dwell();
        if (c.enteredAt < 0) {
            EXPECT_EQ(data.enteredTime, 0);
        } else {
            EXPECT_DOUBLE_EQ(data.enteredTime, fixAt(kInside, c.enteredAt).timeIntervalSinceReferenceDate());
        }
        settle();
        EXPECT_EQ(countLog(kHandOver), c.handOvers);
    }
}

TEST_F(RegionMonitoringTest, AFenceIsHandedOverOncePerStay) {
    manager().startMontitoringRegion(fence());
    // Several qualifying fixes in one batch, then more in the next one: still the same stay.
    manager().checkRegionsUsingLocations(
        {fixAt(kInside, 0), fixAt(kInside, 6), fixAt(kInside, 7), fixAt(kInside, 8)});
    manager().drainBackgroundProcessing();
    manager().checkRegionsUsingLocations({fixAt(kInside, 9), fixAt(kInside, 10)});
    manager().drainBackgroundProcessing();
    EXPECT_TRUE(dwell().handedOver);
    settle();
    EXPECT_EQ(countLog(kHandOver), 1);

    // Leaving (six fixes outside) and coming back is a new stay, handed over again.
    Log::clear();
    manager().stopMonitoringAllRegions();
    manager().startMontitoringRegion(fence());
    std::vector<CLLocation> batch = {fixAt(kInside, 20), fixAt(kInside, 26)};
    for (int i = 0; i < 6; ++i) {
        batch.push_back(fixAt(kNear, 27 + i));
    }
    batch.push_back(fixAt(kInside, 40));
    batch.push_back(fixAt(kInside, 46));
    manager().checkRegionsUsingLocations(batch);
    settle();
    EXPECT_EQ(countLog(kHandOver), 2);
}

TEST_F(RegionMonitoringTest, ASmallTestSkipsTheHopAndALargeOneTakesItWithTheSameOutcome) {
    manager().startMontitoringRegion(fence());
    // A small test runs on the queue without waking its thread: its dwell is there as the
    // call returns, while the fence reaches the alarm manager only through the main queue.
    manager().checkRegionsUsingLocations({fixAt(kInside, 0), fixAt(kInside, 6)});
    EXPECT_TRUE(dwell().handedOver);
    EXPECT_EQ(countLog(kHandOver), 0);
    EXPECT_EQ(countLog("] INSIDE FIREABLE REGION: 1433160000 (51.500700, -0.124600) radius 100 m"), 2);
    settle();
    EXPECT_EQ(countLog(kHandOver), 1);

    // A batch too large for that goes to the queue's thread and decides alike.
    Log::clear();
    manager().stopMonitoringAllRegions();
    manager().startMontitoringRegion(fence());
    std::vector<CLLocation> batch;
    for (size_t i = 0; i <= LXLocationManager::kAlarmTestsWithoutHop; ++i) {
        batch.push_back(fixAt(i < 7 ? kInside : kNear, static_cast<double>(i)));
    }
    manager().checkRegionsUsingLocations(batch);
    manager().drainBackgroundProcessing();
    EXPECT_EQ(dwell().enteredTime, 0);
    EXPECT_EQ(dwell().numberOfConsecutiveFailLocations, static_cast<int64_t>(batch.size()) - 7);
    settle();
    EXPECT_EQ(countLog(kHandOver), 1);
}

TEST_F(RegionMonitoringTest, EachFenceKeepsItsOwnDwell) {
    manager().startMontitoringRegion(fence("A"));
    manager().startMontitoringRegion(CLCircularRegion(kNear, 100, "B"));
    manager().checkRegionsUsingLocations({fixAt(kInside, 0), fixAt(kNear, 3), fixAt(kInside, 4)});
    manager().drainBackgroundProcessing();
    auto table = manager().regionMonitoringData();
    EXPECT_DOUBLE_EQ(table.at("A-MONITORED").enteredTime, fixAt(kInside, 0).timeIntervalSinceReferenceDate());
    EXPECT_EQ(table.at("A-MONITORED").numberOfConsecutiveFailLocations, 0);
    EXPECT_DOUBLE_EQ(table.at("B-MONITORED").enteredTime, fixAt(kNear, 3).timeIntervalSinceReferenceDate());
    EXPECT_EQ(table.at("B-MONITORED").numberOfConsecutiveFailLocations, 1);
}

TEST_F(RegionMonitoringTest, NoArmedFenceMeansNoAlarmTest) {
    manager().checkRegionsUsingLocations({fixAt(kInside, 0), fixAt(kInside, 10)});
    settle();
    EXPECT_EQ(countLog("INSIDE FIREABLE REGION"), 0);
    EXPECT_EQ(countLog(kHandOver), 0);
}

TEST_F(RegionMonitoringTest, DeliveredFixesReachTheAlarmTestAndARegionEntryStartsUpdates) {
    manager().startMontitoringRegion(fence());
    EXPECT_FALSE(manager().isMonitoring());
    // Walking into the monitored circle: the platform reports the entry, updates start.
    simulator().deliverLocation(fixAt(kNear, 0));
    loop().runUntilIdle();
    EXPECT_TRUE(manager().isMonitoring());
    simulator().deliverLocations({fixAt(kInside, 1), fixAt(kInside, 7)});
    settle();
    EXPECT_EQ(countLog(kHandOver), 1);
}

TEST_F(RegionMonitoringTest, AnInsideAnswerStartsUpdatesWhenNoEntryWillCome) {
    // Already inside the monitored circle when the fence is armed: the platform reports no entry.
    simulator().deliverLocation(fixAt(kNear, 0));
    loop().runUntilIdle();
    manager().startMontitoringRegion(fence());
    loop().runUntilIdle();
    EXPECT_FALSE(manager().isMonitoring());

    loop().advance(10);  // the state query answers inside
    loop().runUntilIdle();
    EXPECT_TRUE(manager().isMonitoring());
    simulator().deliverLocations({fixAt(kInside, 11), fixAt(kInside, 17)});
    settle();
    EXPECT_EQ(countLog(kHandOver), 1);
}

}  // namespace
