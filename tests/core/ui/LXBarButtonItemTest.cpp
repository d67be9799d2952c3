/*
 * Tests LXBarButtonItem: items made from a system type or from an image, each wrapping a custom
 * UIButton that is also the item's customView. The tests cover the title, font, insets, colours
 * and frame per type, device scale and system version. They also cover switching types, overriding
 * the font size, toggling an underline, and what is left once the item is gone or its custom view
 * is replaced. useDevice changes the scale and system version. nearGrey accepts a pixel whose
 * three channels are equal, within 2 of the expected grey, and fully opaque.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIColor_additions.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/WayfelTest.h"

namespace {

class LXBarButtonItemTest : public WayfelTest {
protected:
    void useDevice(double scale, const std::string& version) {
        changeDevice([&](DeviceProfile& device) {
            device.scale = scale;
            device.systemVersion = version;
        });
    }

    static bool nearGrey(const UIImage::Pixel& pixel, double white) {
        // Adding 0.5 rounds: 0.95 gives 242 (from 242.25) and 0.45 gives 115 (from 114.75).
        int expected = static_cast<int>(white * 255 + 0.5);
        return std::abs(pixel.red - expected) <= 2 && pixel.red == pixel.green && pixel.green == pixel.blue &&
               pixel.alpha == 255;
    }
};

// Types are given as integers and cast to LXBarButtonSystemType. Type 2's top inset flips from 3
// to -3 from system 9.0 on, and the left insets of types 7 and 8 grow at scale 3. Types 9 and 10
// keep a fixed 20 x 35 frame.
TEST_F(LXBarButtonItemTest, EachSystemTypeHasItsTitleFontInsetsAndSize) {
    struct Case {
        int type;
        double scale;
        std::string version;
        std::string title;
        std::string font;  // UIFont::description()
        UIEdgeInsets content;
        UIEdgeInsets titleInsets;
        bool directionsImage;
        bool fixedFrame;
    };
    // System font descriptions are taken from the platform at run time rather than written out.
    const std::string system35 = UIFont::systemFontOfSize(35).description();
    const std::string system20 = UIFont::systemFontOfSize(20).description();
    // Default-constructed insets, used wherever a case expects none.
    const UIEdgeInsets none;
    const Case cases[] = {
        {1, 2, "8.4", "\u00D7", "Avenir-Light 35", {-1, -4, 0, -4}, none, false, false},
        {2, 2, "8.4", "\u2190", "BodoniSvtyTwoITCTT-Bold 28", {3, -4, 0, -4}, none, false, false},
        {2, 2, "9.0", "\u2190", "BodoniSvtyTwoITCTT-Bold 28", {-3, -4, 0, -4}, none, false, false},
        // 10.3 is later than 9.0 only as a number.
        {2, 2, "10.3", "\u2190", "BodoniSvtyTwoITCTT-Bold 28", {-3, -4, 0, -4}, none, false, false},
        {3, 2, "8.4", "Add", "Avenir-Medium 16", {0, -4, 0, -4}, none, false, false},
        {4, 2, "8.4", "Cancel", "Avenir-Medium 16", {0, -4, 0, -4}, none, false, false},
        {5, 2, "8.4", "Save", "Avenir-Medium 16", {0, -4, 0, -4}, none, false, false},
        {6, 2, "8.4", "Route", "Avenir-Medium 16", {0, -4, 0, -4}, none, false, false},
        {7, 2, "8.4", " Directions", "Avenir-Medium 16", {0, -10, 0, 0}, none, true, false},
        {7, 3, "8.4", " Directions", "Avenir-Medium 16", {0, -14, 0, 0}, none, true, false},
        {8, 2, "8.4", "Done", "Avenir-Medium 16", {0, -6, 0, 0}, none, false, false},
        {8, 3, "8.4", "Done", "Avenir-Medium 16", {0, -10, 0, 0}, none, false, false},
        {9, 2, "8.4", "\u1405", system20, none, {2, 0, 0, 0}, false, true},
        {10, 2, "8.4", "\u140A", system20, none, {2, 0, 0, 0}, false, true},
        {0, 2, "8.4", "", system35, none, none, false, false},
        {11, 2, "8.4", "", system35, none, none, false, false},
    };
    for (const auto& c : cases) {
        useDevice(c.scale, c.version);
        SCOPED_TRACE("type " + std::to_string(c.type) + " scale " + std::to_string(c.scale) + " " +
                     c.version);
        auto item = LXBarButtonItem::buttonWithSystemType(static_cast<LXBarButtonSystemType>(c.type));
        auto button = item->customButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(item->customView(), button);
        EXPECT_EQ(button->buttonType(), UIButtonType::Custom);
        EXPECT_EQ(button->titleForState(UIControlStateNormal).value_or("<none>"), c.title);
        EXPECT_EQ(button->titleLabel()->font().description(), c.font);
        EXPECT_EQ(button->contentEdgeInsets(), c.content);
        EXPECT_EQ(button->titleEdgeInsets(), c.titleInsets);
        // Every type uses the same three title colours, and a clear highlighted shadow.
        EXPECT_EQ(button->titleColorForState(UIControlStateNormal), barButtonItemDefaultColour());
        EXPECT_EQ(button->titleColorForState(UIControlStateHighlighted), barButtonItemHighlightedColour());
        EXPECT_EQ(button->titleColorForState(UIControlStateDisabled), barButtonItemDisabledColour());
        EXPECT_EQ(button->titleShadowColorForState(UIControlStateHighlighted), UIColor::clearColor());
        EXPECT_FALSE(button->showsTouchWhenHighlighted());
        if (c.directionsImage) {
            ASSERT_TRUE(button->imageForState(UIControlStateNormal));
            EXPECT_EQ(button->imageForState(UIControlStateNormal), UIImage::imageNamed("directions_arrow"));
            EXPECT_EQ(button->imageEdgeInsets(), UIEdgeInsetsMake(1, 2, 4, 2));
        } else {
            EXPECT_FALSE(button->imageForState(UIControlStateNormal));
        }
        if (c.fixedFrame) {
            EXPECT_EQ(button->frame(), CGRectMake(0, 0, 20, 35));
        } else {
            // Frames that are not fixed are sized to the button's own fitting size; a titled
            // button must come out with some height.
            EXPECT_EQ(button->frame().size, button->sizeThatFits(CGSizeZero));
            if (!c.title.empty()) {
                EXPECT_GT(button->frame().size.height, 0);
            }
        }
    }
}

// Each switch of type must clear what the previous type set, such as the directions image or a
// title inset.
TEST_F(LXBarButtonItemTest, SwitchingTypesStartsFromTheBaseLook) {
    // The map screen turns its directions item into a done item and back.
    auto item = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDirections);
    auto button = item->customButton();
    item->setSystemType(LXBarButtonSystemTypeDone);
    EXPECT_FALSE(button->imageForState(UIControlStateNormal));
    EXPECT_EQ(button->currentTitle(), "Done");
    EXPECT_EQ(button->contentEdgeInsets(), UIEdgeInsetsMake(0, -6, 0, 0));
    EXPECT_EQ(button->frame().size, button->sizeThatFits(CGSizeZero));

    item->setSystemType(LXBarButtonSystemTypeNext);
    item->setSystemType(LXBarButtonSystemTypeClose);
    // Going through Next and then Close must leave no title inset behind.
    EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsetsZero);
    EXPECT_EQ(button->frame().size, button->sizeThatFits(CGSizeZero));
}

// false keeps Back's Bodoni face and changes only its size to 12; true replaces the face with
// Avenir-Medium at 14.
TEST_F(LXBarButtonItemTest, TitleFontSizeKeepsOrOverridesTheFace) {
    auto item = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeBack);
    item->setTitleFontSize(12, false);
    EXPECT_EQ(item->customButton()->titleLabel()->font().description(), "BodoniSvtyTwoITCTT-Bold 12");
    item->setTitleFontSize(14, true);
    EXPECT_EQ(item->customButton()->titleLabel()->font().description(), "Avenir-Medium 14");
}

TEST_F(LXBarButtonItemTest, ImageButtonIsThirtyTwoSquareWithTintedFittedImages) {
    // A wide black bar 44 x 22 points fitted into 22 x 22 keeps its proportions.
    auto source = UIImage::imageWithColor(UIColor::blackColor(), {44, 22}, 2);
    auto item = LXBarButtonItem::buttonWithImage(source, {22, 22});
    auto button = item->customButton();
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 32, 32));
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "");
    EXPECT_FALSE(button->showsTouchWhenHighlighted());
    auto normal = button->imageForState(UIControlStateNormal);
    auto highlighted = button->imageForState(UIControlStateHighlighted);
    ASSERT_TRUE(normal);
    ASSERT_TRUE(highlighted);
    // The fit scale is min(22 / 44, 22 / 22) = 0.5, so 44 x 22 becomes 22 x 11, keeping the
    // source's scale of 2.
    EXPECT_EQ(normal->size(), CGSizeMake(22, 11));
    EXPECT_EQ(normal->scale(), 2);
    EXPECT_TRUE(nearGrey(normal->pixelAt(10, 10), 0.95));
    // The normal image is tinted to 0.95 grey and the highlighted one to 0.45.
    EXPECT_TRUE(nearGrey(highlighted->pixelAt(10, 10), 0.45));

    // A button already in a bar asks the bar to lay out again when its size changes.
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
    button->setFrame(CGRectMake(0, 0, 50, 50));
    bar->addSubview(button);
    // After this pass the bar needs no layout, so the later needsLayout check can only come from
    // setBaseImage.
    bar->layoutIfNeeded();
    item->setBaseImage(source, {22, 28});
    // The 50 x 50 frame set earlier is replaced by the square 32-point frame again.
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 32, 32));
    EXPECT_TRUE(bar->needsLayout());
}

TEST_F(LXBarButtonItemTest, ToggleUnderlineSitsUnderTheImageAndFollowsHighlight) {
    auto item = LXBarButtonItem::buttonWithImage(UIImage::imageWithColor(UIColor::blackColor(), {22, 22}, 2),
                                                 {22, 22});
    auto button = item->customButton();
    EXPECT_FALSE(item->toggleView());

    const size_t ownSubviews = button->subviews().size();
    // Turning off a toggle that was never made adds or removes nothing.
    item->setToggleActive(false);  // nothing to remove
    EXPECT_FALSE(item->isToggleActive());
    EXPECT_EQ(button->subviews().size(), ownSubviews);

    item->setToggleActive(true);
    auto underline = item->toggleView();
    // A second activation reuses the same underline instead of adding another.
    item->setToggleActive(true);
    ASSERT_TRUE(underline);
    EXPECT_EQ(item->toggleView(), underline);
    EXPECT_TRUE(item->isToggleActive());
    int underlines = 0;
    for (const auto& subview : button->subviews()) {
        underlines += subview->tag() == LXBarButtonItem::kToggleViewTag;
    }
    EXPECT_EQ(underlines, 1);
    // m = (32 - 22) / 2 = 5 with no left content inset.
    EXPECT_EQ(underline->frame(), CGRectMake(5, 31, 22, 1));
    // The line stays centred horizontally and pinned to the bottom when the button resizes.
    EXPECT_EQ(underline->autoresizingMask(), UIViewAutoresizingFlexibleLeftMargin |
                                                 UIViewAutoresizingFlexibleRightMargin |
                                                 UIViewAutoresizingFlexibleTopMargin);
    // The underline uses the same greys as the image tints, 0.95 normally and 0.45 highlighted.
    EXPECT_EQ(underline->backgroundColor(), UIColor::colorWithWhite(0.95));

    button->setHighlighted(true);
    EXPECT_EQ(underline->backgroundColor(), UIColor::colorWithWhite(0.45));
    button->setHighlighted(false);
    EXPECT_EQ(underline->backgroundColor(), UIColor::colorWithWhite(0.95));

    item->setToggleActive(false);
    EXPECT_FALSE(item->toggleView());
    EXPECT_FALSE(item->isToggleActive());
    // Deactivating removes the line from the button and drops the item's reference to it.
    EXPECT_EQ(underline->superview(), nullptr);

    // Made while the button is pressed, the underline starts in the pressed colour.
    button->setHighlighted(true);
    item->setToggleActive(true);
    EXPECT_EQ(item->toggleView()->backgroundColor(), UIColor::colorWithWhite(0.45));
}

TEST_F(LXBarButtonItemTest, UnderlineOffsetByHalfTheLeftContentInset) {
    auto item = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeClose);
    auto button = item->customButton();
    button->setFrame(CGRectMake(0, 0, 30, 40));
    item->setToggleActive(true);
    // No image: m = 15, so the line starts at 15 + (-4 / 2) and has no width.
    EXPECT_EQ(item->toggleView()->frame(), CGRectMake(13, 39, 0, 1));
}

// The button survives its item with a toggle observer attached, so highlighting it afterwards must
// not reach the released item.
TEST_F(LXBarButtonItemTest, ButtonOutlivingItsItemNoLongerReportsToIt) {
    auto item = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDone);
    auto button = item->customButton();
    item->setToggleActive(true);
    item.reset();
    // The sanitiser catches an observer left behind.
    button->setHighlighted(true);
    button->setHighlighted(false);
    // Passes only if the highlight changes above completed without fault.
    SUCCEED();
}

TEST_F(LXBarButtonItemTest, ReplacedCustomViewIsNoButton) {
    auto item = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDone);
    item->setCustomView(std::make_shared<UIView>());
    // Once the custom view is not a UIButton, customButton is null.
    EXPECT_FALSE(item->customButton());
    item->setSystemType(LXBarButtonSystemTypeAdd);
    item->setToggleActive(true);
    // With no button, neither the new type nor the toggle adds anything.
    EXPECT_FALSE(item->toggleView());
}

}  // namespace
