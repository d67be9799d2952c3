#pragma once
// The screens and tools as their owners meet them, without the map screen or
// the application delegate: the analytics session, a key window over the
// main stack (FakeAppServices, whose root the test may give) and the
// services' map screen (FakeMapScreen), besides what every layer of the app
// gets (AppTestBase). Main thread only.

#include <memory>
#include <string>
#include <utility>

#include "core/settings/LXProjectSettings.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/device/DeviceProfile.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/AppTestBase.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeMapScreen.h"

class ScreenTest : public AppTestBase {
protected:
    void SetUp() override {
        AppTestBase::SetUp();
        AnalyticsClient::sharedClient().startSession(LXProjectSettings::analyticsKey());
        m_mapScreen = FakeMapScreen::install();
        restartApp();
    }

    // The app's window and main stack made afresh, as after a new launch or on another device.
    virtual void restartApp() { installApp(nullptr); }
    // The main stack again, with `root` at its root (the screen that presents the others).
    void installApp(std::shared_ptr<UIViewController> root) {
        m_app = FakeAppServices::install(std::move(root));
        settle();
    }
    // A bundled device ("iphone", "ipad"…) from now on, in the current edition.
    void useDevice(const std::string& name) {
        std::string error;
        auto device = DeviceProfile::load(name, &error);
        ASSERT_TRUE(device) << error;
        changeDevice([&](DeviceProfile& d) {
            const std::string bundle = d.bundleIdentifier;
            d = *device;
            d.bundleIdentifier = bundle;
        });
        restartApp();
    }
    FakeAppServices& app() { return *m_app; }
    FakeMapScreen& mapScreen() { return *m_mapScreen; }
    UINavigationController& navigation() { return *m_app->navigationController(); }
    UIWindow& window() { return *m_app->window(); }

    // Lets pushes, pops, presentations and dismissals (animated ones too) finish.
    void finishTransitions() {
        loop().advance(1);
        settle();
    }

private:
    std::shared_ptr<FakeMapScreen> m_mapScreen;
    std::shared_ptr<FakeAppServices> m_app;
};
