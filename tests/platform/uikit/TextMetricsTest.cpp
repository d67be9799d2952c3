/*
 * Checks TextMetrics' measuring and line layout against a 10-point face whose advances are known,
 * so every expected width can be worked out by hand. The tests cover UTF-8 decoding with
 * replacement characters, single-block sizes, a table of wrap and truncation cases, word-break
 * reporting, platform-style rounding of bounding rects, and the font scale that shrinks text to
 * fit. The layout table also checks rules that every result must keep. Each line's width equals
 * its own text measured alone. No line is wider than the limit, except a lone ellipsis. The height
 * is 12 per line shown.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/TextMetrics.h"

namespace {

// At 10 points of the regular width every digit is 5.56, a space 2.78, a
// hyphen 3.33, the ellipsis 10 and a line 12 high.
const UIFont kFont = UIFont::fontWithName("Avenir", 10);

// Collects only the text of each laid-out line, so a whole layout can be compared with one
// expected vector.
std::vector<std::string> texts(const TextLayout& layout) {
    std::vector<std::string> lines;
    for (const TextLine& line : layout.lines) {
        lines.push_back(line.text);
    }
    return lines;
}

// Each case decodes the whole byte string one code point per call. In every case here, each byte
// of an invalid or cut-short sequence becomes its own replacement character, as the expected
// strings count them.
TEST(TextMetricsTest, NextCodePointNeverReadsPastTheEnd) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    const Case cases[] = {
        {"a\xE2\x82\xAC", U"a\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xFF", U"\uFFFD"},
        {"\xE2\x82", U"\uFFFD\uFFFD"},                      // cut short at the end
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xE2x", U"\uFFFDx"},
    };
    for (const Case& c : cases) {
        std::u32string decoded;
        // nextCodePoint advances offset itself, so this loop ends only if each call moves it
        // forward and never past the end of the bytes.
        for (size_t offset = 0; offset < c.bytes.size();) {
            decoded.push_back(TextMetrics::nextCodePoint(c.bytes, offset));
        }
        EXPECT_EQ(decoded, c.expected) << c.bytes;
    }
    // Measuring goes through the same decoding: the two cut-short bytes become two replacement
    // characters, measured at 6.0 each.
    EXPECT_NEAR(TextMetrics::widthOfText("\xE2\x82", kFont), 2 * 6.0, 1e-12);
}

TEST(TextMetricsTest, SizeWithFontBreaksOnlyAtLineBreaks) {
    // Empty text measures zero in both directions, not one empty line of height 12.
    EXPECT_EQ(TextMetrics::sizeWithFont("", kFont), CGSizeZero);
    const CGSize one = TextMetrics::sizeWithFont("12 34", kFont);
    // Four digits and a space: 4 × 5.56 + 2.78 = 25.02.
    EXPECT_NEAR(one.width, 25.02, 1e-9);
    EXPECT_NEAR(one.height, 12, 1e-9);
    // \r\n counts as one break and a lone \r as another, while the final \n adds no line. That
    // gives three lines, the widest "123" at 3 × 5.56 = 16.68, and 3 × 12 = 36 high.
    const CGSize three = TextMetrics::sizeWithFont("1\r\n123\r1\n", kFont);
    EXPECT_NEAR(three.width, 16.68, 1e-9);
    EXPECT_NEAR(three.height, 36, 1e-9);
}

TEST(TextMetricsTest, LayoutTable) {
    struct Case {
        const char* label;
        std::string text;
        double width;
        int lines;
        NSLineBreakMode mode;
        std::vector<std::string> expected;
        bool truncated;
    };
    using M = NSLineBreakMode;
    // A width of 0 sets no width limit, and 0 lines sets no line limit. "12345" is 5 × 5.56 =
    // 27.8, so it fits exactly. "123…" is 3 × 5.56 + 10 = 26.68, while "1234…" would be 32.24. At
    // 14, "1 2" (13.9) fits but "12 34" (25.02) does not. At 22, "34…" is 11.12 + 10 = 21.12.
    const Case cases[] = {
        {"fits exactly", "12345", 27.8, 0, M::WordWrap, {"12345"}, false},
        {"fits exactly on one truncating line", "12345", 27.8, 1, M::TruncatingTail, {"12345"}, false},
        {"one character too long, tail", "123456", 27.8, 1, M::TruncatingTail, {"123\u2026"}, true},
        {"one character too long, head", "123456", 27.8, 1, M::TruncatingHead, {"\u2026456"}, true},
        {"one character too long, middle", "123456", 27.8, 1, M::TruncatingMiddle, {"1\u202656"}, true},
        {"one character too long, clip", "123456", 27.8, 1, M::Clip, {"12345"}, true},
        {"one character too long, word wrap", "123456", 27.8, 0, M::WordWrap, {"12345", "6"}, false},
        {"words wrap at spaces", "12 34 56", 14, 0, M::WordWrap, {"12", "34", "56"}, false},
        {"spaces hang at the end of a line", "12    34", 14, 0, M::WordWrap, {"12", "34"}, false},
        {"hyphens break", "12-34", 20, 0, M::WordWrap, {"12-", "34"}, false},
        {"long word breaks between characters",
         "1234567890",
         20,
         0,
         M::WordWrap,
         {"123", "456", "789", "0"},
         false},
        {"long word after a short one", "1 2345", 14, 0, M::WordWrap, {"1", "23", "45"}, false},
        {"character wrap ignores words", "1 2345", 14, 0, M::CharWrap, {"1 2", "34", "5"}, false},
        {"newline", "12\n34", 0, 0, M::WordWrap, {"12", "34"}, false},
        {"empty lines between breaks", "1\n\n2", 0, 0, M::WordWrap, {"1", "", "2"}, false},
        {"a final line break adds no line", "12\n", 0, 0, M::WordWrap, {"12"}, false},
        {"empty text", "", 100, 0, M::TruncatingTail, {}, false},
        {"two lines, tail", "12 34 56 78", 22, 2, M::TruncatingTail, {"12", "34\u2026"}, true},
        {"two lines, word wrap drops the rest", "12 34 56 78", 22, 2, M::WordWrap, {"12", "34"}, true},
        {"one line shows the first paragraph", "12\n34", 0, 1, M::TruncatingTail, {"12\u2026"}, true},
        {"hidden paragraphs, unlimited width", "1\n2\n3", 0, 2, M::TruncatingTail, {"1", "2\u2026"}, true},
        {"nothing but the ellipsis fits", "123", 4, 1, M::TruncatingTail, {"\u2026"}, true},
        {"a mark stays with its letter",
         "e\u0301e\u0301e\u0301",
         6,
         0,
         M::CharWrap,
         {"e\u0301", "e\u0301", "e\u0301"},
         false},
        {"CJK breaks between characters",
         "\u4E2D\u6587\u5B57",
         20,
         0,
         M::WordWrap,
         {"\u4E2D\u6587", "\u5B57"},
         false},
    };
    // SCOPED_TRACE attaches the case label to every failure reported in this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TextLayout layout = TextMetrics::layoutText(c.text, kFont, c.width, c.lines, c.mode);
        EXPECT_EQ(texts(layout), c.expected);
        EXPECT_EQ(layout.truncated, c.truncated);
        // Every line shown, empty ones included, adds one 12-point line height.
        EXPECT_NEAR(layout.size.height, 12.0 * static_cast<double>(c.expected.size()), 1e-9);
        double widest = 0;
        for (const TextLine& line : layout.lines) {
            EXPECT_NEAR(line.width, TextMetrics::widthOfText(line.text, kFont), 1e-9) << line.text;
            // A lone ellipsis is exempt because it is 10 wide, more than the 4 allowed in the case
            // where nothing else fits.
            if (c.width > 0 && line.text != TextMetrics::kEllipsis) {
                EXPECT_LE(line.width, c.width + 1e-9) << line.text;
            }
            widest = std::max(widest, line.width);
        }
        // The layout is exactly as wide as its widest line, with no rounding.
        EXPECT_DOUBLE_EQ(layout.size.width, widest);
    }
}

TEST(TextMetricsTest, BrokenWordsAreReported) {
    // Ten digits at width 20 must be split inside the word; three two-digit words at width 14 each
    // fit on a line of their own.
    EXPECT_TRUE(TextMetrics::layoutText("1234567890", kFont, 20, 0, NSLineBreakMode::WordWrap).brokeWord);
    EXPECT_FALSE(TextMetrics::layoutText("12 34 56", kFont, 14, 0, NSLineBreakMode::WordWrap).brokeWord);
}

TEST(TextMetricsTest, BoundingRectRoundsUpLikeThePlatform) {
    // Each of the three lines is 11.12 wide and rounds up to 12; three lines of 12 give 36.
    EXPECT_EQ(TextMetrics::boundingRectWithSize("12 34 56", kFont, {14, 1e9}, true),
              CGRectMake(0, 0, 12, 36));
    // A height of two lines keeps two.
    EXPECT_EQ(TextMetrics::boundingRectWithSize("12 34 56", kFont, {14, 25}, true), CGRectMake(0, 0, 12, 24));
    // 19.2 points of line height round up; whole numbers stay whole.
    const UIFont sixteen = UIFont::fontWithName("Avenir", 16);
    // "1" at 16 points is 1.6 × 5.56 = 8.896 wide and rounds to 9, and the 19.2 line height rounds
    // to 20. A zero size here sets no limit.
    EXPECT_EQ(TextMetrics::boundingRectWithSize("1", sixteen, {0, 0}, true).size, CGSizeMake(9, 20));
    EXPECT_EQ(TextMetrics::boundingRectWithSize("1\n2", kFont, {100, 0}, false),
              CGRectMake(0, -9.5, 14, 12));  // one line, the break read as a space: 5.56 + 2.78 + 5.56
    // A tiny excess over a whole number does not cost a whole extra point.
    EXPECT_EQ(TextMetrics::ceilPoints(18.0000000001), 18);
    EXPECT_EQ(TextMetrics::ceilPoints(19.2), 20);
    EXPECT_EQ(TextMetrics::ceilSize({0.5, 12}), CGSizeMake(1, 12));
}

TEST(TextMetricsTest, ShrinkScale) {
    // "12345" is 27.8 wide.
    struct Case {
        double width;
        double minimum;
        double expected;
    };
    const Case cases[] = {
        {13.9, 0.3, 0.5},  // shrinks exactly as far as needed
        {13.9, 0.8, 0.8},  // no further than the minimum
        {30, 0.5, 1},      // fits already
        {13.9, 0, 1},      // no minimum: no shrinking
    };
    for (const Case& c : cases) {
        // Worked: 13.9 / 27.8 = 0.5. With a minimum of 0.8 the result stops at 0.8. A width of 30
        // is already at least 27.8, so it needs no shrinking.
        EXPECT_DOUBLE_EQ(TextMetrics::fittingFontScale("12345", kFont, c.width, c.minimum), c.expected)
            << c.width << " " << c.minimum;
    }
    // The shrunken font must really fit: 27.8 × 0.5 = 13.9.
    const double scale = TextMetrics::fittingFontScale("12345", kFont, 13.9, 0.3);
    EXPECT_LE(TextMetrics::widthOfText("12345", kFont.fontWithSize(10 * scale)), 13.9 + 1e-9);

    // Two lines: each four-digit word (22.24) must fit 20 without breaking, so 0.89.
    EXPECT_DOUBLE_EQ(TextMetrics::fittingFontScaleInSize("1234 5678", kFont, {20, 30}, 2, 0.5), 0.89);
    // Too little height for two lines at any allowed scale gives the minimum.
    EXPECT_DOUBLE_EQ(TextMetrics::fittingFontScaleInSize("1234 5678", kFont, {20, 5}, 2, 0.5), 0.5);
}

}  // namespace
