#include <memory>
#include <string>
#include <vector>

#include "core/ui/LXBarButtonItem.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/support/TextInk.h"
#include "tests/tools/HelpScreensTestSupport.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXHelpViewController.h"
#include "tools/LXMoreToolsViewController.h"
#include "tools/LXRouteTrackerViewController.h"
#include "tools/LXToolButton.h"

namespace {

class MoreToolsTest : public HelpScreensTest {
protected:
    static std::string frameText(const UIView& view) {
        const CGRect r = view.frame();
        return formatDumpNumber(r.origin.x) + " " + formatDumpNumber(r.origin.y) + " " +
               formatDumpNumber(r.size.width) + " " + formatDumpNumber(r.size.height);
    }
};

TEST_F(MoreToolsTest, TheBoxesStackOnATabletAndInPortraitAndStandSideBySideInAPhonesLandscape) {
    struct Case {
        const char* device;
        CGSize view;
        const char* frames[3];
    };
    const Case cases[] = {
        {"ipad", {320, 480}, {"12 12 296 144", "12 168 296 144", "12 324 296 144"}},
        {"ipad", {700, 400}, {"12 12 676 117.33", "12 141.33 676 117.33", "12 270.67 676 117.33"}},
        {"iphone", {320, 480}, {"12 12 296 144", "12 168 296 144", "12 324 296 144"}},
        {"iphone", {568, 320}, {"12 12 173.33 296", "197.33 12 173.33 296", "382.67 12 173.33 296"}},
        // A square counts as landscape.
        {"iphone", {300, 300}, {"12 12 84 276", "108 12 84 276", "204 12 84 276"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.view.width << "x" << c.view.height);
        useDevice(c.device);
        auto tools = std::make_shared<LXMoreToolsViewController>();
        tools->view()->setFrame({{0, 0}, {c.view.width, c.view.height}});
        tools->view()->layoutIfNeeded();
        ASSERT_EQ(tools->buttons().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(frameText(*tools->buttons()[i]), c.frames[i]) << i;
        }
    }
}

TEST_F(MoreToolsTest, TheToolsSheetMatchesItsGolden) {
    struct Case {
        const char* device;
        const char* golden;
    };
    for (const Case& c : {Case{"iphone", "more-tools-iphone.txt"}, Case{"ipad", "more-tools-ipad.txt"}}) {
        SCOPED_TRACE(c.device);
        endProcess();
        useDevice(c.device);
        LXMoreToolsViewController& tools = openMoreTools();
        EXPECT_EQ(sheet()->preferredContentSize(), (CGSize{320, 480}));
        EXPECT_EQ(tools.title(), "More");
        EXPECT_TRUE(tools.navigationItem().hidesBackButton());
        expectLayoutMatches(*tools.view(), c.golden);
    }
}

// Each caption shows whole, on phone and tablet: the label fitted to it cuts none of its ink off.
TEST_F(MoreToolsTest, EachCaptionIsDrawnWholeInsideItsLabel) {
    for (const char* device : {"iphone", "ipad"}) {
        SCOPED_TRACE(device);
        endProcess();
        useDevice(device);
        LXMoreToolsViewController& tools = openMoreTools();
        std::vector<std::string> captions;
        for (const auto& box : tools.buttons()) {
            UILabel& label = *LXToolButton::buttonInBox(*box)->label();
            captions.push_back(label.text());
            EXPECT_EQ(label.displayedLines().lines, std::vector<std::string>{label.text()});
            for (double scale : {2.0, 3.0}) {
                EXPECT_EQ(inkCutOffByBounds(label, 8, scale), 0) << label.text() << " at scale " << scale;
            }
        }
        EXPECT_EQ(captions,
                  (std::vector<std::string>{"Route Recorder", "Location Alarms", "Help & Settings"}));
    }
}

TEST_F(MoreToolsTest, APressedBoxLightensUntilItIsReleased) {
    LXMoreToolsViewController& tools = openMoreTools();
    UIView& box = *tools.buttons().front();
    const CGPoint middle =
        box.convertPointToView({CGRectGetMidX(box.bounds()), CGRectGetMidY(box.bounds())}, &window());
    EXPECT_EQ(box.backgroundColor(), UIColor::colorWithWhite(0.94));
    auto finger = UIGestureEnvironment::touchDown(window(), middle);
    EXPECT_EQ(box.backgroundColor(), UIColor::colorWithWhite(0.98));
    // Dragged off the box (beyond the slop) it darkens again; back on, it lightens.
    UIGestureEnvironment::touchMove(window(), finger, {middle.x, middle.y + 400});
    EXPECT_EQ(box.backgroundColor(), UIColor::colorWithWhite(0.94));
    UIGestureEnvironment::touchMove(window(), finger, middle);
    EXPECT_EQ(box.backgroundColor(), UIColor::colorWithWhite(0.98));
    UIGestureEnvironment::touchCancel(window(), finger);
    EXPECT_EQ(box.backgroundColor(), UIColor::colorWithWhite(0.94));
    EXPECT_EQ(sheet()->viewControllers().size(), 1u);
}

TEST_F(MoreToolsTest, TheRecorderAndAlarmsArePushedAndHelpIsAskedForOnceTheSheetHasGone) {
    {
        LXMoreToolsViewController& tools = openMoreTools();
        tapView(*LXToolButton::buttonInBox(*tools.buttons()[0]));
        finishTransitions();
        EXPECT_EQ(sheet()->topViewController()->className(), "LXRouteTrackerViewController");
        sheet()->popViewControllerAnimated(false);
        tapView(*LXToolButton::buttonInBox(*tools.buttons()[1]));
        finishTransitions();
        EXPECT_EQ(sheet()->topViewController()->className(), "LXAlarmViewController");
        sheet()->popViewControllerAnimated(false);
        settle();

        tapView(*LXToolButton::buttonInBox(*tools.buttons()[2]));
    }
    // Still leaving: help waits for the sheet to go.
    EXPECT_NE(presented<LXMoreToolsViewController>(), nullptr);
    EXPECT_EQ(app().helpRequests, 0);
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    EXPECT_EQ(app().helpRequests, 1);

    // The close item just closes.
    LXMoreToolsViewController& tools = openMoreTools();
    tools.closeTapped();
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

}  // namespace
