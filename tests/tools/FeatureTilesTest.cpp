#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "tests/support/WayfelTest.h"
#include "tools/LXGridTile.h"
#include "tools/LXMajorFeatureTile.h"
#include "tools/LXMinorFeatureTile.h"

namespace {

class FeatureTilesTest : public WayfelTest {};

// "x y w h" as the layout dumps write numbers, so a difference reads plainly.
std::string text(const CGRect& r) {
    return formatDumpNumber(r.origin.x) + " " + formatDumpNumber(r.origin.y) + " " +
           formatDumpNumber(r.size.width) + " " + formatDumpNumber(r.size.height);
}

std::shared_ptr<UIView> iconOfHeight(double height) {
    return std::make_shared<UIView>(CGRect{{0, 0}, {24, height}});
}

// A picture of `size` points drawn at scale 1.
std::shared_ptr<UIImageView> pictureOfSize(CGSize size) {
    return std::make_shared<UIImageView>(UIImage::imageWithColor(UIColor::redColor(), size));
}

const std::string kOneLine = "Search";
const std::string kLong =
    "Touch and hold anywhere on the map to drop a pin. Its bubble names the place and leads to its details, "
    "where you can share it, keep it as a bookmark or ask for directions to it.";

TEST_F(FeatureTilesTest, EveryTileHasTheGreyLookAndABareFeatureTileNeedsNoHeight) {
    LXGridTile plain;
    LXFeatureTile feature(CGRect{{5, 5}, {100, 100}});
    for (const LXGridTile* tile :
         {static_cast<const LXGridTile*>(&plain), static_cast<const LXGridTile*>(&feature)}) {
        EXPECT_EQ(tile->backgroundColor(), UIColor::colorWithWhite(0.94));
        EXPECT_EQ(tile->layer().borderColor, UIColor::colorWithWhite(0.8));
        EXPECT_EQ(tile->layer().borderWidth, 1);
    }
    EXPECT_EQ(plain.frame(), CGRectZero);
    EXPECT_EQ(feature.layoutForWidth(310), 0);
}

TEST_F(FeatureTilesTest, AMinorTileCentresTheShorterOfIconAndTextOnTheTaller) {
    struct Case {
        double iconHeight;
        const std::string& text;
        double width;
        const char* label;
        double iconCentreY;
        double height;
    };
    const Case cases[] = {
        // A 30-point icon beside one line: the line is centred on the icon.
        {30, kOneLine, 310, "40 11 265 20", 20, 40},
        // The text is taller: it starts 6 points down and sets the height.
        {30, kLong, 310, "40 6 265 96", 53, 106},
        {30, kLong, 230, "40 6 185 154", 82, 164},
        // No icon height at all.
        {0, kOneLine, 310, "40 6 265 20", 15, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iconHeight << " " << c.width << " " << c.text.size());
        auto tile = LXMinorFeatureTile::featureWithIconView(iconOfHeight(c.iconHeight), c.text);
        EXPECT_EQ(tile->layoutForWidth(c.width), c.height);
        EXPECT_EQ(text(tile->label()->frame()), c.label);
        EXPECT_EQ(tile->iconView()->center().x, 20);
        EXPECT_EQ(tile->iconView()->center().y, c.iconCentreY);
    }
}

TEST_F(FeatureTilesTest, AMajorTileStacksTitleTextAndAPictureAsWideAsTheText) {
    struct Case {
        CGSize picture;  // zero: no picture at all
        double width;
        const char* title;
        const char* help;
        const char* image;
        const char* height;
    };
    const Case cases[] = {
        {{600, 400}, 310, "5 5 300 22", "5 39.5 300 96", "5 148 300 200", "353"},
        {{600, 400}, 540, "5 5 530 22", "5 39.5 530 58", "5 110 530 353.33", "468.33"},
        {{240, 160}, 230, "5 5 220 22", "5 39.5 220 135", "5 187 220 146.67", "338.67"},
        // Without a picture, or with one of no width, the picture takes no room.
        {{0, 0}, 310, "5 5 300 22", "5 39.5 300 96", "5 148 300 0", "153"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << " at " << c.width);
        auto tile = LXMajorFeatureTile::featureWithImageView(
            c.picture.width > 0 ? pictureOfSize(c.picture) : std::make_shared<UIImageView>(), kLong,
            "Hotels at a Glance");
        EXPECT_EQ(formatDumpNumber(tile->layoutForWidth(c.width)), c.height);
        EXPECT_EQ(text(tile->titleLabel()->frame()), c.title);
        EXPECT_EQ(text(tile->helpLabel()->frame()), c.help);
        EXPECT_EQ(text(tile->imageView()->frame()), c.image);
    }
    // A null image view is replaced by an empty one rather than crashing the layout.
    auto bare = LXMajorFeatureTile::featureWithImageView(nullptr, "", "");
    EXPECT_EQ(bare->layoutForWidth(310), 5 + 12.5 + 12.5 + 5 + bare->titleLabel()->frame().size.height);
}

TEST_F(FeatureTilesTest, IconsAreTemplatesWhenTintedScaledAboutTheirCentreAndAnimationsStartAtOnce) {
    const UIColor grey = UIColor::colorWithWhite(0.12);
    auto still =
        LXMinorFeatureTile::iconViewForPicture(LXFeaturePicture::image("search_help"), 0.65, true, grey);
    ASSERT_TRUE(still->image());
    EXPECT_EQ(still->image()->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(still->tintColor(), grey);
    EXPECT_NEAR(still->frame().size.width, 26, 0.001);  // a 40-point picture
    EXPECT_NEAR(still->center().x, 20, 0.001);

    auto asDrawn =
        LXMinorFeatureTile::iconViewForPicture(LXFeaturePicture::image("pin_man_blue"), 1.0, false, grey);
    EXPECT_EQ(asDrawn->image()->renderingMode(), UIImageRenderingMode::Automatic);
    EXPECT_EQ(asDrawn->frame().size, UIImage::imageNamed("pin_man_blue")->size());

    // Two pictures over four seconds: each shows for two.
    auto animated = LXMinorFeatureTile::iconViewForPicture(
        LXFeaturePicture::animation({"current_location", "current_location_oriented"}, 4), 0.7, true, grey);
    ASSERT_TRUE(animated->isAnimating());
    EXPECT_EQ(animated->animationImages().size(), 2u);
    EXPECT_EQ(animated->currentAnimationFrame(), 0);
    loop().advance(1.9);
    EXPECT_EQ(animated->currentAnimationFrame(), 0);
    loop().advance(0.2);
    EXPECT_EQ(animated->currentAnimationFrame(), 1);
    loop().advance(2);
    EXPECT_EQ(animated->currentAnimationFrame(), 0);
    EXPECT_TRUE(animated->drawsTemplateImage());

    // An animation needs two pictures at least; a missing picture still makes an (empty) icon.
    EXPECT_EQ(
        LXMinorFeatureTile::iconViewForPicture(LXFeaturePicture::animation({"traffic"}, 4), 1, true, grey),
        nullptr);
    auto missing =
        LXMinorFeatureTile::iconViewForPicture(LXFeaturePicture::image("no_such_picture"), 0.5, true, grey);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->frame().size, CGSizeZero);
    UIImage::forgetMissingImageNames();  // missed on purpose
}

}  // namespace
