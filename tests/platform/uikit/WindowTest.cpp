/*
 * Checks the simulated screen and windows. The main screen's size, scale and status bar follow the
 * device profile and the interface orientation. A window installs and sizes its root controller's
 * view, only one window is key at a time, and rotation is accepted or refused according to the
 * device and the controller. WindowTest adds usePad and usePlus, which change the profile through
 * changeDevice, after which the screen starts upright again. UIWindow::rotate is expected to turn
 * the screen, the window and the root view together and to update the root's size classes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

class WindowTest : public WayfelTest {
public:
    // A 768x1024 tablet; the scale is left as the profile already has it.
    void usePad() {
        changeDevice([](DeviceProfile& d) {
            d.idiom = DeviceIdiom::Pad;
            d.screenWidth = 768;
            d.screenHeight = 1024;
        });
    }
    // A 414x736 phone at scale 3.
    void usePlus() {
        changeDevice([](DeviceProfile& d) {
            d.screenWidth = 414;
            d.screenHeight = 736;
            d.scale = 3;
        });
    }
};

TEST_F(WindowTest, ScreenComesFromTheDeviceAndStartsUprightForEachDevice) {
    UIScreen& screen = UIScreen::mainScreen();
    // The default profile is a 375x667 phone at scale 2 held upright.
    EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(screen.scale(), 2);
    EXPECT_EQ(screen.nativeScale(), 2);
    EXPECT_EQ(screen.statusBarHeight(), 20);
    EXPECT_EQ(screen.applicationFrame(), CGRectMake(0, 20, 375, 647)) << "what the status bar leaves";

    screen.setInterfaceOrientation(UIInterfaceOrientation::LandscapeRight);
    EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(screen.statusBarHeight(), 0) << "iOS 8 hides the status bar on a phone held sideways";
    EXPECT_EQ(screen.applicationFrame(), screen.bounds());

    usePlus();
    // Changing the device puts the screen back upright, so the landscape turn above does not carry
    // over.
    EXPECT_EQ(UIScreen::mainScreen().interfaceOrientation(), UIInterfaceOrientation::Portrait);
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 414, 736));
    // nativeScale differs from the scale of 3 that usePlus sets.
    EXPECT_NEAR(UIScreen::mainScreen().nativeScale(), 2.6087, 1e-4);

    usePad();
    UIScreen::mainScreen().setInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 1024, 768));
    // Unlike the phone, the tablet keeps its 20 high status bar in landscape.
    EXPECT_EQ(UIScreen::mainScreen().statusBarHeight(), 20);
}

TEST_F(WindowTest, RootViewIsInstalledWhenShownAndFillsTheWindowThroughResizes) {
    // A window created without a frame takes the screen bounds, so the root view below fills
    // 375x667.
    auto window = std::make_shared<UIWindow>();
    auto root = std::make_shared<UIViewController>();
    EXPECT_TRUE(window->isHidden());
    window->setRootViewController(root);
    EXPECT_FALSE(root->isViewLoaded()) << "a hidden window leaves its root unloaded";

    // Loading and installing the root view waits until the window is shown.
    window->makeKeyAndVisible();
    ASSERT_TRUE(root->isViewLoaded());
    EXPECT_EQ(root->viewIfLoaded()->superview(), window.get());
    EXPECT_EQ(root->viewIfLoaded()->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(root->window(), window.get());

    // The root view follows later changes to the window's frame.
    window->setFrame(CGRectMake(0, 0, 300, 500));
    EXPECT_EQ(root->viewIfLoaded()->frame(), CGRectMake(0, 0, 300, 500));

    auto replacement = std::make_shared<UIViewController>();
    // Replacing the root takes the old view out of the window and gives the new one the current
    // 300x500 frame at once.
    window->setRootViewController(replacement);
    EXPECT_EQ(root->viewIfLoaded()->superview(), nullptr);
    EXPECT_EQ(replacement->viewIfLoaded()->frame(), CGRectMake(0, 0, 300, 500));
}

TEST_F(WindowTest, OneKeyWindowAtATime) {
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
    {
        auto first = std::make_shared<UIWindow>();
        auto second = std::make_shared<UIWindow>();
        first->makeKeyAndVisible();
        EXPECT_EQ(UIWindow::keyWindow(), first.get());
        // Making a second window key takes key status away from the first.
        second->makeKeyAndVisible();
        EXPECT_TRUE(second->isKeyWindow());
        EXPECT_FALSE(first->isKeyWindow());
        // windows() lists every live window, whether key or not.
        EXPECT_EQ(UIWindow::windows().size(), 2u);
    }
    // Leaving the block destroys both windows, and the registry must drop them rather than keep
    // pointers to freed windows.
    EXPECT_EQ(UIWindow::keyWindow(), nullptr) << "a destroyed key window must not linger";
    EXPECT_TRUE(UIWindow::windows().empty());
}

TEST_F(WindowTest, RotationTurnsScreenAndWindowWhenTheCoveringControllerAllows) {
    struct Case {
        const char* name;
        std::function<void(WindowTest&)> device;
        UIInterfaceOrientation to;
        bool accepted;
        CGSize windowSize;
        UIUserInterfaceSizeClass horizontal;
        UIUserInterfaceSizeClass vertical;
        double statusBar;
    };
    using S = UIUserInterfaceSizeClass;
    // Cases run in order on one fixture; each sets its device, then resetMainScreen gives it a
    // fresh upright screen. A refused turn changes nothing: the phone refuses upside down, so it
    // stays 375x667 with compact width, regular height and the 20 high bar.
    const std::vector<Case> cases = {
        {"phone sideways",
         [](WindowTest&) {},
         UIInterfaceOrientation::LandscapeLeft,
         true,
         {667, 375},
         S::Compact,
         S::Compact,
         0},
        {"phone upside down is not supported",
         [](WindowTest&) {},
         UIInterfaceOrientation::PortraitUpsideDown,
         false,
         {375, 667},
         S::Compact,
         S::Regular,
         20},
        {"plus sideways is regular wide",
         [](WindowTest& t) { t.usePlus(); },
         UIInterfaceOrientation::LandscapeRight,
         true,
         {736, 414},
         S::Regular,
         S::Compact,
         0},
        {"pad sideways",
         [](WindowTest& t) { t.usePad(); },
         UIInterfaceOrientation::LandscapeLeft,
         true,
         {1024, 768},
         S::Regular,
         S::Regular,
         20},
        {"pad upside down",
         [](WindowTest& t) { t.usePad(); },
         UIInterfaceOrientation::PortraitUpsideDown,
         true,
         {768, 1024},
         S::Regular,
         S::Regular,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.device(*this);
        UIScreen::resetMainScreen();
        auto window = std::make_shared<UIWindow>();
        window->setRootViewController(std::make_shared<UIViewController>());
        window->makeKeyAndVisible();
        // rotate returns whether the turn happened. The screen, the window and the root view are
        // all checked against the same expected size.
        EXPECT_EQ(window->rotate(c.to, false), c.accepted);
        EXPECT_EQ(window->bounds().size, c.windowSize);
        EXPECT_EQ(UIScreen::mainScreen().bounds().size, c.windowSize);
        EXPECT_EQ(window->rootViewController()->viewIfLoaded()->bounds().size, c.windowSize);
        // Size classes come from the root controller's traits. The plus in landscape is regular
        // wide and compact high, while the smaller phone is compact both ways.
        UITraitCollection traits = window->rootViewController()->traitCollection();
        EXPECT_EQ(traits.horizontalSizeClass, c.horizontal);
        EXPECT_EQ(traits.verticalSizeClass, c.vertical);
        EXPECT_EQ(window->statusBarHeight(), c.statusBar);
    }
}

TEST_F(WindowTest, ControllerThatWillNotAutorotateKeepsTheScreenStill) {
    struct Still : UIViewController {
        // Refusing autorotation makes rotate return false and leaves the screen in portrait.
        bool shouldAutorotate() const override { return false; }
    };
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<Still>());
    window->makeKeyAndVisible();
    EXPECT_FALSE(window->rotate(UIInterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(UIScreen::mainScreen().interfaceOrientation(), UIInterfaceOrientation::Portrait);
}

TEST_F(WindowTest, RootThatPrefersNoStatusBarRemovesIt) {
    struct Bare : UIViewController {
        // A root that hides the status bar removes it from the window and gives a top layout guide
        // of length 0.
        bool prefersStatusBarHidden() const override { return true; }
    };
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<Bare>());
    window->makeKeyAndVisible();
    EXPECT_EQ(window->statusBarHeight(), 0);
    EXPECT_EQ(window->rootViewController()->topLayoutGuide().length, 0);
}

TEST_F(WindowTest, MotionEventReachesTheWindowSubclassThroughTheResponderChain) {
    struct ShakeWindow : UIWindow {
        std::vector<std::string> seen;
        // A window that can become first responder, so a shake sent to it reaches its own
        // motionBegan and motionEnded.
        bool canBecomeFirstResponder() const override { return true; }
        void motionBegan(UIEventSubtype motion, const UIEvent&) override {
            seen.push_back("began " + std::to_string(static_cast<int>(motion)));
        }
        void motionEnded(UIEventSubtype motion, const UIEvent&) override {
            seen.push_back("ended " + std::to_string(static_cast<int>(motion)));
        }
    };
    auto window = std::make_shared<ShakeWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    UIEvent shake;
    shake.subtype = UIEventSubtype::MotionShake;
    window->sendEvent(shake);
    // The shake subtype is written as its integer value. began comes before ended, both from one
    // sendEvent call.
    EXPECT_EQ(window->seen, (std::vector<std::string>{"began 1", "ended 1"}));
}

}  // namespace
