#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "core/ui/UIImage_TintableImage.h"
#include "tests/support/WayfelTest.h"

namespace {

class TintedImageTest : public WayfelTest {
protected:
    // 4 x 4 points at scale 2: opaque dark grey in the top-left quarter and
    // along the whole bottom row of points, transparent elsewhere.
    static std::shared_ptr<UIImage> shape() {
        return UIImage::imageWithSize({4, 4}, 2, [](cairo_t* cr) {
            cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 1);
            cairo_rectangle(cr, 0, 0, 2, 2);
            cairo_rectangle(cr, 0, 3, 4, 1);
            cairo_fill(cr);
        });
    }

    static bool near(const UIImage::Pixel& pixel, const UIImage::Pixel& expected, int tolerance = 2) {
        return std::abs(pixel.red - expected.red) <= tolerance &&
               std::abs(pixel.green - expected.green) <= tolerance &&
               std::abs(pixel.blue - expected.blue) <= tolerance &&
               std::abs(pixel.alpha - expected.alpha) <= tolerance;
    }
};

TEST_F(TintedImageTest, NoColourReturnsTheSameImage) {
    auto image = shape();
    EXPECT_EQ(tintedImageWithStartColor(image, std::nullopt, std::nullopt), image);
    EXPECT_EQ(tintedImageWithStartColor(nullptr, UIColor::redColor(), std::nullopt), nullptr);
}

TEST_F(TintedImageTest, OneColourFillsTheShapeFlatAndKeepsTransparency) {
    auto image = shape();
    // The start colour alone, and the end colour alone, both tint flat.
    for (auto tinted : {tintedImageWithStartColor(image, UIColor::redColor(), std::nullopt),
                        tintedImageWithStartColor(image, std::nullopt, UIColor::redColor())}) {
        ASSERT_TRUE(tinted);
        EXPECT_NE(tinted, image);
        EXPECT_EQ(tinted->size(), image->size());
        EXPECT_EQ(tinted->scale(), 2);
        ASSERT_EQ(tinted->pixelWidth(), 8);
        const UIImage::Pixel red{255, 0, 0, 255};
        EXPECT_TRUE(near(tinted->pixelAt(0, 0), red));
        EXPECT_TRUE(near(tinted->pixelAt(3, 3), red));
        EXPECT_TRUE(near(tinted->pixelAt(7, 7), red));
        EXPECT_EQ(tinted->pixelAt(7, 0).alpha, 0);
        EXPECT_EQ(tinted->pixelAt(5, 4).alpha, 0);
    }
}

TEST_F(TintedImageTest, GradientRunsFromStartAtTopToEndAtBottom) {
    auto square = UIImage::imageWithColor(UIColor::blackColor(), {10, 10}, 1);
    auto tinted = tintedImageWithStartColor(square, UIColor::redColor(), UIColor::blueColor());
    ASSERT_TRUE(tinted);
    UIImage::Pixel top = tinted->pixelAt(5, 0);
    UIImage::Pixel bottom = tinted->pixelAt(5, 9);
    EXPECT_GT(top.red, 220);
    EXPECT_LT(top.blue, 35);
    EXPECT_GT(bottom.blue, 220);
    EXPECT_LT(bottom.red, 35);
    EXPECT_EQ(tinted->pixelAt(0, 5), tinted->pixelAt(9, 5));
}

TEST_F(TintedImageTest, ImageWithColorIsOnePointAtScaleOne) {
    auto image = imageWithColor(UIColor::colorWithWhite(0.11, 0.85));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(1, 1));
    EXPECT_EQ(image->scale(), 1);
    EXPECT_TRUE(near(image->pixelAt(0, 0), {28, 28, 28, 217}));
}

}  // namespace
