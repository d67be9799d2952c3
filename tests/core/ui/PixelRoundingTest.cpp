/*
 * Tests pixel rounding and frame helpers on a screen scale chosen through useScale.
 * LXRectRoundedToPixels must round only the origin to the nearest 1/scale step, halves away from
 * zero, and leave the size as given, even a negative height. The frame helpers are checked for
 * moving, scaling about the centre, centring with rounding, and rounding a frame in place.
 */
#include <gtest/gtest.h>

#include "core/ui/LXRectRoundedToPixels.h"
#include "core/ui/UIScreen_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/WayfelTest.h"

namespace {

class PixelRoundingTest : public WayfelTest {
protected:
    // After this, pixelWidthInPoints is 1/scale, e.g. 0.5 at scale 2.
    void useScale(double scale) {
        changeDevice([scale](DeviceProfile& device) { device.scale = scale; });
    }
};

TEST_F(PixelRoundingTest, RoundsOriginToNearestPixelHalvesAwayFromZero) {
    struct Case {
        double scale;
        double in;
        double out;
    };
    // At scale 2, 10.25 is exactly 20.5 pixels and rounds away from zero to 21, giving 10.5;
    // -10.25 gives -10.5. At scale 3, 10.2 is 30.6 pixels, which rounds to 31, giving 31/3.
    const Case cases[] = {
        {2, 10.3, 10.5},     {2, 10.2, 10.0}, {2, 10.25, 10.5},      {2, -10.25, -10.5}, {2, -10.2, -10.0},
        {2, 10.75, 11.0},    {1, 10.5, 11.0}, {1, -10.5, -11.0},     {1, 10.49, 10.0},   {1, 0.3, 0.0},
        {3, 10.2, 31.0 / 3}, {3, 10.1, 10.0}, {3, 1.0 / 6, 1.0 / 3},
    };
    for (const auto& c : cases) {
        useScale(c.scale);
        EXPECT_DOUBLE_EQ(pixelWidthInPoints(UIScreen::mainScreen()), 1 / c.scale);
        CGRect rounded = LXRectRoundedToPixels(CGRectMake(c.in, c.in, 7.3, -2.6));
        EXPECT_DOUBLE_EQ(rounded.origin.x, c.out) << "scale " << c.scale << " x " << c.in;
        EXPECT_DOUBLE_EQ(rounded.origin.y, c.out) << "scale " << c.scale << " y " << c.in;
        EXPECT_EQ(rounded.size, CGSizeMake(7.3, -2.6));
    }
}

TEST_F(PixelRoundingTest, FrameHelpersMoveScaleAndCentreViews) {
    useScale(2);
    UIView view(CGRectMake(10, 20, 30, 40));

    setOriginLX(view, CGPointMake(1.25, 2.75));
    EXPECT_EQ(view.frame(), CGRectMake(1.25, 2.75, 30, 40));
    setOriginYCoordinate(view, 8);
    EXPECT_EQ(view.frame(), CGRectMake(1.25, 8, 30, 40));

    view.setFrame(CGRectMake(10, 20, 30, 40));
    // Scaling keeps the centre (25, 40). Width 60 and height 80 then put the origin at (25 - 30,
    // 40 - 40) = (-5, 0), and factor 0.5 undoes it.
    scaleFrameWithFactor(view, 2);
    EXPECT_EQ(view.frame(), CGRectMake(-5, 0, 60, 80));
    scaleFrameWithFactor(view, 0.5);
    EXPECT_EQ(view.frame(), CGRectMake(10, 20, 30, 40));

    // (10.3 - 2.5, 20.1 - 2.5) lands on the nearest half points.
    view.setFrame(CGRectMake(0, 0, 5, 5));
    setCenterAndIntegralise(view, CGPointMake(10.3, 20.1));
    EXPECT_EQ(view.frame(), CGRectMake(8.0, 17.5, 5, 5));

    view.setFrame(CGRectMake(0.2, 0.3, 5.1, 5.1));
    // At scale 2, x 0.2 is 0.4 pixels and rounds to 0, while y 0.3 is 0.6 pixels and rounds to
    // 0.5. The size is kept.
    integraliseFrame(view);
    EXPECT_EQ(view.frame(), CGRectMake(0, 0.5, 5.1, 5.1));
}

}  // namespace
