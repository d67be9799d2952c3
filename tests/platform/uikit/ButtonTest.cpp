#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/WayfelTest.h"

namespace {

class ButtonTest : public WayfelTest {
protected:
    static std::shared_ptr<UIImage> image(double width, double height,
                                          const UIColor& color = UIColor::redColor()) {
        return UIImage::imageWithColor(color, {width, height});
    }
    // The size the title label wants for one line of `title`.
    static CGSize titleSize(const UIButton& button, const std::string& title) {
        const UIFont& font = button.titleLabel()->font();
        return TextMetrics::ceilSize({TextMetrics::widthOfText(title, font), font.lineHeight()});
    }
};

constexpr uint32_t kNormal = UIControlStateNormal;
constexpr uint32_t kHighlighted = UIControlStateHighlighted;
constexpr uint32_t kDisabled = UIControlStateDisabled;
constexpr uint32_t kSelected = UIControlStateSelected;

TEST_F(ButtonTest, PerStateValuesFallBackToTheNormalState) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto normalImage = image(10, 10);
    auto selectedImage = image(10, 10, UIColor::blueColor());
    button->setTitle("N", kNormal);
    button->setTitle("S", kSelected);
    button->setTitleColor(UIColor::redColor(), kNormal);
    button->setTitleColor(UIColor::greenColor(), kDisabled);
    button->setImage(normalImage, kNormal);
    button->setImage(selectedImage, kSelected);

    struct Case {
        uint32_t state;
        const char* title;
        UIColor color;
        std::shared_ptr<UIImage> image;
    };
    const Case cases[] = {
        {kNormal, "N", UIColor::redColor(), normalImage},
        {kHighlighted, "N", UIColor::redColor(), normalImage},
        {kDisabled, "N", UIColor::greenColor(), normalImage},
        {kSelected, "S", UIColor::redColor(), selectedImage},
        // UIKit does not fall back from a combined state to one of its parts.
        {kSelected | kHighlighted, "N", UIColor::redColor(), normalImage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button->titleForState(c.state), c.title) << c.state;
        EXPECT_EQ(button->titleColorForState(c.state), c.color) << c.state;
        EXPECT_EQ(button->imageForState(c.state), c.image) << c.state;
    }
    EXPECT_EQ(button->backgroundImageForState(kHighlighted), nullptr);

    button->setTitle(std::nullopt, kSelected);
    EXPECT_EQ(button->titleForState(kSelected), "N") << "clearing a state's title falls back again";
    button->setTitle(std::nullopt, kNormal);
    EXPECT_EQ(button->titleForState(kNormal), std::nullopt);
    EXPECT_EQ(button->titleColorForState(kHighlighted), UIColor::redColor());
}

TEST_F(ButtonTest, CurrentContentFollowsTheStateIntoTheSubviews) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto normalImage = image(10, 10);
    auto pressedImage = image(10, 10, UIColor::blueColor());
    button->setTitle("Go", kNormal);
    button->setTitleColor(UIColor::blackColor(), kNormal);
    button->setTitleColor(UIColor::grayColor(), kHighlighted);
    button->setImage(normalImage, kNormal);
    button->setImage(pressedImage, kHighlighted);
    button->titleLabel()->setShadowOffset({0, 1});
    button->setReversesTitleShadowWhenHighlighted(true);

    EXPECT_EQ(button->titleLabel()->text(), "Go");
    EXPECT_EQ(button->debugText(), "Go");
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::blackColor());
    EXPECT_EQ(button->imageView()->image(), normalImage);

    button->setHighlighted(true);
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::grayColor());
    EXPECT_EQ(button->imageView()->image(), pressedImage);
    EXPECT_EQ(button->titleLabel()->shadowOffset(), (CGSize{0, -1}));
    EXPECT_FALSE(button->drawsAdjustedImage()) << "the highlighted state has its own image";

    button->setHighlighted(false);
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::blackColor());
    EXPECT_EQ(button->imageView()->image(), normalImage);
    EXPECT_EQ(button->titleLabel()->shadowOffset(), (CGSize{0, 1}));

    button->setImage(nullptr, kHighlighted);
    button->setHighlighted(true);
    EXPECT_TRUE(button->drawsAdjustedImage());
    button->setAdjustsImageWhenHighlighted(false);
    EXPECT_FALSE(button->drawsAdjustedImage());
}

TEST_F(ButtonTest, SubviewsAppearOnlyWithContentBackToFront) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    EXPECT_TRUE(button->subviews().empty());
    button->setTitle("T", kNormal);
    button->setBackgroundImage(image(1, 1), kNormal);
    button->setImage(image(5, 5), kNormal);
    ASSERT_EQ(button->subviews().size(), 3u);
    EXPECT_EQ(button->subviews()[0].get(), button->backgroundImageView());
    EXPECT_EQ(button->subviews()[1].get(), button->imageView());
    EXPECT_EQ(button->subviews()[2].get(), button->titleLabel());
    button->setTitle(std::nullopt, kNormal);
    EXPECT_EQ(button->titleLabel()->superview(), nullptr);
    EXPECT_NE(button->titleLabel(), nullptr) << "the label stays for callers to style";
}

TEST_F(ButtonTest, SizeThatFitsCountsContentInsetsButNotTitleOrImageInsets) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("Directions", kNormal);
    button->setImage(image(20, 30), kNormal);
    const CGSize title = titleSize(*button, "Directions");
    ASSERT_LT(title.height, 30) << "the image is the taller part";
    EXPECT_EQ(button->sizeThatFits(CGSizeZero), (CGSize{20 + title.width, 30}));

    button->setContentEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4));
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
    button->setImageEdgeInsets(UIEdgeInsetsMake(5, 0, 0, 7));
    EXPECT_EQ(button->sizeThatFits(CGSizeZero), (CGSize{20 + title.width + 6, 34}));

    // A larger background image sets the least size.
    button->setBackgroundImage(image(300, 44), kNormal);
    EXPECT_EQ(button->sizeThatFits(CGSizeZero), (CGSize{300, 44}));
}

TEST_F(ButtonTest, LayoutCentresImageAndTitleAsAGroupThenAppliesEachInset) {
    auto button = std::make_shared<UIButton>(CGRect{{0, 0}, {200, 50}});
    button->setTitle("Go", kNormal);
    button->setImage(image(20, 10), kNormal);
    const CGSize title = titleSize(*button, "Go");
    const double groupX = (200 - 20 - title.width) / 2;

    struct Case {
        const char* name;
        UIEdgeInsets content;
        UIEdgeInsets titleInsets;
        UIEdgeInsets imageInsets;
        CGRect image;
        CGRect title;
    };
    const Case cases[] = {
        {"plain", {}, {}, {}, {{groupX, 20}, {20, 10}}, {{groupX + 20, (50 - title.height) / 2}, title}},
        {"content inset moves the centre",
         {0, 20, 0, 0},
         {},
         {},
         {{groupX + 10, 20}, {20, 10}},
         {{groupX + 30, (50 - title.height) / 2}, title}},
        {"title inset moves only the title, by half",
         {},
         {0, 10, 0, 0},
         {},
         {{groupX, 20}, {20, 10}},
         {{groupX + 25, (50 - title.height) / 2}, title}},
        {"image inset moves only the image",
         {},
         {},
         {4, 0, 0, 6},
         {{groupX - 3, 22}, {20, 10}},
         {{groupX + 20, (50 - title.height) / 2}, title}},
    };
    for (const auto& c : cases) {
        button->setContentEdgeInsets(c.content);
        button->setTitleEdgeInsets(c.titleInsets);
        button->setImageEdgeInsets(c.imageInsets);
        button->layoutIfNeeded();
        EXPECT_EQ(button->imageView()->frame(), c.image) << c.name;
        EXPECT_EQ(button->titleLabel()->frame(), c.title) << c.name;
        CGRect content = button->contentRectForBounds(button->bounds());
        EXPECT_EQ(button->imageRectForContentRect(content), c.image) << c.name;
        EXPECT_EQ(button->titleRectForContentRect(content), c.title) << c.name;
    }
}

TEST_F(ButtonTest, ATitleTooLongForTheButtonIsCutToTheRoomLeft) {
    auto button = std::make_shared<UIButton>(CGRect{{0, 0}, {60, 30}});
    button->setTitle("A title much longer than sixty points", kNormal);
    button->setImage(image(20, 20), kNormal);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().origin.x, 0);
    EXPECT_EQ(button->titleLabel()->frame(), (CGRect{{20, button->titleLabel()->frame().origin.y},
                                                     {40, button->titleLabel()->frame().size.height}}));
    EXPECT_TRUE(button->titleLabel()->displayedLines().truncated);

    // A title allowed two lines wraps in the room instead.
    button->titleLabel()->setNumberOfLines(2);
    button->setFrame({{0, 0}, {120, 60}});
    button->layoutIfNeeded();
    const UIFont& font = button->titleLabel()->font();
    EXPECT_EQ(button->titleLabel()->frame().size.height, std::ceil(2 * font.lineHeight()));
    EXPECT_LE(button->titleLabel()->frame().size.width, 100);
    EXPECT_EQ(button->titleLabel()->displayedLines().lines.size(), 2u);
}

TEST_F(ButtonTest, TapHighlightsWhilePressedAndSendsTouchUpInside) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitleColor(UIColor::blackColor(), kNormal);
    button->setTitleColor(UIColor::grayColor(), kHighlighted);
    button->setTitle("Go", kNormal);
    std::vector<std::string> seen;
    button->addTarget(
        nullptr,
        [&](UIControl& c, const UIEvent*) {
            auto& b = static_cast<UIButton&>(c);
            seen.push_back(b.titleLabel()->textColor() == UIColor::grayColor() ? "down grey" : "down black");
        },
        UIControlEventTouchDown);
    button->addTarget(
        nullptr,
        [&](UIControl& c, const UIEvent*) {
            auto& b = static_cast<UIButton&>(c);
            seen.push_back(b.titleLabel()->textColor() == UIColor::grayColor() ? "up grey" : "up black");
        },
        UIControlEventTouchUpInside);
    button->simulateTap();
    EXPECT_EQ(seen, (std::vector<std::string>{"down grey", "up black"}));
}

TEST_F(ButtonTest, TypesStartWithTheirLook) {
    auto custom = UIButton::buttonWithType(UIButtonType::Custom);
    custom->setTitle("x", kNormal);
    EXPECT_EQ(custom->currentTitleColor(), UIColor::whiteColor());
    EXPECT_EQ(custom->titleLabel()->font(), UIFont::systemFontOfSize(15));

    auto system = UIButton::buttonWithType(UIButtonType::System);
    system->setTintColor(UIColor::redColor());
    system->setTitle("x", kNormal);
    EXPECT_EQ(system->titleLabel()->textColor(), UIColor::redColor()) << "tint changes reach the title";

    auto info = UIButton::buttonWithType(UIButtonType::InfoDark);
    EXPECT_EQ(info->frame().size, (CGSize{22, 22}));
    ASSERT_NE(info->currentImage(), nullptr);
    EXPECT_EQ(info->currentImage()->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
}

}  // namespace
