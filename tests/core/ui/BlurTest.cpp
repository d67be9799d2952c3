/*
 * Checks the blurForIOS8 helpers: before system 8 they add nothing. From system 8 on they add one
 * light UIVisualEffectView tagged kBlurViewTag behind all of the view's subviews, and later calls
 * reuse that view. useSystem changes the device's system version. bar() builds a 320 x 44 view at
 * y 20 with one subview, so the test can check that the blur lies behind it. blurViews counts the
 * tagged subviews.
 */
#include <memory>

#include <gtest/gtest.h>

#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "tests/support/WayfelTest.h"

namespace {

class BlurTest : public WayfelTest {
protected:
    void useSystem(const std::string& version) {
        changeDevice([&](DeviceProfile& device) { device.systemVersion = version; });
    }

    // A bar-like view with one subview of its own, so "behind" can be seen.
    std::shared_ptr<UIView> bar() {
        auto view = std::make_shared<UIView>(CGRectMake(0, 20, 320, 44));
        view->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)));
        return view;
    }

    static int blurViews(const UIView& view) {
        int count = 0;
        for (const auto& subview : view.subviews()) {
            count += subview->tag() == kBlurViewTag;
        }
        return count;
    }
};

TEST_F(BlurTest, NothingBeforeSystemEight) {
    // Both a two-part and a three-part version below 8 are tried.
    for (const char* version : {"7.1", "7.1.2"}) {
        useSystem(version);
        auto view = bar();
        blurForIOS8(*view);
        blurForIOS8NavigationBar(*view);
        blurForIOS8WithFrame(*view, CGRectMake(0, 0, 1, 1), false);
        // Only the bar's own subview remains after all three calls.
        EXPECT_EQ(view->subviews().size(), 1u) << version;
    }
}

TEST_F(BlurTest, OneLightBlurViewBehindEverythingReusedByLaterCalls) {
    // 10.3 is later than 8.0 only when compared as numbers.
    for (const char* version : {"8.0", "8.4", "10.3"}) {
        useSystem(version);
        auto view = bar();
        blurForIOS8(*view);
        ASSERT_EQ(blurViews(*view), 1) << version;
        // front() is the bottom-most subview, so the cast fails if the blur is not behind
        // everything.
        auto blur = std::dynamic_pointer_cast<UIVisualEffectView>(view->subviews().front());
        ASSERT_TRUE(blur) << "the blur view is not behind the bar's own views";
        EXPECT_EQ(blur->tag(), kBlurViewTag);
        EXPECT_EQ(blur->effect(), UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light));
        EXPECT_DOUBLE_EQ(blur->alpha(), 0.7);
        EXPECT_FALSE(blur->isUserInteractionEnabled());
        // The default blur frame is the view's bounds; it stretches in width and keeps its
        // distance from the bottom.
        EXPECT_EQ(blur->frame(), CGRectMake(0, 0, 320, 44));
        EXPECT_EQ(blur->autoresizingMask(),
                  UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);

        // A view added later goes on top; blurring again sends the same view back.
        view->addSubview(std::make_shared<UIView>());
        blurForIOS8NavigationBar(*view);
        EXPECT_EQ(blurViews(*view), 1);
        EXPECT_EQ(view->subviews().front(), blur);
        // The navigation-bar variant reuses the same view, moves it back to the bottom, and grows
        // it 40 upward to 84 high.
        EXPECT_EQ(blur->frame(), CGRectMake(0, -40, 320, 84));
    }
}

TEST_F(BlurTest, GivenFrameWithoutAutoresizing) {
    auto view = bar();
    blurForIOS8WithFrame(*view, CGRectMake(5, 6, 7, 8), false);
    ASSERT_EQ(blurViews(*view), 1);
    // An explicit frame is used as given, and the false flag leaves no autoresizing.
    EXPECT_EQ(view->subviews().front()->frame(), CGRectMake(5, 6, 7, 8));
    EXPECT_EQ(view->subviews().front()->autoresizingMask(), UIViewAutoresizingNone);
}

}  // namespace
