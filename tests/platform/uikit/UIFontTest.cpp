/*
 * Checks UIFont's face names, advance widths and vertical metrics through the WayfelTest fixture,
 * which also exposes the log. Widths are read through TextMetrics::widthOfText, so a face's
 * advances and the text measurer are checked together. An unknown face name must fall back to the
 * system face and be logged once per name in the process, which is why that test builds a new name
 * on every run.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIFont.h"
#include "tests/support/WayfelTest.h"

namespace {

class UIFontTest : public WayfelTest {};

// "Wayfel 123" is 5020/1000 em at the regular width; each face scales it by its weight.
TEST_F(UIFontTest, SameTextMeasuresByWeight) {
    // Each width is a multiple of 80.32 = 5.02 em × 16. Light is 0.97 of it and medium 1.03. Heavy
    // is 1.08 and Bodoni bold 1.04. Helvetica Neue bold and the bold system face are 1.06, and the
    // system face is 1.0.
    struct Case {
        UIFont font;
        std::string name;
        std::string family;
        double width;
    };
    const Case cases[] = {
        {UIFont::fontWithName("Avenir-Light", 16), "Avenir-Light", "Avenir", 77.9104},
        {UIFont::fontWithName("Avenir", 16), "Avenir", "Avenir", 80.32},
        {UIFont::fontWithName("Avenir-Medium", 16), "Avenir-Medium", "Avenir", 82.7296},
        {UIFont::fontWithName("Avenir-Heavy", 16), "Avenir-Heavy", "Avenir", 86.7456},
        {UIFont::fontWithName("BodoniSvtyTwoITCTT-Bold", 16), "BodoniSvtyTwoITCTT-Bold", "Bodoni 72",
         83.5328},
        {UIFont::fontWithName("HelveticaNeue-Bold", 16), "HelveticaNeue-Bold", "Helvetica Neue", 85.1392},
        {UIFont::systemFontOfSize(16), ".HelveticaNeueInterface-Regular", ".Helvetica Neue Interface", 80.32},
        {UIFont::boldSystemFontOfSize(16), ".HelveticaNeueInterface-MediumP4", ".Helvetica Neue Interface",
         85.1392},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font.fontName(), c.name);
        EXPECT_EQ(c.font.familyName(), c.family);
        EXPECT_DOUBLE_EQ(c.font.pointSize(), 16);
        EXPECT_NEAR(TextMetrics::widthOfText("Wayfel 123", c.font), c.width, 1e-9);
    }
    // The four weights the app uses must stay distinguishable.
    EXPECT_LT(TextMetrics::widthOfText("Wayfel", cases[0].font),
              TextMetrics::widthOfText("Wayfel", cases[1].font));
    // Medium must stay narrower than heavy, just as light must stay narrower than regular above.
    EXPECT_LT(TextMetrics::widthOfText("Wayfel", cases[2].font),
              TextMetrics::widthOfText("Wayfel", cases[3].font));
}

TEST_F(UIFontTest, VerticalMetricsScaleWithSize) {
    const UIFont font = UIFont::fontWithName("Avenir-Medium", 16);
    // At 16 points the line height is 1.2 em, the ascender 0.95 em and the descender −0.25 em, so
    // ascender minus descender is the whole line height. Cap height is 0.708 em.
    EXPECT_NEAR(font.lineHeight(), 19.2, 1e-12);
    EXPECT_NEAR(font.ascender(), 15.2, 1e-12);
    EXPECT_NEAR(font.descender(), -4, 1e-12);
    EXPECT_NEAR(font.ascender() - font.descender(), font.lineHeight(), 1e-12);
    EXPECT_NEAR(font.capHeight(), 11.328, 1e-12);

    // A new size keeps the face and scales every metric: 1.2 em at 32 points is 38.4.
    const UIFont larger = font.fontWithSize(32);
    EXPECT_EQ(larger.fontName(), "Avenir-Medium");
    EXPECT_NEAR(larger.lineHeight(), 38.4, 1e-12);
    EXPECT_EQ(larger.description(), "Avenir-Medium 32");
    // Equality takes the size into account, and going back to 16 gives a font equal to the
    // original.
    EXPECT_FALSE(larger == font);
    EXPECT_TRUE(larger.fontWithSize(16) == font);

    // Sizes that are not sizes give a font that measures nothing rather than garbage.
    EXPECT_EQ(UIFont::systemFontOfSize(std::nan("")).pointSize(), 0);
    EXPECT_EQ(UIFont::systemFontOfSize(-3).lineHeight(), 0);
}

TEST_F(UIFontTest, UnknownNameFallsBackToSystemFaceAndLogsOnce) {
    // The process remembers the names it has warned about: a fresh name per run keeps the test repeatable.
    static int run = 0;
    // run is static, so a repeated run of this test in the same process gets a fresh name, and the
    // once-per-name warning shows up again.
    const std::string name = "Zapfino-Unknown-Face-" + std::to_string(++run);
    const UIFont first = UIFont::fontWithName(name, 12);
    const UIFont second = UIFont::fontWithName(name, 14);
    // The fallback takes the system face's name but keeps the size that was asked for.
    EXPECT_EQ(first.fontName(), UIFont::systemFontOfSize(12).fontName());
    EXPECT_DOUBLE_EQ(second.pointSize(), 14);
    const std::vector<std::string> lines = Log::lines();
    // Two look-ups of the same unknown name must leave exactly one log line that mentions it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(name) != line.npos; }),
              1);
}

TEST_F(UIFontTest, CharactersMeasureByKind) {
    const UIFont font = UIFont::fontWithName("Avenir", 10);
    const double em = 10;
    struct Case {
        const char* label;
        char32_t character;
        double width;
    };
    // Accented and stroked letters take the advance of their base letter. Ideographs, hangul and
    // the ellipsis are 1 em, emoji 1.2 em and Cyrillic 0.6 em. Combining marks, the joiner and
    // newline take no width. Digit and space match the 5.56 and 2.78 used by the TextMetrics
    // tests.
    const Case cases[] = {
        {"e acute measures as e", U'é', font.advanceOfCharacter('e')},
        {"L stroke measures as L", U'Ł', font.advanceOfCharacter('L')},
        {"Vietnamese e with two marks measures as e", U'\u1EC7', font.advanceOfCharacter('e')},
        {"O horn measures as O", U'\u01A0', font.advanceOfCharacter('O')},
        {"ideograph", U'中', 1.0 * em},
        {"hangul", U'한', 1.0 * em},
        {"emoji", U'\U0001F600', 1.2 * em},
        {"combining acute", U'\u0301', 0},
        {"zero width joiner", U'\u200D', 0},
        {"cyrillic", U'Ж', 0.6 * em},
        {"ellipsis", U'\u2026', 1.0 * em},
        {"newline", U'\n', 0},
        {"digit", U'7', 0.556 * em},
        {"space", U' ', 0.278 * em},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(font.advanceOfCharacter(c.character), c.width, 1e-12) << c.label;
    }
}

}  // namespace
