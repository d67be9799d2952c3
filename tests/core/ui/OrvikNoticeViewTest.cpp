/*
 * Tests OrvikNoticeView, a banner built back to front from a blur view, a background view holding
 * an optional coloured fill, a title label and an icon. The helpers format rects as dump text so
 * frames compare as strings, build colours from 0 to 255 channels, and list subview class names in
 * order. The cases cover each notice type, a 7.1 device with no blur, a banner wider than its
 * fill, and building the appearance a second time.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "tests/support/WayfelTest.h"

namespace {

// Uses the same number formatting as view-tree dumps, so a 375 by 44 frame at the origin reads
// "(0, 0, 375, 44)".
std::string rectText(const CGRect& r) {
    return "(" + formatDumpNumber(r.origin.x) + ", " + formatDumpNumber(r.origin.y) + ", " +
           formatDumpNumber(r.size.width) + ", " + formatDumpNumber(r.size.height) + ")";
}

// Divides each channel by 255, so rgb255(134, 9, 7) gives about (0.525, 0.035, 0.027). Alpha is 1
// unless it is given.
UIColor rgb255(double r, double g, double b, double a = 1) {
    return UIColor::colorWithRGBA(r / 255, g / 255, b / 255, a);
}

// Index 0 of subviews() is the backmost view, so the names come out back to front.
std::vector<std::string> classesBackToFront(const UIView& view) {
    std::vector<std::string> names;
    for (const auto& subview : view.subviews()) {
        names.push_back(subview->className());
    }
    return names;
}

class OrvikNoticeViewTest : public WayfelTest {};

// "error" and "success" get a fill and an icon. "warning" and the empty type get neither. Every
// type gets the same frame, layers and label.
TEST_F(OrvikNoticeViewTest, EachTypeHasItsFillAndIconAndTheSameLabel) {
    struct Case {
        const char* type;
        std::optional<UIColor> fill;
        const char* icon;
    };
    const std::vector<Case> cases = {
        {"error", rgb255(134, 9, 7), "notice_error_icon"},
        {"success", rgb255(18, 96, 154), "notice_success_icon"},
        {"warning", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto notice = std::make_shared<OrvikNoticeView>("No network connection.", c.type);
        EXPECT_EQ(notice->title(), "No network connection.");
        EXPECT_EQ(notice->type(), c.type);
        EXPECT_FALSE(notice->dismissing());
        // A new notice is 375 by 44 at the origin whatever its type.
        EXPECT_EQ(rectText(notice->frame()), "(0, 0, 375, 44)");
        // Back to front: blur, background with its fill, label, icon.
        EXPECT_EQ(classesBackToFront(*notice),
                  (std::vector<std::string>{"UIVisualEffectView", "UIView", "UILabel", "UIImageView"}));
        // The blur view is found by kBlurViewTag. The background is found by kBackgroundTag and
        // must be the same object that backgroundView() returns.
        EXPECT_EQ(notice->subviews()[0]->tag(), kBlurViewTag);

        UIView* background = notice->viewWithTag(OrvikNoticeView::kBackgroundTag);
        ASSERT_EQ(background, notice->backgroundView());
        EXPECT_EQ(rectText(background->frame()), "(0, 0, 375, 44)");
        EXPECT_TRUE(background->clipsToBounds());
        EXPECT_EQ(background->alpha(), 1.0);
        EXPECT_EQ(background->autoresizingMask(),
                  uint32_t{UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight});
        // The fill is the background's first subview and is 1024 wide. On a 375-wide banner, the
        // background's clipsToBounds crops it to the visible width.
        if (c.fill) {
            ASSERT_NE(notice->fillView(), nullptr);
            EXPECT_EQ(background->subviews().front().get(), notice->fillView());
            EXPECT_EQ(rectText(notice->fillView()->frame()), "(0, 0, 1024, 44)");
            EXPECT_EQ(notice->fillView()->backgroundColor(), c.fill);
        } else {
            EXPECT_EQ(notice->fillView(), nullptr);
            EXPECT_TRUE(background->subviews().empty());
        }

        const UILabel* label = notice->titleLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "No network connection.");
        // 45 in from the left (past the icon), 5 short of the right edge.
        EXPECT_EQ(rectText(label->frame()), "(45, 0, 325, 44)");
        EXPECT_EQ(label->autoresizingMask(),
                  uint32_t{UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight});
        EXPECT_EQ(label->textAlignment(), NSTextAlignment::Left);
        EXPECT_EQ(label->textColor(), rgb255(230, 230, 230));
        EXPECT_EQ(label->font().description(), "Avenir-Light 14");
        EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
        // With adjustsFontSizeToFitWidth on, the 14-point font may shrink to 0.8 of its size (11.2
        // points) to fit across its two lines.
        EXPECT_EQ(label->minimumScaleFactor(), 0.8);
        EXPECT_EQ(label->numberOfLines(), 2);
        EXPECT_EQ(label->shadowOffset(), (CGSize{1, 1}));
        EXPECT_EQ(label->shadowColor(), rgb255(50, 50, 100, 0.5));
        EXPECT_EQ(label->backgroundColor(), UIColor::clearColor());

        const UIImageView* icon = notice->iconView();
        ASSERT_NE(icon, nullptr);
        // The icon sits 8 points from the left. 6 + 32 + 6 = 44 centres it vertically, and its
        // right edge at 40 leaves 5 points before the label's 45.
        EXPECT_EQ(rectText(icon->frame()), "(8, 6, 32, 32)");
        EXPECT_EQ(icon->contentMode(), UIViewContentMode::ScaleAspectFit);
        EXPECT_EQ(icon->autoresizingMask(),
                  uint32_t{UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight |
                           UIViewAutoresizingFlexibleBottomMargin});
        // Types with no icon name expect a null image rather than a missing icon view.
        EXPECT_EQ(icon->image(), c.icon ? UIImage::imageNamed(c.icon) : nullptr);
    }
}

// On system version 7.1 no blur view is added, so the background moves to index 0. The missing
// kBlurViewTag confirms this.
TEST_F(OrvikNoticeViewTest, WithoutBlurTheBackgroundIsAtTheBack) {
    changeDevice([](DeviceProfile& device) { device.systemVersion = "7.1"; });
    auto notice = std::make_shared<OrvikNoticeView>("x", OrvikNoticeView::kTypeError);
    EXPECT_EQ(classesBackToFront(*notice), (std::vector<std::string>{"UIView", "UILabel", "UIImageView"}));
    EXPECT_EQ(notice->viewWithTag(kBlurViewTag), nullptr);
}

// At 1366 wide, the flexible-width background follows the banner but the fill stays 1024. The
// label grows to 1366 - 45 - 5 = 1316.
TEST_F(OrvikNoticeViewTest, FillCoversOnlyTheFirst1024PointsOfAWideBanner) {
    auto notice = std::make_shared<OrvikNoticeView>("x", OrvikNoticeView::kTypeSuccess);
    notice->setBounds({{0, 0}, {1366, 44}});
    EXPECT_EQ(rectText(notice->backgroundView()->frame()), "(0, 0, 1366, 44)");
    EXPECT_EQ(rectText(notice->fillView()->frame()), "(0, 0, 1024, 44)");
    EXPECT_TRUE(notice->backgroundView()->clipsToBounds());
    EXPECT_EQ(rectText(notice->titleLabel()->frame()), "(45, 0, 1316, 44)");
}

// A second setAppearance must leave one set of four parts, not eight, with the label still a
// direct subview of the notice.
TEST_F(OrvikNoticeViewTest, BuildingTheAppearanceAgainReplacesTheParts) {
    auto notice = std::make_shared<OrvikNoticeView>("x", OrvikNoticeView::kTypeError);
    notice->setAppearance();
    EXPECT_EQ(classesBackToFront(*notice),
              (std::vector<std::string>{"UIVisualEffectView", "UIView", "UILabel", "UIImageView"}));
    EXPECT_EQ(notice->titleLabel()->superview(), notice.get());
}

}  // namespace
