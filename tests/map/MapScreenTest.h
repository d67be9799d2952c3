#pragma once
// The map screen as a user meets it: the app launched through its real
// start-up on the current device, with a scripted hosted page that the test
// answers (street-level checks) and the platform geocoder's shipped places.
// Main thread only.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/LXAppDelegate.h"
#include "app/LXApplicationMain.h"
#include "app/LXProcess.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/AppTestBase.h"

class MapScreenTest : public AppTestBase {
protected:
    // The app's process: its screens go with the services.
    void endProcess() override { LXResetProcessState(); }

    // Launches on the current device; `bundleIdentifier` chooses the edition.
    LXMapViewController& launch() {
        EXPECT_EQ(LXApplicationMain(nlohmann::json::object(), false), 0);
        loop().runUntilIdle();
        return screen();
    }
    LXMapViewController& screen() { return *LXAppDelegate::shared()->viewController(); }
    // A bundled device ("iphone", "iphone-plus", "ipad"…) for the next launch; `bundle` chooses the edition.
    void useDevice(const std::string& name, const std::string& bundle = {}) {
        std::string error;
        auto device = DeviceProfile::load(name, &error);
        ASSERT_TRUE(device) << error;
        changeDevice([&](DeviceProfile& d) {
            std::filesystem::path data = d.dataDir;
            d = *device;
            d.dataDir = data;
            if (!bundle.empty()) {
                d.bundleIdentifier = bundle;
            }
        });
    }
    // Launches afresh on `device` (`bundle`: the edition), turned on its side when `landscape`.
    void launchOn(const std::string& device, bool landscape, const std::string& bundle = {}) {
        relaunch();
        useDevice(device, bundle);
        launch();
        if (landscape) {
            ASSERT_TRUE(
                LXAppDelegate::shared()->window()->rotate(UIInterfaceOrientation::LandscapeLeft, false));
        }
    }
    LXMapView& map() { return *screen().mapView(); }
    // The scripts of street-level checks sent to the page so far.
    std::vector<std::string> streetViewScripts() {
        std::vector<std::string> found;
        for (const auto& script : page().scripts) {
            if (script.rfind("checkForStreetViewAvailability", 0) == 0) {
                found.push_back(script);
            }
        }
        return found;
    }
    // The block code of a request script: its last quoted argument.
    static std::string blockCodeOf(const std::string& script) {
        size_t end = script.rfind('\'');
        size_t start = script.rfind('\'', end - 1);
        return script.substr(start + 1, end - start - 1);
    }
    // The page answers the `index`th street-level check ("SUCCESS" with a panorama, or "ERROR" with a code).
    void answerStreetView(size_t index, const std::string& status, const std::string& payload) {
        auto scripts = streetViewScripts();
        ASSERT_LT(index, scripts.size());
        answer(blockCodeOf(scripts[index]), status, payload);
    }
};
