#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/styledtext/StyledTextContentView.h"
#include "platform/styledtext/StyledTextLabel.h"
#include "platform/styledtext/StyledTextLinkButton.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/ViewPainter.h"
#include "tests/support/Picture.h"
#include "tests/support/WayfelTest.h"

namespace {

struct LinkRequest {
    std::string url;
    std::string identifier;
    CGRect frame;
};

class RecordingDelegate : public StyledTextContentViewDelegate {
public:
    std::shared_ptr<UIView> viewForLink(StyledTextContentView&, const std::string& url,
                                        const std::string& identifier, const CGRect& frame) override {
        requests.push_back({url, identifier, frame});
        return std::make_shared<StyledTextLinkButton>(frame, url, identifier);
    }
    std::vector<LinkRequest> requests;
};

class StyledTextContentViewTest : public WayfelTest {
protected:
    static StyledText html(const std::string& markup, const char* color = "black") {
        StyledTextOptions o;
        o.defaultFontFamily = "Avenir";
        o.defaultTextColor = color;
        return StyledText::fromHTML(markup, o);
    }
    static UIFont avenir() { return UIFont::fontWithName("Avenir", 12); }
    static double width(const char* text) { return TextMetrics::widthOfText(text, avenir()); }
    static double lineHeight() { return avenir().lineHeight(); }

    static std::shared_ptr<StyledTextContentView> view(const std::string& markup, const CGRect& frame = {}) {
        auto v = std::make_shared<StyledTextContentView>(frame);
        v->setEdgeInsets(UIEdgeInsetsMake(4, 4, 4, 4));
        v->setAttributedString(html(markup));
        return v;
    }
};

TEST_F(StyledTextContentViewTest, SuggestedSizeReportsTheWidthUsed) {
    auto text = view("one two three");
    CGSize wide = text->suggestedFrameSizeToFitEntireStringConstraintedToWidth(300);
    EXPECT_EQ(wide, (CGSize{TextMetrics::ceilPoints(width("one two three") + 8),
                            TextMetrics::ceilPoints(lineHeight() + 8)}));

    CGSize narrow = text->suggestedFrameSizeToFitEntireStringConstraintedToWidth(width("one two") + 8.5);
    EXPECT_EQ(narrow.width, TextMetrics::ceilPoints(width("one two") + 8));
    EXPECT_EQ(narrow.height, TextMetrics::ceilPoints(2 * lineHeight() + 8));
    EXPECT_EQ(text->heightNeededForWidth(width("one two") + 8.5), narrow.height);
    EXPECT_EQ(text->heightNeededForWidth(300), wide.height);

    // Laid out again at the width it reported, the text breaks the same way.
    CGSize again = text->suggestedFrameSizeToFitEntireStringConstraintedToWidth(narrow.width);
    EXPECT_EQ(again, narrow);
    EXPECT_EQ(view("")->suggestedFrameSizeToFitEntireStringConstraintedToWidth(100), (CGSize{8, 8}));
}

TEST_F(StyledTextContentViewTest, LaysOutInsideItsInsets) {
    auto text = view("one two three", {{10, 20}, {width("one two") + 8.5, 100}});
    ASSERT_EQ(text->currentLayout().lines().size(), 2u);

    // sizeToFit keeps the width and fits the height; without a width the text stays on one line.
    text->sizeToFit();
    EXPECT_EQ(text->frame(),
              (CGRect{{10, 20}, {width("one two") + 8.5, TextMetrics::ceilPoints(2 * lineHeight() + 8)}}));
    auto unsized = view("one two three");
    unsized->sizeToFit();
    EXPECT_EQ(unsized->frame().size.width, TextMetrics::ceilPoints(width("one two three") + 8));
    EXPECT_EQ(unsized->currentLayout().lines().size(), 1u);

    // Insets wider than the view still lay the text out, a character a line.
    auto squeezed = view("ab", {{0, 0}, {6, 50}});
    EXPECT_EQ(squeezed->currentLayout().lines().size(), 2u);

    text->setAttributedString(html("Turn <b>left</b>"));
    EXPECT_NE(dumpViewTree(*text).find("StyledTextContentView frame=(10,20,"), std::string::npos);
    EXPECT_NE(dumpViewTree(*text).find("\"Turn left\""), std::string::npos);
}

TEST_F(StyledTextContentViewTest, AsksTheDelegateOnceForEachLinkFragment) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto text = view("", {{0, 0}, {width("alpha") + 8.5, 60}});
    text->setDelegate(delegate);
    text->setAttributedString(html("<a href=\"https://a.example\">alpha beta</a> <a href=\"v\">x</a>"));

    ASSERT_EQ(delegate->requests.size(), 3u);
    EXPECT_EQ(delegate->requests[0].url, "https://a.example");
    EXPECT_EQ(delegate->requests[0].identifier, delegate->requests[1].identifier);
    EXPECT_NE(delegate->requests[1].identifier, delegate->requests[2].identifier);
    EXPECT_EQ(delegate->requests[0].frame, (CGRect{{4, 4}, {width("alpha"), lineHeight()}}));
    EXPECT_EQ(delegate->requests[1].frame.origin, (CGPoint{4, 4 + lineHeight()}));
    ASSERT_EQ(text->subviews().size(), 3u);
    EXPECT_NEAR(text->subviews()[0]->frame().origin.x, 4, 1e-9);
    EXPECT_NEAR(text->subviews()[0]->frame().size.width, width("alpha"), 1e-9);
    EXPECT_EQ(text->subviews()[2]->debugText(), "v");

    // Layout passes that move nothing ask nothing; a new width that moves the links asks again.
    text->setFrame(text->frame());
    text->layoutIfNeeded();
    text->layoutSubviews();
    EXPECT_EQ(delegate->requests.size(), 3u);
    text->setFrame({{0, 0}, {400, 60}});
    EXPECT_EQ(delegate->requests.size(), 5u);
    EXPECT_EQ(text->subviews().size(), 2u);

    // Without a delegate the link views go.
    text->setDelegate({});
    EXPECT_TRUE(text->subviews().empty());
}

TEST_F(StyledTextContentViewTest, LabelLimitsLinesAndTruncatesWithItsText) {
    auto label = std::make_shared<StyledTextLabel>(CGRect{{0, 0}, {width("aaaa bbbb") + 0.5, 100}});
    label->setAttributedString(html("aaaa bbbb aaaa bbbb aaaa bbbb"));
    EXPECT_EQ(label->currentLayout().lines().size(), 3u);

    label->setNumberOfLines(2);
    label->setTruncationString(html("<span>...</span>"));
    const StyledTextLayout& layout = label->currentLayout();
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_TRUE(layout.truncated());
    EXPECT_EQ(layout.lines()[1].fragments.back().run.text, "...");
    EXPECT_EQ(label->heightNeededForWidth(label->bounds().size.width),
              TextMetrics::ceilPoints(2 * lineHeight()));

    label->setLineBreakMode(NSLineBreakMode::Clip);
    EXPECT_EQ(label->currentLayout().lines()[1].fragments.back().run.text, "aaaa bbbb");
}

// A label too short for its line limit shows the lines its height holds, the last one truncated,
// and draws them all inside itself; its size for the whole text is still the line limit's.
TEST_F(StyledTextContentViewTest, LabelShowsTheLinesItsHeightHolds) {
    StyledText text = html("aaaa bbbb aaaa bbbb aaaa bbbb aaaa bbbb");
    text.setLineHeightMultiplier(1.35);
    const double line = lineHeight() * 1.35;
    struct Case {
        double height;
        size_t lines;
    };
    const Case cases[] = {{3 * line, 3}, {3 * line - 1, 2}, {2 * line, 2}, {line + 1, 1}, {line / 2, 1}};
    for (const Case& c : cases) {
        auto label = std::make_shared<StyledTextLabel>(CGRect{{0, 0}, {width("aaaa bbbb") + 0.5, 100}});
        label->setBackgroundColor(UIColor::whiteColor());
        label->setNumberOfLines(3);
        label->setTruncationString(html("<span>...</span>"));
        label->setAttributedString(text);
        label->setFrame({{0, 0}, {label->bounds().size.width, c.height}});
        const StyledTextLayout& layout = label->currentLayout();
        ASSERT_EQ(layout.lines().size(), c.lines) << "height " << c.height;
        EXPECT_TRUE(layout.truncated());
        EXPECT_EQ(layout.lineTexts().back().substr(layout.lineTexts().back().size() - 3), "...");
        if (c.lines > 1) {
            EXPECT_LE(CGRectGetMaxY(layout.lines().back().frame), c.height + 1e-9);
        }
        EXPECT_EQ(label->heightNeededForWidth(label->bounds().size.width), TextMetrics::ceilPoints(3 * line));

        // Ink in each shown line's band, none below the last one.
        auto picture = Picture::ofView(*label, 2);
        const double lastBottom = std::min(c.height, CGRectGetMaxY(layout.lines().back().frame));
        for (const StyledTextLine& shown : layout.lines()) {
            EXPECT_GT(
                picture->countUnlike(CGRectIntersection(shown.frame, label->bounds()), {255, 255, 255, 255}),
                0);
        }
        EXPECT_EQ(
            picture->countUnlike(CGRectMake(0, lastBottom, label->bounds().size.width, c.height - lastBottom),
                                 {255, 255, 255, 255}),
            0)
            << "height " << c.height;
    }
}

TEST_F(StyledTextContentViewTest, PaintsEachFragmentInItsColour) {
    auto text = view("<span style=\"color:#ff0000\">Red</span> <span style=\"color:#0000ff\">Blue</span>",
                     {{0, 0}, {120, 30}});
    text->setBackgroundColor(UIColor::whiteColor());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 30);
    cairo_t* cr = cairo_create(surface);
    paintView(cr, *text);
    cairo_surface_flush(surface);

    int reds = 0;
    int blues = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 30; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < 120; ++x) {
            uint32_t r = (row[x] >> 16) & 0xff, b = row[x] & 0xff, g = (row[x] >> 8) & 0xff;
            reds += r > 200 && g < 80 && b < 80 ? 1 : 0;
            blues += b > 200 && r < 80 && g < 80 ? 1 : 0;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_GT(reds, 5);
    EXPECT_GT(blues, 5);
}

}  // namespace
