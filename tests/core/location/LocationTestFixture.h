#pragma once
// A fresh location service over a fresh simulated location platform, with
// the permission already given (always) unless a test changes it.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/LXAppDelegate.h"
#include "app/LXApplicationMain.h"
#include "app/LXProcess.h"
#include "core/location/LXLocationManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/CLLocation.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/WayfelTest.h"

class LocationTestFixture : public WayfelTest {
protected:
    // A fence of 100 m; kNear is 1 km from it (inside its 5 km monitored
    // circle), kFar is 20 km away (outside both).
    static constexpr CLLocationCoordinate2D kCentre{51.5007, -0.1246};
    static constexpr CLLocationCoordinate2D kInside{51.5010, -0.1246};
    static constexpr CLLocationCoordinate2D kNear{51.5097, -0.1246};
    static constexpr CLLocationCoordinate2D kFar{51.6807, -0.1246};

    void SetUp() override {
        WayfelTest::SetUp();
        LXResetProcessState();
        LocationSimulator::reset();
        simulator().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
        m_start = loop().now();
    }
    void TearDown() override {
        LXResetProcessState();
        LocationSimulator::reset();
        WayfelTest::TearDown();
    }

    static LXLocationManager& manager() { return LXLocationManager::sharedManager(); }
    static LocationSimulator& simulator() { return LocationSimulator::shared(); }

    // Lets the alarm test and everything it hands to the main queue run.
    void settle() {
        manager().drainBackgroundProcessing();
        loop().runUntilIdle();
    }

    // A valid fix `seconds` after the test began.
    CLLocation fixAt(CLLocationCoordinate2D where, double seconds, double horizontalAccuracy = 5) const {
        return CLLocation(where, 0, horizontalAccuracy, -1, -1, -1, m_start + seconds);
    }

    static CLCircularRegion fence(const std::string& identifier = "1433160000", double radius = 100) {
        return CLCircularRegion(kCentre, radius, identifier);
    }

    // The real application delegate, for the map screen and alerts.
    LXAppDelegate& launchApp() {
        // Help has been seen: nothing is presented over the map.
        NSUserDefaults::standardUserDefaults().setBool(true, "Show How To Details");
        EXPECT_EQ(LXApplicationMain(nlohmann::json::object()), 0);
        loop().runUntilIdle();
        loop().advance(1);
        return *LXAppDelegate::shared();
    }

    static long countLog(const std::string& fragment) {
        auto lines = Log::lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        });
    }

    double m_start = 0;
};
