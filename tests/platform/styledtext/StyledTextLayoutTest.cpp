#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/styledtext/StyledTextLayout.h"
#include "tests/support/WayfelTest.h"

namespace {

class StyledTextLayoutTest : public WayfelTest {
protected:
    static StyledText html(const std::string& markup, double lineHeightMultiplier = 1) {
        StyledTextOptions o;
        o.defaultFontFamily = "Avenir";
        o.lineHeightMultiplier = lineHeightMultiplier;
        return StyledText::fromHTML(markup, o);
    }
    static UIFont avenir(double size = 12) { return UIFont::fontWithName("Avenir", size); }
    static double width(const char* text) { return TextMetrics::widthOfText(text, avenir()); }

    static std::vector<std::string> lineTexts(const StyledTextLayout& layout) {
        std::vector<std::string> lines;
        for (const StyledTextLine& line : layout.lines()) {
            std::string text;
            for (const StyledTextFragment& fragment : line.fragments) {
                text += fragment.run.text;
            }
            lines.push_back(text);
        }
        return lines;
    }
};

TEST_F(StyledTextLayoutTest, WrapsAtTheWidth) {
    struct Case {
        const char* markup;
        double width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one two three", width("one two") + 0.001, {"one two", "three"}},
        {"one two three", width("one two") - 0.001, {"one", "two", "three"}},
        {"one two three", 0, {"one two three"}},
        {"abcdefghij", width("abcd") + 0.001, {"abcd", "efgh", "ij"}},
        {"well-known fact", width("known") + 0.001, {"well-", "known", "fact"}},
        {"a<br><br>b", 0, {"a", "", "b"}},
        {"a<br>", 0, {"a"}},
        {"a <b>bold</b> c", 0, {"a bold c"}},
        {"", 100, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineTexts(StyledTextLayout::layout(html(c.markup), c.width)), c.lines) << c.markup;
    }

    StyledTextLayout wrapped = StyledTextLayout::layout(html("one two three"), width("one two") + 5);
    EXPECT_DOUBLE_EQ(wrapped.size().width, width("one two"));
    EXPECT_DOUBLE_EQ(wrapped.size().height, 2 * avenir().lineHeight());
    ASSERT_EQ(wrapped.lines().size(), 2u);
    EXPECT_DOUBLE_EQ(wrapped.lines()[1].frame.origin.y, avenir().lineHeight());
}

TEST_F(StyledTextLayoutTest, LinesTakeTheirTallestFontTimesTheMultiplier) {
    StyledTextLayout layout =
        StyledTextLayout::layout(html("<span style=\"font-size:24px\">B</span>s<br>x", 1.5), 0);
    ASSERT_EQ(layout.lines().size(), 2u);
    const StyledTextLine& first = layout.lines()[0];
    UIFont big = avenir(24);
    EXPECT_DOUBLE_EQ(first.frame.size.height, big.lineHeight() * 1.5);
    // The extra height goes above the text.
    EXPECT_DOUBLE_EQ(first.baseline, big.lineHeight() * 1.5 + big.descender());
    ASSERT_EQ(first.fragments.size(), 2u);
    EXPECT_DOUBLE_EQ(first.fragments[1].frame.origin.x, TextMetrics::widthOfText("B", big));
    EXPECT_DOUBLE_EQ(layout.size().height, (big.lineHeight() + avenir().lineHeight()) * 1.5);
}

TEST_F(StyledTextLayoutTest, CentredParagraphsSitInTheMiddle) {
    StyledText text = html("<span style=\"text-align:center\">ab<br>abcdef</span><br>left");
    StyledTextLayout limited = StyledTextLayout::layout(text, 100);
    EXPECT_DOUBLE_EQ(limited.lines()[0].fragments[0].frame.origin.x, (100 - width("ab")) / 2);
    EXPECT_DOUBLE_EQ(limited.lines()[2].fragments[0].frame.origin.x, 0);
    // Without a width they centre on the widest line.
    StyledTextLayout unlimited = StyledTextLayout::layout(text, 0);
    EXPECT_DOUBLE_EQ(unlimited.lines()[0].fragments[0].frame.origin.x, (width("abcdef") - width("ab")) / 2);
    EXPECT_DOUBLE_EQ(unlimited.lines()[1].fragments[0].frame.origin.x, 0);
}

TEST_F(StyledTextLayoutTest, TruncatesTheLastLineWithTheTruncationText) {
    StyledText text = html("aaaa bbbb aaaa bbbb aaaa<br>more");
    const double lineWidth = width("aaaa bbbb") + 0.001;
    StyledTextOptions tokenOptions;
    tokenOptions.defaultFontFamily = "Avenir";
    tokenOptions.defaultTextColor = "red";
    StyledText token = StyledText::fromHTML("<span>...</span>", tokenOptions);

    StyledTextLayout styled = StyledTextLayout::layout(text, lineWidth, 2, &token);
    EXPECT_TRUE(styled.truncated());
    EXPECT_EQ(lineTexts(styled), (std::vector<std::string>{"aaaa bbbb", "aaaa bb..."}));
    EXPECT_EQ(styled.lines()[1].fragments.back().run.color, UIColor::redColor());
    EXPECT_LE(styled.lines()[1].frame.size.width, lineWidth);

    StyledTextLayout plain = StyledTextLayout::layout(text, lineWidth, 2);
    EXPECT_EQ(lineTexts(plain)[1], "aaaa bb\u2026");
    StyledTextLayout wrapped =
        StyledTextLayout::layout(text, lineWidth, 2, &token, NSLineBreakMode::WordWrap);
    EXPECT_EQ(lineTexts(wrapped), (std::vector<std::string>{"aaaa bbbb", "aaaa bbbb"}));
    EXPECT_TRUE(wrapped.truncated());

    // A limit the text keeps within truncates nothing; without a width the whole paragraph stays.
    EXPECT_FALSE(StyledTextLayout::layout(text, lineWidth, 4).truncated());
    EXPECT_EQ(lineTexts(StyledTextLayout::layout(text, 0, 1, &token)),
              (std::vector<std::string>{"aaaa bbbb aaaa bbbb aaaa..."}));
}

TEST_F(StyledTextLayoutTest, GivesOneLinkFramePerLinkFragment) {
    StyledTextLayout broken =
        StyledTextLayout::layout(html("<a href=\"u\">alpha beta</a> tail"), width("alpha") + 0.001);
    std::vector<StyledTextLinkFrame> links = broken.links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, "u");
    EXPECT_EQ(links[0].identifier, links[1].identifier);
    EXPECT_EQ(links[0].frame, (CGRect{{0, 0}, {width("alpha"), avenir().lineHeight()}}));
    EXPECT_EQ(links[1].frame, (CGRect{{0, avenir().lineHeight()}, {width("beta"), avenir().lineHeight()}}));

    // A bold word inside a link is still one fragment; two links are two.
    StyledTextLayout mixed =
        StyledTextLayout::layout(html("<a href=\"u\">big <b>deal</b></a> <a href=\"v\">x</a>"), 0);
    links = mixed.links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_DOUBLE_EQ(
        links[0].frame.size.width,
        width("big ") + TextMetrics::widthOfText("deal", UIFont::fontWithName("Avenir-Heavy", 12)));
    EXPECT_EQ(links[1].url, "v");
    EXPECT_NE(links[0].identifier, links[1].identifier);
}

TEST_F(StyledTextLayoutTest, StrangeRunsLayOutSafely) {
    StyledText text;
    StyledTextRun run;
    run.fontFamily = "Avenir";
    run.text = "bad \xFF\xFE bytes\r\nand\tmore";
    text.appendRun(run);
    text.setLineHeightMultiplier(-1);
    StyledTextLayout layout = StyledTextLayout::layout(text, 1e-3, 3);
    EXPECT_EQ(layout.lines().size(), 3u);
    EXPECT_TRUE(layout.truncated());
    EXPECT_GT(layout.size().height, 0);
}

}  // namespace
