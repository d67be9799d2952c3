/*
 * Checks the colour scheme helpers for navigation bars, toolbars and table cells: tint, bar style,
 * translucency, 1 x 1 background images, title attributes, label fonts, and whether a blur view is
 * added. expectFill reads only the red channel as the grey level and accepts a difference of 1.5
 * out of 255. blurView finds the first subview tagged kBlurViewTag.
 */
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UITableViewCell_additions.h"
#include "core/ui/UIToolbar_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/WayfelTest.h"

namespace {

class BarSchemeTest : public WayfelTest {
protected:
    // For example, white 0.11 and alpha 0.85 expect red near 28 and alpha near 217.
    static void expectFill(const std::shared_ptr<UIImage>& image, double white, double alpha) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), CGSizeMake(1, 1));
        UIImage::Pixel pixel = image->pixelAt(0, 0);
        EXPECT_NEAR(pixel.red, white * 255, 1.5);
        EXPECT_NEAR(pixel.alpha, alpha * 255, 1.5);
    }

    // Returns nullptr when no subview carries the blur tag.
    static UIView* blurView(UIView& view) {
        for (const auto& subview : view.subviews()) {
            if (subview->tag() == kBlurViewTag) {
                return subview.get();
            }
        }
        return nullptr;
    }
};

TEST_F(BarSchemeTest, NavigationBarTranslucentAndOpaque) {
    UINavigationBar bar(CGRectMake(0, 20, 320, 44));
    configureColourSchemeWithTranslucency(bar, true);
    EXPECT_EQ(bar.tintColor(), UIColor::whiteColor());
    EXPECT_EQ(bar.barStyle(), UIBarStyle::BlackTranslucent);
    EXPECT_EQ(bar.barTintColor(), UIColor::colorWithWhite(0.11));
    EXPECT_TRUE(bar.isTranslucent());
    // Translucent bars get a white 0.11 fill at alpha 0.85 for both bar metrics.
    expectFill(bar.backgroundImageForBarMetrics(UIBarMetrics::Default), 0.11, 0.85);
    expectFill(bar.backgroundImageForBarMetrics(UIBarMetrics::Compact), 0.11, 0.85);
    const UIBarTitleTextAttributes& title = bar.titleTextAttributes();
    EXPECT_EQ(title.color, UIColor::colorWithWhite(0.95));
    EXPECT_EQ(title.shadowColor, UIColor::clearColor());
    ASSERT_TRUE(title.font);
    EXPECT_EQ(title.font->description(), "Avenir 18");
    // Behind the status bar as well.
    ASSERT_TRUE(blurView(bar));
    // The blur starts 40 above the bar's top, and its height is 44 + 40 = 84.
    EXPECT_EQ(blurView(bar)->frame(), CGRectMake(0, -40, 320, 84));

    UINavigationBar opaque(CGRectMake(0, 20, 320, 44));
    configureColourSchemeWithTranslucency(opaque, false);
    EXPECT_FALSE(opaque.isTranslucent());
    // Opaque bars get a lighter fill of 0.21 at full alpha and no blur.
    expectFill(opaque.backgroundImageForBarMetrics(UIBarMetrics::Default), 0.21, 1);
    expectFill(opaque.backgroundImageForBarMetrics(UIBarMetrics::Compact), 0.21, 1);
    EXPECT_FALSE(blurView(opaque));
}

TEST_F(BarSchemeTest, ToolbarTranslucentAndOpaque) {
    UIToolbar toolbar(CGRectMake(0, 623, 375, 44));
    configureColourSchemeWithTranslucency(toolbar, true);
    EXPECT_EQ(toolbar.tintColor(), UIColor::whiteColor());
    EXPECT_EQ(toolbar.barStyle(), UIBarStyle::BlackTranslucent);
    EXPECT_EQ(toolbar.barTintColor(), UIColor::colorWithWhite(0.11));
    EXPECT_TRUE(toolbar.isTranslucent());
    expectFill(toolbar.backgroundImage(UIBarPosition::Any, UIBarMetrics::Default), 0.11, 0.85);
    ASSERT_TRUE(blurView(toolbar));
    // A toolbar's blur covers only its own bounds, with no extension upward.
    EXPECT_EQ(blurView(toolbar)->frame(), CGRectMake(0, 0, 375, 44));

    UIToolbar opaque(CGRectMake(0, 623, 375, 44));
    configureColourSchemeWithTranslucency(opaque, false);
    EXPECT_FALSE(opaque.isTranslucent());
    expectFill(opaque.backgroundImage(UIBarPosition::Any, UIBarMetrics::Default), 0.21, 1);
    EXPECT_FALSE(blurView(opaque));
}

TEST_F(BarSchemeTest, CellLabelsShrinkToFitInTheAppFonts) {
    // Subtitle style is needed so that detailTextLabel exists.
    UITableViewCell cell(UITableViewCellStyleSubtitle, "acCell");
    configureCellLabels(cell);
    const UILabel& text = *cell.textLabel();
    const UILabel& detail = *cell.detailTextLabel();
    EXPECT_EQ(text.font().description(), "Avenir 15");
    EXPECT_EQ(text.textColor(), UIColor::colorWithWhite(0.11));
    EXPECT_EQ(detail.font().description(), "Avenir-Light 13");
    EXPECT_EQ(detail.textColor(), UIColor::colorWithWhite(0.18));
    for (const UILabel* label : {&text, &detail}) {
        EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
        // Both labels may shrink to 80 % of their font size to fit.
        EXPECT_DOUBLE_EQ(label->minimumScaleFactor(), 0.8);
    }
}

}  // namespace
