#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/intl/ISO8601.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewPainter.h"
#include "tests/support/Picture.h"
#include "tests/support/TextInk.h"
#include "tests/support/WayfelTest.h"

namespace {

class ViewPainterTest : public WayfelTest {};

std::unique_ptr<Picture> paint(const UIView& view, double scale) {
    std::string error;
    std::vector<uint8_t> png = paintViewToPNGData(view, scale, &error);
    EXPECT_FALSE(png.empty()) << error;
    return Picture::fromPNG(png, scale);
}

bool near(RGBA a, RGBA b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

constexpr RGBA kWhite{255, 255, 255, 255};
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kBlack{0, 0, 0, 255};

std::shared_ptr<UIView> whiteRoot() {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());
    return root;
}

std::shared_ptr<UIView> box(const CGRect& frame, const UIColor& color) {
    auto view = std::make_shared<UIView>(frame);
    view->setBackgroundColor(color);
    return view;
}

TEST_F(ViewPainterTest, ImageIsThePointSizeTimesTheScaleAndFileAndBytesAgree) {
    struct Case {
        CGSize size;
        double scale;
        int width, height;
    };
    const Case cases[] = {
        {{30, 20}, 2, 60, 40}, {{11, 7}, 1.5, 17, 11}, {{22, 1}, 3, 66, 3}, {{0.2, 0.2}, 1, 1, 1}};
    for (const auto& c : cases) {
        auto view = box({{5, 5}, c.size}, UIColor::redColor());
        auto picture = paint(*view, c.scale);
        ASSERT_TRUE(picture->ok());
        EXPECT_EQ(picture->width(), c.width) << c.size.width << " at " << c.scale;
        EXPECT_EQ(picture->height(), c.height) << c.size.height << " at " << c.scale;
    }

    auto view = box(CGRectMake(0, 0, 30, 20), UIColor::redColor());
    auto file = dataDir() / "screen.png";
    std::string error;
    ASSERT_TRUE(paintViewToPNG(*view, file, 2, &error)) << error;
    Picture fromFile(cairo_image_surface_create_from_png(file.c_str()), 2);
    ASSERT_TRUE(fromFile.ok());
    EXPECT_EQ(fromFile.width(), 60);
    EXPECT_TRUE(near(fromFile.at(15, 10), kRed)) << fromFile.at(15, 10);
    EXPECT_EQ(std::filesystem::directory_iterator(dataDir())->path().filename(), "screen.png")
        << "no partial file left behind";
}

TEST_F(ViewPainterTest, UnpaintableRequestsSayWhyAndKeepTheOldFile) {
    auto file = dataDir() / "screen.png";
    auto good = box(CGRectMake(0, 0, 10, 10), UIColor::redColor());
    ASSERT_TRUE(paintViewToPNG(*good, file, 1));
    auto before = std::filesystem::file_size(file);

    struct Case {
        const char* name;
        CGSize size;
        double scale;
    };
    const Case cases[] = {
        {"no area", {0, 10}, 1},
        {"zero scale", {10, 10}, 0},
        {"negative scale", {10, 10}, -2},
        {"NaN scale", {10, 10}, std::nan("")},
        {"NaN size", {std::nan(""), 10}, 1},
        {"too large", {5000, 10}, 2},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<UIView>(CGRect{{0, 0}, c.size});
        std::string error;
        EXPECT_TRUE(paintViewToPNGData(*view, c.scale, &error).empty()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        error.clear();
        EXPECT_FALSE(paintViewToPNG(*view, file, c.scale, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_EQ(std::filesystem::file_size(file), before);

    std::string error;
    EXPECT_FALSE(paintViewToPNG(*good, dataDir() / "missing" / "screen.png", 1, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST_F(ViewPainterTest, TreeIsPaintedAsItIsLaidOut) {
    struct Probe {
        CGPoint point;
        RGBA expected;
    };
    struct Case {
        const char* name;
        std::function<void(UIView& root)> build;
        std::vector<Probe> probes;
    };
    const UIColor red = UIColor::redColor();
    const UIColor blue = UIColor::blueColor();
    const std::vector<Case> cases = {
        {"background and subview order",
         [&](UIView& root) {
             root.addSubview(box(CGRectMake(10, 10, 30, 30), red));
             root.addSubview(box(CGRectMake(30, 30, 30, 30), blue));
         },
         {{{20, 20}, kRed}, {{35, 35}, kBlue}, {{5, 5}, kWhite}, {{50, 20}, kWhite}}},
        {"hidden views and what they hold paint nothing",
         [&](UIView& root) {
             auto hidden = box(CGRectMake(10, 10, 30, 30), red);
             hidden->setHidden(true);
             root.addSubview(hidden);
             auto parent = std::make_shared<UIView>(CGRectMake(50, 50, 40, 40));
             parent->setHidden(true);
             parent->addSubview(box(CGRectMake(0, 0, 40, 40), blue));
             root.addSubview(parent);
         },
         {{{20, 20}, kWhite}, {{70, 70}, kWhite}}},
        {"alpha blends the view with what is behind it",
         [&](UIView& root) {
             auto faded = box(CGRectMake(10, 10, 30, 30), red);
             faded->setAlpha(0.5);
             root.addSubview(faded);
         },
         {{{20, 20}, {255, 128, 128, 255}}}},
        {"alpha applies to the view as a whole, not to each piece",
         [&](UIView& root) {
             auto group = std::make_shared<UIView>(CGRectMake(50, 10, 40, 40));
             group->setAlpha(0.5);
             group->addSubview(box(CGRectMake(0, 0, 40, 40), blue));
             group->addSubview(box(CGRectMake(0, 0, 20, 20), red));
             root.addSubview(group);
         },
         {{{55, 15}, {255, 128, 128, 255}}, {{80, 40}, {128, 128, 255, 255}}}},
        {"clipsToBounds cuts subviews at the bounds",
         [&](UIView& root) {
             auto clip = box(CGRectMake(10, 10, 20, 20), blue);
             clip->setClipsToBounds(true);
             clip->addSubview(box(CGRectMake(10, 10, 40, 40), red));
             root.addSubview(clip);
             auto open = box(CGRectMake(60, 10, 20, 20), blue);
             open->addSubview(box(CGRectMake(10, 10, 25, 25), red));
             root.addSubview(open);
         },
         {{{25, 25}, kRed}, {{40, 40}, kWhite}, {{15, 15}, kBlue}, {{85, 40}, kRed}}},
        {"bounds origin scrolls the content",
         [&](UIView& root) {
             auto scroller = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
             scroller->setBounds(CGRectMake(0, 50, 100, 100));
             scroller->addSubview(box(CGRectMake(0, 60, 20, 20), red));
             root.addSubview(scroller);
         },
         {{{10, 15}, kRed}, {{10, 65}, kWhite}}},
        {"transforms scale and rotate about the centre",
         [&](UIView& root) {
             auto grown = box(CGRectMake(20, 20, 10, 10), red);
             grown->setTransform(CGAffineTransformMakeScale(2, 2));
             root.addSubview(grown);
             auto turned = box(CGRectMake(60, 60, 20, 20), blue);
             turned->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 4));
             root.addSubview(turned);
             auto squashed = box(CGRectMake(0, 80, 20, 20), red);
             squashed->setTransform(CGAffineTransformMakeScale(0, 0));
             root.addSubview(squashed);
         },
         {{{17, 17}, kRed}, {{13, 13}, kWhite}, {{70, 57}, kBlue}, {{61, 61}, kWhite}, {{10, 90}, kWhite}}},
        {"corner radius, border and shadow",
         [&](UIView& root) {
             auto round = box(CGRectMake(10, 10, 40, 40), red);
             round->layer().cornerRadius = 20;
             round->layer().borderWidth = 4;
             round->layer().borderColor = blue;
             root.addSubview(round);
             auto shadowed = box(CGRectMake(60, 60, 20, 20), red);
             shadowed->layer().shadowOpacity = 1;
             shadowed->layer().shadowOffset = {6, 6};
             root.addSubview(shadowed);
         },
         {{{12, 12}, kWhite},
          {{30, 30}, kRed},
          {{30, 12}, kBlue},
          {{70, 70}, kRed},
          {{83, 83}, kBlack},
          {{63, 83}, kWhite},
          {{83, 63}, kWhite}}},
    };
    for (const auto& c : cases) {
        auto root = whiteRoot();
        c.build(*root);
        auto picture = paint(*root, 2);
        ASSERT_TRUE(picture->ok()) << c.name;
        for (const auto& probe : c.probes) {
            RGBA actual = picture->at(probe.point.x, probe.point.y);
            EXPECT_TRUE(near(actual, probe.expected))
                << c.name << ": at (" << probe.point.x << "," << probe.point.y << ") expected "
                << probe.expected << " got " << actual;
        }
    }
}

TEST_F(ViewPainterTest, RootIsDrawnAtTheOriginWithItsOwnAlphaAndHidden) {
    auto root = box(CGRectMake(40, 40, 20, 20), UIColor::redColor());
    root->setTransform(CGAffineTransformMakeRotation(0.3));
    auto picture = paint(*root, 1);
    EXPECT_EQ(picture->width(), 20);
    EXPECT_TRUE(near(picture->at(0, 0), kRed)) << picture->at(0, 0);

    root->setAlpha(0.5);
    EXPECT_NEAR(paint(*root, 1)->at(10, 10).a, 128, 1);
    root->setHidden(true);
    EXPECT_EQ(paint(*root, 1)->at(10, 10).a, 0);
}

TEST_F(ViewPainterTest, LabelTextFollowsAlignmentAndStaysInItsBounds) {
    struct Case {
        NSTextAlignment alignment;
        double expectedMidX;
    };
    // A 200-point label and a short text: where the ink lies says the alignment.
    const double width = TextMetrics::widthOfText("HHHH", UIFont::systemFontOfSize(17));
    const Case cases[] = {{NSTextAlignment::Left, 10 + width / 2},
                          {NSTextAlignment::Center, 110},
                          {NSTextAlignment::Right, 210 - width / 2}};
    for (const auto& c : cases) {
        auto root = whiteRoot();
        root->setFrame(CGRectMake(0, 0, 220, 60));
        auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 200, 30));
        label->setText("HHHH");
        label->setTextAlignment(c.alignment);
        root->addSubview(label);
        auto picture = paint(*root, 1);
        double inkLeft = 1e9, inkRight = -1;
        for (int x = 0; x < 220; ++x) {
            for (int y = 0; y < 60; ++y) {
                RGBA p = picture->pixel(x, y);
                if (p.r < 128) {
                    inkLeft = std::min<double>(inkLeft, x);
                    inkRight = std::max<double>(inkRight, x);
                    EXPECT_TRUE(x >= 10 && x < 210 && y >= 10 && y < 40)
                        << "ink outside the label at " << x << "," << y;
                }
            }
        }
        ASSERT_GE(inkRight, 0) << "no text drawn";
        EXPECT_NEAR((inkLeft + inkRight) / 2, c.expectedMidX, 6);
    }
}

TEST_F(ViewPainterTest, ControlsShowTheirState) {
    auto root = whiteRoot();
    root->setFrame(CGRectMake(0, 0, 220, 200));

    auto on = std::make_shared<UISwitch>(CGRectMake(10, 10, 51, 31));
    on->setOn(true);
    on->setOnTintColor(UIColor::redColor());
    root->addSubview(on);
    auto off = std::make_shared<UISwitch>(CGRectMake(80, 10, 51, 31));
    root->addSubview(off);

    auto slider = std::make_shared<UISlider>(CGRectMake(10, 50, 200, 31));
    slider->setValue(0.75);
    slider->setMinimumTrackTintColor(UIColor::blueColor());
    root->addSubview(slider);

    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"One", "Two"});
    segments->setFrame(CGRectMake(10, 90, 200, 29));
    segments->setTintColor(UIColor::blueColor());
    segments->setSelectedSegmentIndex(1);
    root->addSubview(segments);

    auto tinted =
        std::make_shared<UIImageView>(UIImage::imageWithColor(UIColor::blackColor(), {2, 2})
                                          ->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
    tinted->setFrame(CGRectMake(10, 130, 20, 20));
    tinted->setTintColor(UIColor::redColor());
    root->addSubview(tinted);
    auto plain = std::make_shared<UIImageView>(UIImage::imageWithColor(UIColor::blueColor(), {2, 2}));
    plain->setFrame(CGRectMake(40, 130, 20, 20));
    root->addSubview(plain);

    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    spinner->setCenter({90, 140});
    spinner->startAnimating();
    root->addSubview(spinner);

    auto veil = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Dark));
    veil->setFrame(CGRectMake(120, 130, 40, 40));
    root->addSubview(veil);

    auto picture = paint(*root, 2);
    struct Probe {
        const char* what;
        CGPoint point;
        RGBA expected;
    };
    const Probe probes[] = {
        {"on switch track", {18, 25}, kRed},
        {"on switch thumb", {48, 25}, kWhite},
        {"off switch track", {122, 25}, kWhite},
        {"slider minimum track", {40, 65.5}, kBlue},
        {"segment selected", {200, 95}, kBlue},
        {"segment not selected", {50, 95}, kWhite},
        {"template image in the tint", {20, 140}, kRed},
        {"image stretched", {50, 140}, kBlue},
    };
    for (const auto& probe : probes) {
        RGBA actual = picture->at(probe.point.x, probe.point.y);
        EXPECT_TRUE(near(actual, probe.expected, 8)) << probe.what << ": got " << actual;
    }
    EXPECT_GT(picture->countUnlike(CGRectMake(80, 130, 20, 20), kWhite), 20) << "spinner";
    EXPECT_LT(picture->at(140, 150).r, 128) << "dark veil";
}

// A date picker draws what it dumps: its wheels in the device's locale and
// zone (London in June: BST), not a machine's timestamp.
TEST_F(ViewPainterTest, DatePickerDrawsItsWheelsText) {
    auto root = whiteRoot();
    root->setFrame(CGRectMake(0, 0, 320, 216));
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 320, 216));
    picker->setMinuteInterval(10);
    picker->setDate(*parseISO8601("2015-06-01T18:33:00Z"));
    root->addSubview(picker);
    ASSERT_EQ(picker->debugText(), "Today 19:30");

    auto picture = paint(*root, 1);
    double inkLeft = 1e9, inkRight = -1;
    for (int x = 0; x < 320; ++x) {
        for (int y = 0; y < 216; ++y) {
            if (picture->pixel(x, y).r < 128) {
                inkLeft = std::min<double>(inkLeft, x);
                inkRight = std::max<double>(inkRight, x);
            }
        }
    }
    ASSERT_GE(inkRight, 0) << "no text drawn";
    const double width = TextMetrics::widthOfText("Today 19:30", UIFont::systemFontOfSize(21));
    EXPECT_NEAR(inkRight - inkLeft + 1, width, 4);
    EXPECT_NEAR((inkLeft + inkRight) / 2, 160, 3);
}

TEST_F(ViewPainterTest, PortraitWindowsGetAStatusBarUnlessAskedNot) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    window->setHidden(false);
    ASSERT_GT(window->statusBarHeight(), 0);

    auto picture = paint(*window, 1);
    EXPECT_LT(picture->at(5, 10).r, 160) << "the bar darkens the top";
    EXPECT_GT(picture->countUnlike(CGRectMake(140, 0, 40, 20), picture->at(5, 10)), 5) << "the time";
    EXPECT_TRUE(near(picture->at(5, window->statusBarHeight() + 2), kWhite));

    auto withoutBar = Picture::fromPNG(paintViewToPNGData(*window, 1, nullptr, {.statusBar = false}), 1);
    EXPECT_TRUE(near(withoutBar->at(5, 10), kWhite));

    window->setFrame(CGRectMake(0, 0, 480, 320));
    EXPECT_TRUE(near(paint(*window, 1)->at(5, 10), kWhite)) << "landscape";
}

// What a bar's subviews reach above it (a background stretched for the
// status bar) shows only when the bar is at the top of the screen; lower
// down, in a sheet, it is cut at the bar's top edge, also for a sheet whose
// top is level with the status bar's bottom.
TEST_F(ViewPainterTest, ABarsSubviewsReachAboveItOnlyAtTheTopOfTheScreen) {
    struct Case {
        const char* name;
        double holderTop;  // -1: the bar sits in the window itself, under the status bar
        bool attached;
    };
    const Case cases[] = {{"under the status bar", -1, true},
                          {"in a sheet at the status bar's bottom", 20, false},
                          {"in a sheet lower down", 200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->setHidden(false);
        ASSERT_EQ(window->statusBarHeight(), 20);
        std::shared_ptr<UIView> holder = window;
        double barLeft = 0;
        double barTop = 20;
        if (c.holderTop >= 0) {
            holder = box(CGRectMake(10, c.holderTop, 300, 200), UIColor::whiteColor());
            window->addSubview(holder);
            barLeft = 10;
            barTop = c.holderTop;
        }
        auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, c.holderTop >= 0 ? 0 : 20, 300, 44));
        bar->addSubview(box(CGRectMake(0, -40, 300, 84), UIColor::redColor()));
        holder->addSubview(bar);
        EXPECT_EQ(bar->barPosition(), c.attached ? UIBarPosition::TopAttached : UIBarPosition::Top);

        std::vector<uint8_t> png = paintViewToPNGData(*window, 2, nullptr, {.statusBar = false});
        std::unique_ptr<Picture> picture = Picture::fromPNG(png, 2);
        EXPECT_TRUE(near(picture->at(50, barTop + 10), kRed)) << "within the bar";
        const CGRect above = CGRectMake(barLeft, 0, 300, barTop);
        if (c.attached) {
            EXPECT_EQ(picture->countUnlike(above, kRed), 0) << "behind the status bar";
        } else {
            EXPECT_EQ(picture->countUnlike(above, kWhite), 0) << "nothing above the bar";
        }
    }
}

// The faces draw wider and taller than our metrics measure, and hinting rounds
// their advances at each scale: every line's ink still lands inside its box.
TEST_F(ViewPainterTest, TextLinesKeepTheirInkInTheBoxMeasurementGaveThem) {
    struct Case {
        const char* text;
        UIFont font;
        double width;  // negative: as measured
    };
    const Case cases[] = {
        {"Route Recorder", UIFont::fontWithName("Avenir", 14), -1},
        {"Tallow Bank General Hospital A and E", UIFont::fontWithName("Avenir", 15), -1},
        {"(1.4 km, 18 mins)", UIFont::fontWithName("Avenir-Medium", 12), -1},
        {"jaffa jiff", UIFont::fontWithName("HelveticaNeue", 17), -1},
        {"\u00C5ngstr\u00F6m \u01FA \u00C9\u00CE\u1EA4", UIFont::fontWithName("Avenir-Heavy", 18), -1},
        {"\u2615 \u2605 \uFF1E \U0001F6A9 \u1405 \u00D7", UIFont::fontWithName("Avenir", 15), -1},
        {"\u00D7", UIFont::fontWithName("Avenir-Light", 35), -1},
        {"Kestrel Wharf", UIFont::fontWithName("BodoniSvtyTwoITCTT-Bold", 28), -1},
        {"Squeezed into a third", UIFont::fontWithName("Avenir", 15), 50},
    };
    for (const Case& c : cases) {
        for (double scale : {1.0, 2.0, 3.0}) {
            LineInk ink = paintedLineInk(c.text, c.font, scale, c.width);
            EXPECT_EQ(ink.outside, 0) << c.text << " in " << c.font.description() << " at scale " << scale;
            EXPECT_GT(ink.inside, 0) << c.text;
        }
    }
}

// A label sized to fit its text shows all of it: growing the label uncovers no more ink.
TEST_F(ViewPainterTest, LabelsSizedToFitDrawAllTheirText) {
    struct Case {
        const char* text;
        UIFont font;
        int lines;
    };
    const Case cases[] = {
        {"Route Recorder", UIFont::fontWithName("Avenir", 14), 2},
        {"Location Alarms", UIFont::fontWithName("Avenir", 14), 2},
        {"Help & Settings", UIFont::fontWithName("Avenir", 14), 2},
        {"Caf\u00E9 \u00C5ngstr\u00F6m \u2605 \U0001F6A9", UIFont::fontWithName("Avenir-Heavy", 18), 1},
        {"\u00D7", UIFont::fontWithName("Avenir-Light", 35), 1},
    };
    for (const Case& c : cases) {
        auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 120, 40));
        label->setText(c.text);
        label->setFont(c.font);
        label->setNumberOfLines(c.lines);
        label->setTextAlignment(NSTextAlignment::Center);
        label->sizeToFit();
        ASSERT_FALSE(label->displayedLines().truncated) << c.text;
        for (double scale : {1.0, 2.0, 3.0}) {
            EXPECT_EQ(inkCutOffByBounds(*label, 8, scale), 0) << c.text << " at scale " << scale;
        }
    }
}

}  // namespace

namespace {

// Faded and shadowed views at the picture's edges, reaching past their own
// bounds through subviews, shadows, transforms and an overflowing image.
std::shared_ptr<UIView> fadedAndShadowedAtTheEdges() {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 200, 400));
    root->setBackgroundColor(UIColor::whiteColor());
    // A bar along the top with a badge hanging below it (the bar doesn't clip).
    auto bar = box(CGRectMake(0, 0, 200, 30), UIColor::blueColor());
    bar->setAlpha(0.6);
    bar->addSubview(box(CGRectMake(170, 20, 24, 16), UIColor::redColor()));
    auto title = std::make_shared<UILabel>(CGRectMake(10, 5, 150, 20));
    title->setText("A title a little too long for its place");
    title->setShadowColor(UIColor::blackColor());
    title->setShadowOffset({1, 1});
    bar->addSubview(title);
    root->addSubview(bar);
    // A card turned a little, half off the right edge, its shadow further out.
    auto card = box(CGRectMake(170, 40, 50, 30), UIColor::redColor());
    card->setTransform(CGAffineTransformMakeRotation(0.1));
    card->layer().cornerRadius = 6;
    card->layer().shadowOpacity = 0.5;
    card->layer().shadowOffset = {4, 6};
    root->addSubview(card);
    // A faded image view whose image fills past its bounds.
    auto image = std::make_shared<UIImageView>(UIImage::imageWithColor(UIColor::greenColor(), {8, 2}));
    image->setFrame(CGRectMake(-10, 45, 40, 20));
    image->setContentMode(UIViewContentMode::ScaleAspectFill);
    image->setAlpha(0.7);
    root->addSubview(image);
    // A faded panel that clips, holding a shadowed label that pokes out of it.
    auto panel = box(CGRectMake(20, 80, 120, 24), UIColor::grayColor());
    panel->setAlpha(0.8);
    panel->setClipsToBounds(true);
    auto caption = std::make_shared<UILabel>(CGRectMake(-6, 4, 140, 18));
    caption->setText("Caption");
    caption->layer().shadowOpacity = 1;
    caption->layer().shadowOffset = {2, 3};
    panel->addSubview(caption);
    root->addSubview(panel);
    return root;
}

}  // namespace

// Each faded or shadowed view is drawn through an off-screen group. A group
// ends where what its view can touch ends, and the picture stays the one
// groups as large as the whole picture gave (kept in the golden file).
TEST_F(ViewPainterTest, FadedAndShadowedViewsPaintAsBeforeThroughGroupsTheirSize) {
    auto root = fadedAndShadowedAtTheEdges();
    const uint64_t before = paintedGroupPixels();
    std::string error;
    const std::vector<uint8_t> png = paintViewToPNGData(*root, 2, &error);
    const uint64_t groups = paintedGroupPixels() - before;
    ASSERT_FALSE(png.empty()) << error;

    std::ifstream golden(testData() / "faded_and_shadowed_edges.png", std::ios::binary);
    ASSERT_TRUE(golden) << "no golden picture";
    const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(golden)),
                                        std::istreambuf_iterator<char>());
    EXPECT_TRUE(png == expected) << "the picture changed";
    // Four groups at the top of the picture (two more inside the clipping
    // panel) hold less than the picture itself, not four pictures' worth.
    const uint64_t picture = 400 * 800;
    EXPECT_LT(groups, picture);
}
