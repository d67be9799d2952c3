/*
 * Checks the HTML-to-styled-text conversion by rendering each result as a compact run description
 * and comparing it with an expected string. The fixture's options set the default family and
 * colour that describe treats as "no attribute", so expectations list only what differs from them.
 * Table-driven cases cover tags, inline styles, entities, whitespace and malformed input. Separate
 * tests cover option scaling, bold font lookup, entity decoding, escaping round trips and bounds
 * on hostile input.
 */
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/styledtext/StyledText.h"
#include "platform/styledtext/StyledTextHTMLReader.h"
#include "tests/support/WayfelTest.h"

namespace {

class StyledTextTest : public WayfelTest {
protected:
    // The white default text colour here is what describe assumes when it leaves out c=, so
    // changing one means changing the other.
    static StyledTextOptions options() {
        StyledTextOptions o;
        o.defaultFontFamily = "Avenir";
        o.defaultTextColor = "white";
        return o;
    }

    // Runs as "[text|attributes]", attributes only where they differ from
    // the defaults: b(old), s=size, c=colour, u(nderline), a=link, center.
    static std::string describe(const StyledText& text, const StyledTextOptions& o = options()) {
        std::string out;
        for (const StyledTextRun& run : text.runs()) {
            std::string shown;
            for (char c : run.text) {
                // Newlines are written as a backslash and an n so that expected strings stay on
                // one line and a line break inside a run is visible.
                shown += c == '\n' ? std::string("\\n") : std::string(1, c);
            }
            out += "[" + shown;
            if (run.bold) {
                out += "|b";
            }
            // The unmarked size is the default scaled by the multiplier. The table's expectations
            // imply a default of 12: for example, 0.9em gives 0.9 × 12 = 10.8.
            if (run.fontSize != o.defaultFontSize * o.textSizeMultiplier) {
                out += fmt::format("|s={:g}", run.fontSize);
            }
            // This compares against white rather than any colour in o, so it reads correctly only
            // with the fixture's default text colour.
            if (run.color != UIColor::whiteColor()) {
                out += "|c=" + run.color.hexString();
            }
            if (run.underline) {
                out += "|u";
            }
            if (run.linkURL) {
                out += "|a=" + *run.linkURL;
            }
            if (run.centered) {
                out += "|center";
            }
            out += "]";
        }
        return out;
    }
};

TEST_F(StyledTextTest, ReadsTheMarkupItIsGiven) {
    struct Case {
        const char* html;
        const char* runs;
    };
    // Adjacent text with identical attributes merges into one run. That is why the ignored sizes
    // -3px and 1e9px yield a single [xy] run, while the start of a div yields a run of its own
    // holding the newline. A colour such as rgb(55,55,55) is shown as RGBA hex, with 55 written as
    // 37 and an FF alpha.
    const Case cases[] = {
        // Info window and directions markup.
        {"<b>Title</b>", "[Title|b]"},
        {"<b>Home</b><br><span style=\"font-size:8px\">1 Main St</span>", "[Home|b][\\n][1 Main St|s=8]"},
        {"<span style=\"text-align:center\"><b>End</b> 3 km<br>(1 km, 2 min)</span>",
         "[End|b|center][ 3 km\\n(1 km, 2 min)|center]"},
        {"Turn <b>left</b><div style=\"font-size:0.9em\">Destination</div>",
         "[Turn ][left|b][\\n][Destination|s=10.8]"},
        {"<b>Mode:</b> <span style=\"font-size:10px\">Bus</span></br>next",
         "[Mode:|b][ ][Bus|s=10][\\nnext]"},
        {"a</br>b</BR >c", "[a\\nb\\nc]"},
        {"                      <b>Summary: </b>I-80<br>                      <b>Duration: </b>2 h<br>   ",
         "[Summary: |b][I-80\\n][Duration: |b][2 h\\n]"},
        {"a<br><br>b", "[a\\n\\nb]"},
        {"<div>a</div><div>b</div>", "[a\\nb]"},
        {"<div>a</div><br>b", "[a\\n\\nb]"},
        {"<p align=\"center\">x</p>", "[x|center]"},
        // Links: a browser's blue and underline, unless a nested span says otherwise.
        {"<a href=\"http://a.example\">go</a>", "[go|c=#0000EEFF|u|a=http://a.example]"},
        {"<a href=\"u\"><b><span style=\"text-decoration:none;color:rgb(55,55,55);\">Acme</span></b></a>",
         "[Acme|b|c=#373737FF|a=u]"},
        {"<a name=\"x\">anchor</a>", "[anchor]"},
        // Colours and sizes.
        {"<span style=\"color:Red\">r</span><span style=\"color: #0f0\">g</span><span "
         "style=\"color:nope\">n</span>",
         "[r|c=#FF0000FF][g|c=#00FF00FF][n]"},
        {"<span style=\"font-size:-3px\">x</span><span style=\"font-size:1e9px\">y</span>", "[xy]"},
        {"<span style=\"font-weight:bold\">w</span>", "[w|b]"},
        // Character references; unknown or empty ones stay as written, impossible numbers are U+FFFD.
        {"&amp; &eacute; &#233; &#xE9; &#x1f6a9; &bogus; &#; &amp &#xD800; &#0;",
         "[& é é é \xF0\x9F\x9A\xA9 &bogus; &#; &amp \xEF\xBF\xBD \xEF\xBF\xBD]"},
        {"<a href=\"q?a=1&amp;b=2&c=3\">q</a>", "[q|c=#0000EEFF|u|a=q?a=1&b=2&c=3]"},
        // Whitespace collapses; a space keeps the style it started in.
        {"  a \n\t b  <b> c </b> d  ", "[a b ][c |b][d]"},
        {"x&nbsp;&nbsp;y", "[x\xC2\xA0\xC2\xA0y]"},
        {"a <br> b", "[a\\nb]"},
        // Malformed and unknown markup.
        {"<foo>x</foo><script>var a = '<b>';</script><style>p{}</style>y", "[xy]"},
        {"<b>bold <span style=\"color:#ff0000\">red", "[bold |b][red|b|c=#FF0000FF]"},
        {"a</i></b>b<", "[ab<]"},
        {"a\xFF\xFE"
         "b\xC3",
         "[a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b\xEF\xBF\xBD]"},
        {"<meta charset=\"iso-8859-1\">\xC3\xA9", "[\xC3\xA9]"},
        {"", ""},
    };
    // Streaming the HTML into the failure message shows which table row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(StyledText::fromHTML(c.html, options())), c.runs) << c.html;
    }
}

TEST_F(StyledTextTest, OptionsSetTheDefaults) {
    StyledTextOptions o = options();
    o.textSizeMultiplier = 1.2;
    o.lineHeightMultiplier = 1.35;
    // With a 1.2 multiplier, the unstyled "a" is 12 × 1.2 = 14.4 and the 8px "b" is 8 × 1.2 = 9.6.
    // For "c", 0.5em of the scaled 14.4 gives 7.2. Index 2 is the newline run that the div opens.
    StyledText text = StyledText::fromHTML(
        "a<span style=\"font-size:8px\">b</span>"
        "<div style=\"font-size:0.5em\">c</div>",
        o);
    ASSERT_EQ(text.runs().size(), 4u);
    EXPECT_DOUBLE_EQ(text.runs()[0].fontSize, 14.4);
    EXPECT_DOUBLE_EQ(text.runs()[1].fontSize, 9.6);  // px sizes are scaled too
    EXPECT_DOUBLE_EQ(text.runs()[3].fontSize, 7.2);  // em sizes follow the scaled parent
    EXPECT_EQ(text.runs()[0].fontFamily, "Avenir");
    EXPECT_DOUBLE_EQ(text.lineHeightMultiplier(), 1.35);

    // An explicit defaultColor takes precedence over defaultTextColor. Once it is reset, an
    // unparseable colour name falls back to black.
    o.defaultColor = UIColor::colorWithWhite(0.1);
    EXPECT_EQ(StyledText::fromHTML("x", o).runs()[0].color, UIColor::colorWithWhite(0.1));
    o.defaultColor.reset();
    o.defaultTextColor = "not a colour";
    EXPECT_EQ(StyledText::fromHTML("x", o).runs()[0].color, UIColor::blackColor());
}

TEST_F(StyledTextTest, BoldUsesTheFamilysBoldFace) {
    struct Case {
        const char* family;
        bool bold;
        const char* face;
    };
    const Case cases[] = {
        {"Avenir", false, "Avenir"},
        {"Avenir", true, "Avenir-Heavy"},
        {"Helvetica Neue", false, "HelveticaNeue"},
        {"Helvetica Neue", true, "HelveticaNeue-Bold"},
        {"Avenir-Light", false, "Avenir-Light"},
        {"Avenir-Light", true, UIFont::boldSystemFontOfSize(1).fontName().c_str()},
        {"No Such Family", true, UIFont::boldSystemFontOfSize(1).fontName().c_str()},
    };
    // Each run is built by hand, so only font() resolution is under test. A family with no known
    // bold face, including a named weight such as Avenir-Light, falls back to the bold system
    // font. The point size stays 13 in every case.
    for (const Case& c : cases) {
        StyledTextRun run;
        run.fontFamily = c.family;
        run.fontSize = 13;
        run.bold = c.bold;
        EXPECT_EQ(run.font().fontName(), c.face) << c.family << (c.bold ? " bold" : "");
        EXPECT_EQ(run.font().pointSize(), 13);
    }
}

TEST_F(StyledTextTest, DecodesEntitiesWithoutTouchingWhitespace) {
    // Tags and comments are stripped, but the double space and the newline survive, unlike in
    // fromHTML. A code point above the Unicode range and a stray 0xFF byte both become U+FFFD.
    EXPECT_EQ(
        decodeHTMLEntities("Caf&eacute; &amp;  <b>Bar</b>\n&#233;&#xE9;&bogus;&#;&#x110000;<!-- gone -->"),
        "Café &  Bar\néé&bogus;&#;\xEF\xBF\xBD");
    EXPECT_EQ(decodeHTMLEntities("1 < 2 & 3 > 2 \xFF"), "1 < 2 & 3 > 2 \xEF\xBF\xBD");
}

TEST_F(StyledTextTest, EscapedTextReadsBackAsTheSameText) {
    const std::string hostile = "<script>alert(\"x\")</script> &amp; 'y' <a href=\"u\">z</a> &#233;";
    const std::string escaped = escapedForHTML(hostile);
    // Escaping must leave none of the four markup-significant characters. Decoding must then
    // restore the input exactly, including the &amp; and &#233; that were already escaped.
    EXPECT_EQ(escaped.find_first_of("<>\"'"), std::string::npos) << escaped;
    EXPECT_EQ(decodeHTMLEntities(escaped), hostile);
    StyledText text = StyledText::fromHTML("<b>" + escaped + "</b>", options());
    EXPECT_EQ(describe(text), "[" + hostile + "|b]");
}

TEST_F(StyledTextTest, HostileMarkupStaysBounded) {
    // Two thousand nested opening pairs check that nesting depth neither breaks parsing nor loses
    // the innermost text.
    std::string deep;
    for (int i = 0; i < 2000; ++i) {
        deep += "<span style=\"color:red\"><b>";
    }
    deep += "deep";
    StyledText text = StyledText::fromHTML(deep, options());
    EXPECT_EQ(text.string(), "deep");

    // Input four times the limit is cut to kMaxInputBytes, since each x is one byte and one
    // character.
    std::string huge(StyledTextHTMLReader::kMaxInputBytes * 4, 'x');
    EXPECT_EQ(StyledText::fromHTML(huge, options()).string().size(), StyledTextHTMLReader::kMaxInputBytes);

    // Each <b>a adds one character, and the 5000 closing tags match nothing open, so they must be
    // ignored and leave exactly 5000 characters.
    std::string stray;
    for (int i = 0; i < 5000; ++i) {
        stray += "<b>a";
    }
    for (int i = 0; i < 5000; ++i) {
        stray += "</i>";
    }
    EXPECT_EQ(StyledText::fromHTML(stray, options()).string().size(), 5000u);
}

}  // namespace
