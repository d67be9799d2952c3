/*
 * Checks that the four app-wide font constructors return the Avenir faces for light, default,
 * medium and heavy, at the requested point size. Each *FontName() function must match the name of
 * the face its constructor yields.
 */
#include <gtest/gtest.h>

#include "core/ui/UIFont_additions.h"

namespace {

// Each weight must be a face the platform really has, not its fallback.
TEST(FontTest, FourWeightsAreDistinctFacesOfTheRequestedSize) {
    EXPECT_EQ(appWideLightFontWithSize(13).fontName(), "Avenir-Light");
    EXPECT_EQ(appWideDefaultFontWithSize(15).fontName(), "Avenir");
    EXPECT_EQ(appWideMediumFontWithSize(16).fontName(), "Avenir-Medium");
    EXPECT_EQ(appWideHeavyFontWithSize(18.5).fontName(), "Avenir-Heavy");
    // A fractional size is kept as given.
    EXPECT_EQ(appWideHeavyFontWithSize(18.5).pointSize(), 18.5);
    EXPECT_EQ(lightFontName(), appWideLightFontWithSize(1).fontName());
    EXPECT_EQ(defaultFontName(), appWideDefaultFontWithSize(1).fontName());
    EXPECT_EQ(mediumFontName(), appWideMediumFontWithSize(1).fontName());
    EXPECT_EQ(heavyFontName(), appWideHeavyFontWithSize(1).fontName());
}

}  // namespace
