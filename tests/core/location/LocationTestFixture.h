#pragma once
// A fresh location service over a fresh simulated location platform, with
// the permission already given (always) unless a test changes it.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/location/LXLocationManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/CLLocation.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "tests/support/CoreTest.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeMapScreen.h"

class LocationTestFixture : public CoreTest {
protected:
    // A fence of 100 m; kNear is 1 km from it (inside its 5 km monitored
    // circle), kFar is 20 km away (outside both).
    static constexpr CLLocationCoordinate2D kCentre{51.5007, -0.1246};
    static constexpr CLLocationCoordinate2D kInside{51.5010, -0.1246};
    static constexpr CLLocationCoordinate2D kNear{51.5097, -0.1246};
    static constexpr CLLocationCoordinate2D kFar{51.6807, -0.1246};

    void SetUp() override {
        CoreTest::SetUp();
        simulator().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
        m_start = loop().now();
    }
    void TearDown() override {
        m_services.reset();
        m_screen.reset();
        CoreTest::TearDown();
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

    // A launched application with stand-ins for what the service asks of the
    // app (the screen for alerts) and of the map screen (its map); the map is returned.
    std::shared_ptr<MapView> launchApp() {
        UIApplication::sharedApplication().launch(std::make_shared<UIApplicationDelegate>());
        m_services = FakeAppServices::install();
        m_screen = FakeMapScreen::install();
        loop().runUntilIdle();
        loop().advance(1);
        return m_screen->map;
    }

    static long countLog(const std::string& fragment) {
        auto lines = Log::lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        });
    }

    double m_start = 0;
    std::shared_ptr<FakeAppServices> m_services;
    std::shared_ptr<FakeMapScreen> m_screen;
};
