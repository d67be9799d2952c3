#include <functional>
#include <memory>
#include <string>

#include "core/companion/Ratewick.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIWindow.h"
#include "tests/tools/HelpScreensTestSupport.h"
#include "tools/LXHelpViewController.h"
#include "tools/LXWhatsNewViewController.h"

namespace {

constexpr const char* kSiblingBundle = "com.Tamsworth.Corvane";

class HelpScreenTest : public HelpScreensTest {
protected:
    static UIButton& buttonIn(const LXGridTile& tile) {
        return *dynamic_cast<UIButton*>(tile.subviews().front().get());
    }
};

TEST_F(HelpScreenTest, FirstRunAndLaterHelpMatchTheirGoldens) {
    struct Case {
        const char* device;
        bool firstLaunch;
        const char* golden;
    };
    const Case cases[] = {
        {"iphone", true, "help-first-run-iphone.txt"},
        {"iphone", false, "help-iphone.txt"},
        {"ipad", false, "help-ipad.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        endProcess();
        useDevice(c.device);
        LXHelpViewController& help = openHelp(c.firstLaunch);
        EXPECT_EQ(help.isFirstLaunch(), c.firstLaunch);
        EXPECT_EQ(help.title(), "Help & Settings");
        EXPECT_EQ(help.helpInformationTiles().size(), 13u);
        EXPECT_EQ(help.buttonTiles().size(), c.firstLaunch ? 0u : 3u);
        // The first help tile follows the options (or the last button) 5 points down.
        const CGRect above =
            c.firstLaunch ? help.settingsTile()->frame() : help.buttonTiles().back()->frame();
        EXPECT_EQ(help.helpInformationTiles().front()->frame().origin.y, CGRectGetMaxY(above) + 5);
        EXPECT_EQ(help.scrollView().contentSize().height,
                  CGRectGetMaxY(help.helpInformationTiles().back()->frame()) + 5);
        expectLayoutMatches(*help.view(), c.golden);
    }
}

TEST_F(HelpScreenTest, TheOptionsShowAndWriteTheStoredSettingsAtOnce) {
    NSUserDefaults::standardUserDefaults().setBool(true, LXHelpViewController::kShakeDisabledKey);
    LXHelpViewController& help = openHelp();
    EXPECT_FALSE(help.shakeToggle()->isOn());
    EXPECT_FALSE(help.imperialToggle()->isOn());
    EXPECT_EQ(help.shakeLabel()->text(), "Shake to open help:");

    tapView(*help.shakeToggle());
    tapView(*help.imperialToggle());
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(LXHelpViewController::kShakeDisabledKey));
    EXPECT_TRUE(bridge().shouldUseImperialUnits());
    EXPECT_EQ(page().scripts.back(), "shouldUseImperialUnits = true;");

    // Both are on the disk already: a new process reads them back, and help shows them.
    relaunch();
    restartApp();
    LXHelpViewController& again = openHelp();
    EXPECT_TRUE(again.shakeToggle()->isOn());
    EXPECT_TRUE(again.imperialToggle()->isOn());
}

TEST_F(HelpScreenTest, TheScrollIndicatorsFlashUntilTheUserScrollsPastTwentyPoints) {
    struct Case {
        double offset;
        bool stillFlashing;
    };
    for (const Case c : {Case{20, true}, Case{21, false}}) {
        SCOPED_TRACE(c.offset);
        endProcess();
        restartApp();
        LXHelpViewController& help = openHelp();
        UIScrollView& scroll = help.scrollView();
        const int atAppearance = scroll.flashScrollIndicatorsCount();
        EXPECT_GE(atAppearance, 1);
        loop().advance(3);
        EXPECT_EQ(scroll.flashScrollIndicatorsCount(), atAppearance + 1);
        scroll.simulateScroll({0, c.offset});
        EXPECT_EQ(scroll.contentOffset().y, c.offset);
        loop().advance(6);
        EXPECT_EQ(scroll.flashScrollIndicatorsCount(), atAppearance + (c.stillFlashing ? 3 : 1));
        EXPECT_EQ(help.isScrollHintRunning(), c.stillFlashing);
    }
}

TEST_F(HelpScreenTest, ClosingStopsTheHintMarksHelpAndTheNewsSeenAndCountsAnEvent) {
    std::weak_ptr<UIViewController> weakHelp;
    {
        LXHelpViewController& help = openHelp();
        weakHelp = help.weak_from_this();
        ASSERT_TRUE(help.isScrollHintRunning());
        NSUserDefaults::standardUserDefaults().setBool(false, LXHelpViewController::kShowHowToDetailsKey);
        NSUserDefaults::standardUserDefaults().setString("4.0", LXWhatsNewViewController::kLastVersionKey);
        help.close();
        EXPECT_FALSE(help.isScrollHintRunning());
    }
    EXPECT_TRUE(Log::contains("significant event"));
    EXPECT_TRUE(
        NSUserDefaults::standardUserDefaults().boolForKey(LXHelpViewController::kShowHowToDetailsKey));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey(LXWhatsNewViewController::kLastVersionKey),
              "4.1.0.1");
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    // The screen is gone and nothing of it is left on the run loop.
    EXPECT_TRUE(weakHelp.expired());
}

TEST_F(HelpScreenTest, TheHintStopsWhenHelpGoesWithoutItsCloseItem) {
    // Kept alive past its dismissal, so the test can watch it.
    std::shared_ptr<UIViewController> help = openHelp().shared_from_this();
    auto& screen = static_cast<LXHelpViewController&>(*help);
    ASSERT_TRUE(screen.isScrollHintRunning());
    navigation().dismissViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(screen.isScrollHintRunning());
    const int flashes = screen.scrollView().flashScrollIndicatorsCount();
    loop().advance(10);
    EXPECT_EQ(screen.scrollView().flashScrollIndicatorsCount(), flashes);
}

TEST_F(HelpScreenTest, TheButtonsCloseHelpFirstAndThenHandOver) {
    // The support mail shows a composer over the main stack; the review marks the version rated.
    const auto composerShown = [] {
        for (UIViewController* shown = UIApplication::sharedApplication().keyWindow()->rootViewController();
             shown != nullptr; shown = shown->presentedViewController()) {
            if (dynamic_cast<MFMailComposeViewController*>(shown) != nullptr) {
                return true;
            }
        }
        return false;
    };
    const auto reviewOpened = [] {
        return NSUserDefaults::standardUserDefaults().boolForKey(Ratewick::kRatedCurrentVersion);
    };
    struct Case {
        int tile;  // in stacking order: settings, support, review
        std::function<bool()> handedOver;
        const char* opened;
        bool helpStays;
    };
    const Case cases[] = {
        {0, nullptr, UIApplicationOpenSettingsURLString, true},
        {1, composerShown, nullptr, false},
        {2, reviewOpened, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        endProcess();
        markHelpSeen();
        restartApp();
        LXHelpViewController& help = openHelp();
        const std::vector<LXGridTile*> tiles = help.buttonTiles();
        ASSERT_EQ(tiles.size(), 3u);
        NSUserDefaults::standardUserDefaults().setBool(false, LXHelpViewController::kShowHowToDetailsKey);
        tapView(buttonIn(*tiles[static_cast<size_t>(c.tile)]));
        if (c.opened) {
            EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(), c.opened);
        }
        if (c.handedOver) {
            // Help is still leaving: the mail or the store waits until it has gone.
            EXPECT_FALSE(c.handedOver());
            EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(
                LXHelpViewController::kShowHowToDetailsKey));
        }
        finishTransitions();
        EXPECT_EQ(presented<LXHelpViewController>() != nullptr, c.helpStays);
        if (c.handedOver) {
            EXPECT_TRUE(c.handedOver());
        }
    }
}

}  // namespace
