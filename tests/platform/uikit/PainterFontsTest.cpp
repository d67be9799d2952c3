#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/uikit/PainterFonts.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewPainter.h"
#include "tests/support/WayfelTest.h"

namespace {

class PainterFontsTest : public WayfelTest {};

std::string codePoints(const std::vector<char32_t>& characters) {
    std::string out;
    for (char32_t c : characters) {
        out += fmt::format("U+{:04X} ", static_cast<uint32_t>(c));
    }
    return out;
}

std::vector<uint8_t> paintedLabel(const std::string& text) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 60, 30));
    label->setBackgroundColor(UIColor::whiteColor());
    label->setText(text);
    return paintViewToPNGData(*label, 2);
}

TEST_F(PainterFontsTest, TheFacesItDrawsWithAreInstalled) {
    EXPECT_EQ(PainterFonts::missingFamilies(), std::vector<std::string>{})
        << "the painter draws text with these fonts; scripts/install-deps.sh installs them";
}

TEST_F(PainterFontsTest, ACharacterThePrimaryFaceLacksIsNotDrawnAsTheMissingGlyphBox) {
    // Beside each, an unassigned code point of the same width, which no face
    // has: what it paints is the box.
    const std::pair<const char*, const char*> cases[] = {
        {"\uFF1E", "\uFF00"},          // the mode line's fullwidth ">"
        {"\U0001F6A9", "\U0001F6EF"},  // and its flag
    };
    for (const auto& [shown, box] : cases) {
        EXPECT_TRUE(paintedLabel(shown) != paintedLabel(box)) << shown << " paints as the missing-glyph box";
    }
}

TEST_F(PainterFontsTest, EachCharacterDrawsInTheFirstFaceThatHasIt) {
    const PainterTextStyle sans;
    auto faceOf = [&](const char* text) {
        std::vector<PainterFonts::Run> runs = PainterFonts::runs(text, sans);
        return runs.size() == 1 ? runs[0].face : nullptr;
    };
    cairo_font_face_t* primary = faceOf("a");
    cairo_font_face_t* cjk = faceOf("\uFF1E");
    cairo_font_face_t* emoji = faceOf("\U0001F6A9");
    ASSERT_TRUE(primary && cjk && emoji);
    EXPECT_EQ(std::set({primary, cjk, emoji}).size(), 3u);

    std::vector<PainterFonts::Run> mode =
        PainterFonts::runs("Walk \uFF1E Bus 24 \uFF1E Walk \U0001F6A9", sans);
    std::vector<std::string> texts;
    std::vector<cairo_font_face_t*> faces;
    for (const auto& run : mode) {
        texts.push_back(run.text);
        faces.push_back(run.face);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Walk ", "\uFF1E", " Bus 24 ", "\uFF1E", " Walk ", "\U0001F6A9"}));
    EXPECT_EQ(faces, (std::vector<cairo_font_face_t*>{primary, cjk, primary, cjk, primary, emoji}));

    // Emoji presentation picks the emoji face over a text face that has the
    // character, and U+FE0E picks the text face back; the selectors, joiners
    // and controls are not drawn; a tab is four spaces.
    EXPECT_EQ(faceOf("\u2615"), emoji);
    EXPECT_EQ(faceOf("\u2615\uFE0E"), primary);
    EXPECT_EQ(faceOf("\u2600"), primary);
    EXPECT_EQ(faceOf("\u2600\uFE0F"), emoji);
    EXPECT_EQ(PainterFonts::runs("\u2615\uFE0E", sans)[0].text, "\u2615");
    EXPECT_EQ(PainterFonts::runs("a\tb\x01\u200B", sans)[0].text, "a    b");
    EXPECT_TRUE(PainterFonts::runs("\u200D\uFE0F\n", sans).empty());
}

TEST_F(PainterFontsTest, TextsOfEveryScriptAndSymbolDrawNoMissingGlyph) {
    const char* texts[] = {
        "Walk \uFF1E Bus 24 \uFF1E Walk \U0001F6A9",  // the route text's mode line
        "\u00D7 \u2190 \u1405 \u140A",                // the bar buttons' glyphs
        "\u2605\u2605\u2605\u2606\u2606 Caf\u00E9 \u2013 \u00A92015 \u2019 \u2026",
        "Stra\u00DFe \u00C4\u00D6\u00DC \u201Eja\u201C 8:50\u202FPM 1\u00A0km",
        "\u6771\u4EAC\u99C5 \u3068\u3046\u304D\u3087\u3046 \uC11C\uC6B8",  // CJK and Hangul
        "Cafe\u0301 \u0394\u03B5\u03BB\u03C6\u03BF\u03AF \u041C\u043E\u0441\u043A\u0432\u0430",
        "\u0928\u092E\u0938\u094D\u0924\u0947 \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",  // from any face that
                                                                                      // has them
        "\u2615 1\uFE0F\u20E3 \U0001F469\u200D\U0001F4BB \U0001F1EC\U0001F1E7 \U0001F44D\U0001F3FD",
        "\u2192 \u2264 \u221E \u2713 \u2600 \u26A0\uFE0F",
    };
    for (const PainterTextStyle& style : PainterFonts::stylesOfAllFonts()) {
        for (const char* text : texts) {
            EXPECT_EQ(codePoints(PainterFonts::missingGlyphs(text, style)), "")
                << text << " (design " << static_cast<int>(style.design) << ", bold " << style.bold << ")";
        }
    }
    // The check sees a box where one is drawn.
    EXPECT_EQ(PainterFonts::missingGlyphs("a\uFF00b", {}), std::vector<char32_t>{0xFF00});
}

}  // namespace
