/*
 * Checks how UILabel sizes, lays out, truncates, shrinks, aligns and colours the shared sentence.
 * Expected values come from the TextMetrics layout and measuring functions rather than fixed
 * numbers. The label helper makes a label with given text and frame; each test then sets fonts,
 * line limits and frames before reading sizeThatFits, displayedLines or the current colour.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/WayfelTest.h"

namespace {

class LabelTest : public WayfelTest {
protected:
    static std::shared_ptr<UILabel> label(const std::string& text, const CGRect& frame = CGRectZero) {
        auto l = std::make_shared<UILabel>(frame);
        l->setText(text);
        return l;
    }
};

const std::string kSentence = "The quick brown fox jumps over the lazy dog";

TEST_F(LabelTest, StartsAsUIKitLabelsDo) {
    UILabel l;
    EXPECT_EQ(l.font(), UIFont::systemFontOfSize(17));
    EXPECT_EQ(l.textColor(), UIColor::blackColor());
    EXPECT_EQ(l.numberOfLines(), 1);
    EXPECT_EQ(l.lineBreakMode(), NSLineBreakMode::TruncatingTail);
    EXPECT_FALSE(l.isUserInteractionEnabled());
    // With no text, sizeThatFits returns zero regardless of the size offered.
    EXPECT_EQ(l.sizeThatFits({100, 100}), CGSizeZero) << "an empty label needs no room";
}

TEST_F(LabelTest, SingleLineFitsItsWholeTextWhateverWidthIsOffered) {
    auto l = label(kSentence);
    const UIFont& font = l->font();
    // A single-line label is sized by its whole unwrapped width and one line height, each rounded
    // up, whatever width is offered.
    CGSize expected{std::ceil(TextMetrics::widthOfText(kSentence, font)), std::ceil(font.lineHeight())};
    EXPECT_EQ(l->sizeThatFits({50, 10}), expected);
    EXPECT_EQ(l->sizeThatFits(CGSizeZero), expected);
    l->sizeToFit();
    EXPECT_EQ(l->frame().size, expected);
    EXPECT_EQ(l->debugText(), kSentence);
}

TEST_F(LabelTest, SeveralLinesWrapAtTheOfferedWidthUpToTheLimit) {
    auto l = label(kSentence);
    l->setFont(UIFont::systemFontOfSize(14));
    const double width = 120;
    // A limit of 0 means any number of lines. At width 120 the sentence wraps to at least two
    // lines under every limit tried.
    for (int lines : {0, 2, 3}) {
        l->setNumberOfLines(lines);
        TextLayout layout =
            TextMetrics::layoutText(kSentence, l->font(), width, lines, NSLineBreakMode::TruncatingTail);
        ASSERT_GE(layout.lines.size(), 2u);
        CGSize size = l->sizeThatFits({width, 1000});
        EXPECT_EQ(size, TextMetrics::ceilSize(layout.size)) << lines;
        EXPECT_LE(size.width, width);
        EXPECT_EQ(size.height, std::ceil(layout.lines.size() * l->font().lineHeight())) << lines;
    }
    l->setNumberOfLines(2);
    // A limit of 2 caps the height at two rounded line heights even though 1000 points are
    // offered.
    EXPECT_EQ(l->sizeThatFits({width, 1000}).height, std::ceil(2 * l->font().lineHeight()));
}

TEST_F(LabelTest, DisplayedLinesTruncateToTheBoundsAndTheLineLimit) {
    const UIFont font = UIFont::systemFontOfSize(17);
    // Half the sentence's width, rounded down, guarantees the text cannot fit on one line.
    const double width = std::floor(TextMetrics::widthOfText(kSentence, font) / 2);
    const double lineHeight = font.lineHeight();

    auto l = label(kSentence, {{0, 0}, {width, std::ceil(lineHeight)}});
    auto one = l->displayedLines();
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_TRUE(one.truncated);
    EXPECT_TRUE(one.lines[0].ends_with(TextMetrics::kEllipsis)) << one.lines[0];
    // Truncation happens without shrinking, because font adjustment is off by default.
    EXPECT_EQ(one.fontScale, 1);

    // Any number of lines, but the bounds hold two: the second is the one truncated.
    l->setNumberOfLines(0);
    l->setFrame({{0, 0}, {width, std::ceil(2 * lineHeight)}});
    auto two = l->displayedLines();
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_TRUE(two.truncated);
    EXPECT_TRUE(two.lines[1].ends_with(TextMetrics::kEllipsis)) << two.lines[1];

    // Room for everything: nothing is cut and the text sits in the middle of the height.
    l->setFrame({{0, 0}, {width, 200}});
    auto all = l->displayedLines();
    EXPECT_FALSE(all.truncated);
    EXPECT_GE(all.lines.size(), 2u);
    // Vertical centring puts the top at half the unused height, e.g. two lines leave (200 − 2 ×
    // lineHeight) / 2 above.
    EXPECT_NEAR(all.textRect.origin.y, (200 - all.lines.size() * lineHeight) / 2, 1e-9);
}

TEST_F(LabelTest, ShrinksToFitTheWidthDownToTheMinimumScale) {
    const UIFont font = UIFont::systemFontOfSize(14);
    const double natural = TextMetrics::widthOfText(kSentence, font);
    struct Case {
        const char* name;
        double width;
        double minimumScale;
        bool adjusts;
    };
    const Case cases[] = {
        {"fits already", natural + 5, 0.8, true},
        {"shrinks a little", natural * 0.9, 0.8, true},
        {"stops at the minimum", natural * 0.5, 0.8, true},
        {"minimum 0 never shrinks", natural * 0.5, 0, true},
        {"not adjusting", natural * 0.5, 0.8, false},
    };
    for (const auto& c : cases) {
        auto l = label(kSentence, {{0, 0}, {c.width, 30}});
        l->setFont(font);
        l->setAdjustsFontSizeToFitWidth(c.adjusts);
        l->setMinimumScaleFactor(c.minimumScale);
        double expected =
            c.adjusts ? TextMetrics::fittingFontScale(kSentence, font, c.width, c.minimumScale) : 1;
        auto shown = l->displayedLines();
        EXPECT_DOUBLE_EQ(shown.fontScale, expected) << c.name;
        // Only what the smallest allowed size still cannot fit is truncated.
        bool fitsShrunk = natural * expected <= c.width + 1e-6;
        EXPECT_EQ(shown.truncated, !fitsShrunk) << c.name;
    }
    // The expected scales are the ones the cases mean.
    EXPECT_NEAR(TextMetrics::fittingFontScale(kSentence, font, natural * 0.9, 0.8), 0.9, 1e-9);
    // Half the natural width would need 0.5, so the scale is clamped to the 0.8 minimum.
    EXPECT_EQ(TextMetrics::fittingFontScale(kSentence, font, natural * 0.5, 0.8), 0.8);
}

TEST_F(LabelTest, MultiLineShrinkUsesTheWholeBox) {
    const UIFont font = UIFont::systemFontOfSize(16);
    // 100 pt wide and two rounded line heights tall, so the shrink is judged against the whole
    // box.
    CGSize box{100, std::ceil(2 * font.lineHeight())};
    auto l = label(kSentence, {CGPointZero, box});
    l->setFont(font);
    l->setNumberOfLines(2);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumScaleFactor(0.5);
    double expected = TextMetrics::fittingFontScaleInSize(kSentence, font, box, 2, 0.5);
    // Guards that the box really forces a shrink, so the comparison below is not trivially 1.
    ASSERT_LT(expected, 1);
    auto shown = l->displayedLines();
    EXPECT_DOUBLE_EQ(shown.fontScale, expected);
    EXPECT_LE(shown.lines.size(), 2u);
}

TEST_F(LabelTest, TextRectAndAlignment) {
    const UIFont font = UIFont::systemFontOfSize(17);
    const double textWidth = TextMetrics::widthOfText("Hi", font);
    auto l = label("Hi", {{0, 0}, {100, 40}});
    // For one line the text rect starts at the bounds' origin and has the rounded-up size of the
    // text.
    EXPECT_EQ(l->textRectForBounds(l->bounds(), 1),
              (CGRect{{0, 0}, TextMetrics::ceilSize({textWidth, font.lineHeight()})}));

    struct Case {
        NSTextAlignment alignment;
        double x;
    };
    // Natural places "Hi" like Left. Center offsets by half the 100 pt left over after the text,
    // Right by all of it.
    for (const auto& c : {Case{NSTextAlignment::Left, 0}, Case{NSTextAlignment::Natural, 0},
                          Case{NSTextAlignment::Center, (100 - textWidth) / 2},
                          Case{NSTextAlignment::Right, 100 - textWidth}}) {
        l->setTextAlignment(c.alignment);
        EXPECT_NEAR(l->displayedLines().textRect.origin.x, c.x, 1e-9) << static_cast<int>(c.alignment);
    }
}

TEST_F(LabelTest, DrawingColourFollowsHighlightAndEnabled) {
    UILabel l;
    l.setTextColor(UIColor::redColor());
    l.setHighlighted(true);
    // With no highlighted colour set, highlighting falls back to the normal text colour.
    EXPECT_EQ(l.currentTextColor(), UIColor::redColor()) << "no highlighted colour set";
    l.setHighlightedTextColor(UIColor::whiteColor());
    EXPECT_EQ(l.currentTextColor(), UIColor::whiteColor());
    l.setHighlighted(false);
    l.setEnabled(false);
    // A disabled label draws its text colour at half alpha.
    EXPECT_EQ(l.currentTextColor(), UIColor::redColor().colorWithAlphaComponent(0.5));
}

}  // namespace
