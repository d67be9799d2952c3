// What the app shows over the map as it starts and when asked for help:
// help on a fresh install, what's new after an update, neither once seen,
// and help for the more-tools screen and a shake.

#include <string>

#include "core/ui/LXBarButtonItem.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindow.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/PresentedSheets.h"
#include "tests/support/Touches.h"
#include "tools/LXHelpViewController.h"
#include "tools/LXMoreToolsViewController.h"
#include "tools/LXToolButton.h"
#include "tools/LXWhatsNewViewController.h"

namespace {

constexpr const char* kSiblingBundle = "com.Tamsworth.Corvane";

class HelpAtLaunchTest : public MapScreenTest {
protected:
    UINavigationController& navigation() { return *LXAppDelegate::shared()->navigationController(); }
    UIWindow& window() { return *LXAppDelegate::shared()->window(); }

    // The root of the sheet over the map when it is a T, else null.
    template <class T>
    T* presented() {
        return presentedSheetRoot<T>(navigation());
    }
    UINavigationController* sheet() { return presentedSheet(navigation()); }
    // Lets animated presentations, dismissals and pushes end.
    void finishTransitions() {
        loop().advance(1);
        settle();
    }
    // A finger taps the middle of `view`, as on the glass.
    void tapView(UIView& view) {
        ASSERT_TRUE(tapMiddle(view, window()));
        settle();
    }
};

}  // namespace

TEST_F(HelpAtLaunchTest, AFreshInstallShowsHelpAsASheetAndAnUpdateShowsWhatsNew) {
    struct Case {
        const char* bundle;
        bool helpSeen;
        const char* lastSeen;  // null: nothing stored
        const char* shown;     // the sheet's root, or "" for nothing
    };
    const Case cases[] = {
        {"", false, nullptr, "LXHelpViewController"},
        {"", true, "4.0", "LXWhatsNewViewController"},
        {"", true, nullptr, "LXWhatsNewViewController"},
        {"", true, "4.1.0.1", ""},
        // The sibling edition never shows what's new.
        {kSiblingBundle, true, "4.0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bundle << " " << c.helpSeen << " " << (c.lastSeen ? c.lastSeen : "-"));
        endProcess();
        const std::string edition = *c.bundle ? c.bundle : DeviceProfile::current().bundleIdentifier;
        useDevice("ipad", edition);
        NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
        defaults.setBool(c.helpSeen, LXHelpViewController::kShowHowToDetailsKey);
        defaults.removeObjectForKey(LXWhatsNewViewController::kLastVersionKey);
        if (c.lastSeen) {
            defaults.setString(c.lastSeen, LXWhatsNewViewController::kLastVersionKey);
        }
        launch();
        finishTransitions();
        UIViewController* presentedRoot = sheet() ? sheet()->viewControllers().front().get() : nullptr;
        EXPECT_EQ(presentedRoot ? presentedRoot->className() : "", c.shown);
        if (presentedRoot) {
            EXPECT_EQ(sheet()->modalPresentationStyle(), UIModalPresentationStyle::FormSheet);
            EXPECT_EQ(sheet()->preferredContentSize(), (CGSize{320, 540}));
            EXPECT_EQ(sheet()->view()->bounds().size, (CGSize{320, 540}));
        }
        if (auto* help = presented<LXHelpViewController>()) {
            EXPECT_TRUE(help->isFirstLaunch());
        }
    }
}

// Closing help or what's new is written to disk: the next launch shows neither.
TEST_F(HelpAtLaunchTest, WhatWasClosedIsNotShownAgainAtTheNextLaunch) {
    for (bool helpSeen : {false, true}) {
        SCOPED_TRACE(helpSeen);
        endProcess();
        NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
        defaults.setBool(helpSeen, LXHelpViewController::kShowHowToDetailsKey);
        defaults.setString("4.0", LXWhatsNewViewController::kLastVersionKey);
        launch();
        finishTransitions();
        if (auto* help = presented<LXHelpViewController>()) {
            help->close();
        } else if (auto* news = presented<LXWhatsNewViewController>()) {
            news->close();
        } else {
            FAIL() << "nothing shown at launch";
        }
        finishTransitions();
        EXPECT_EQ(navigation().presentedViewController(), nullptr);

        relaunch();
        launch();
        finishTransitions();
        EXPECT_EQ(navigation().presentedViewController(), nullptr);
    }
}

// The main edition's more item opens the tools in a 320 x 480 sheet, whose
// help tile brings help once the sheet has gone.
TEST_F(HelpAtLaunchTest, TheMoreItemsHelpTileReplacesTheToolsSheetWithHelp) {
    launch();
    tapView(*screen().helpItem()->customButton());
    finishTransitions();
    auto* tools = presented<LXMoreToolsViewController>();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(sheet()->preferredContentSize(), (CGSize{320, 480}));
    tapView(*LXToolButton::buttonInBox(*tools->buttons()[2]));
    // Still leaving: help waits for the sheet to go.
    EXPECT_NE(presented<LXMoreToolsViewController>(), nullptr);
    EXPECT_EQ(presented<LXHelpViewController>(), nullptr);
    finishTransitions();
    LXHelpViewController* help = presented<LXHelpViewController>();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isFirstLaunch());
}

// Help's shake switch is what a shake asks: switched on there, a shake opens help.
TEST_F(HelpAtLaunchTest, HelpsShakeSwitchLetsAShakeOpenHelp) {
    NSUserDefaults::standardUserDefaults().setBool(true, LXHelpViewController::kShakeDisabledKey);
    launch();
    UIApplication::sharedApplication().simulateShake();
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    LXAppDelegate::shared()->showHelp();
    finishTransitions();
    LXHelpViewController* help = presented<LXHelpViewController>();
    ASSERT_NE(help, nullptr);
    tapView(*help->shakeToggle());
    help->close();
    finishTransitions();
    UIApplication::sharedApplication().simulateShake();
    finishTransitions();
    EXPECT_NE(presented<LXHelpViewController>(), nullptr);
}
