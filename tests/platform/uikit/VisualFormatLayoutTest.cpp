/*
 * Runs the visual format layout on small scenes and checks the frames it produces. Each case names
 * three views _a, _b and _c, most with an intrinsic size given by Sized and one optionally a real
 * switch. The case's format strings go into one layout with vertical centre alignment, the layout
 * runs in the case's bounds, and the frames are compared as text written by formatDumpNumber. A
 * second test feeds in format strings the parser must reject. It checks that each error quotes the
 * format and that a later layout leaves the view's frame untouched.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/VisualFormatLayout.h"
#include "tests/support/WayfelTest.h"

namespace {

// A view with the intrinsic size a test gives it (-1: none on that axis).
class Sized : public UIView {
public:
    // A negative component means no intrinsic size on that axis, as in the slider's {-1, 31}.
    explicit Sized(CGSize intrinsic) : m_intrinsic(intrinsic) {}
    CGSize intrinsicContentSize() const override { return m_intrinsic; }

private:
    CGSize m_intrinsic;
};

// Uses the dump's number formatting, so fractional origins such as 6.5 compare as text.
std::string frameText(const UIView& view) {
    const CGRect f = view.frame();
    return formatDumpNumber(f.origin.x) + "," + formatDumpNumber(f.origin.y) + "," +
           formatDumpNumber(f.size.width) + "," + formatDumpNumber(f.size.height);
}

using VisualFormatLayoutTest = WayfelTest;

TEST_F(VisualFormatLayoutTest, TheCellsFormatsGiveTheirFrames) {
    struct Case {
        const char* name;
        std::vector<const char*> formats;
        CGSize bounds;
        CGSize a, b, c;           // intrinsic sizes of _a, _b, _c (-1: none)
        bool switchAsB;           // _b is a real switch (51 x 31)
        std::vector<const char*> frames;  // of _a, _b, _c
    };
    const CGSize none{-1, -1};
    // In the first case, V:|-8-[_a]-8-| in height 40 gives y 8 and height 24, and the row leaves
    // 320-24 = 296 for _a and _b. _a hugs at its width 50, so _b gets 246 at x 8+50+8 = 66. In the
    // second case _b drops to its minimum 20 and _a takes 276. In the switch case _a is 28 high
    // with centre 22, so the 31 high switch at x 320-8-51 = 261 gets y 22-15.5 = 6.5.
    const Case cases[] = {
        {"text entry: the field takes the spare width, centred on the title",
         {"V:|-8-[_a]-8-|", "V:[_b(==_a)]", "H:|-8-[_a(>=20)]-8-[_b(>=20)]-8-|"},
         {320, 40}, {50, 20}, {30, 22}, none, false, {"8,8,50,24", "66,8,246,24"}},
        {"text entry: a title too wide gives way after the field reaches its minimum",
         {"V:|-8-[_a]-8-|", "V:[_b(==_a)]", "H:|-8-[_a(>=20)]-8-[_b(>=20)]-8-|"},
         {320, 40}, {400, 20}, {30, 22}, none, false, {"8,8,276,24", "292,8,20,24"}},
        {"switch: the open gap takes the room, the switch sits at the right edge",
         {"V:|-8-[_a]-8-|", "H:|-8-[_a]-(>=1)-[_b]-8-|"},
         {320, 44}, {60, 20}, none, none, true, {"8,8,60,28", "261,6.5,51,31"}},
        {"slider: the value label keeps its minimum, the slider fills the rest",
         {"V:|-8-[_a]-8-|", "V:[_b(==_a)]", "H:|-8-[_a]-8-[_b(>=50)]-8-[_c(>=20)]-8-|"},
         {320, 40}, {60, 20}, {30, 20}, {-1, 31}, false, {"8,8,60,24", "76,8,50,24", "134,4.5,178,31"}},
        {"only the trailing edge: placed from the right, intrinsic size kept",
         {"H:[_a]-10-|", "V:|[_a]"}, {200, 100}, {40, 30}, none, none, false, {"150,0,40,30"}},
        {"equal widths follow a view solved in another format",
         {"H:|-0-[_a]-0-|", "H:[_b(==_a)]", "V:|-(>=4)-[_a]", "V:[_b(==20)]-2-|"},
         {100, 60}, {10, 10}, {5, 5}, none, false, {"0,4,100,10", "0,38,100,20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh container, views and layout for each case, so no constraints carry over between
        // cases.
        auto container = std::make_shared<UIView>(CGRectMake(0, 0, c.bounds.width, c.bounds.height));
        // The UISwitch is converted to a UIView pointer so both branches of the conditional have
        // one type. The switch brings its own 51x31 size.
        std::shared_ptr<UIView> b = c.switchAsB ? std::shared_ptr<UIView>(std::make_shared<UISwitch>())
                                                : std::make_shared<Sized>(c.b);
        // _c is always added, even when the formats never name it; only the listed frames are
        // checked.
        std::vector<std::shared_ptr<UIView>> views = {std::make_shared<Sized>(c.a), b, std::make_shared<Sized>(c.c)};
        for (const auto& view : views) {
            container->addSubview(view);
        }
        // _a always hugs at high priority, so the spare width goes elsewhere. _b hugs only in the
        // three view slider case. There its intrinsic 30 is below its minimum 50, so it takes 50
        // and _c gets 228-50 = 178 at x 134, with y 20-15.5 = 4.5.
        views[0]->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
        if (c.frames.size() == 3) {
            views[1]->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
        }
        VisualFormatLayout layout;
        const VisualFormatLayout::Views named = {{"_a", views[0]}, {"_b", views[1]}, {"_c", views[2]}};
        for (const char* format : c.formats) {
            std::string error;
            // Every format gets vertical centre alignment; the 6.5 and 4.5 origins match centring
            // on _a.
            ASSERT_TRUE(layout.addFormat(format, NSLayoutFormatAlignAllCenterY, named, &error)) << error;
        }
        layout.layoutInBounds(container->bounds());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(frameText(*views[i]), c.frames[i]) << "view " << i;
        }
    }
}

TEST_F(VisualFormatLayoutTest, TextOutsideTheSubsetIsRefusedWithoutAddingAnything) {
    auto a = std::make_shared<Sized>(CGSize{10, 10});
    a->setFrame(CGRectMake(1, 2, 3, 4));
    const VisualFormatLayout::Views named = {{"a", a}};
    // The rejected texts include an unknown view name, an unclosed bracket, a gap that is not a
    // number, a relation with no value, trailing text and a format naming no view.
    for (const char* format : {"H:|-8-[b]-8-|", "H:|-8-[a", "H:|-x-[a]|", "H:|-8-[a(>=)]-|", "H:[a]-8-[a]|x",
                               "V:|-8-|", "H:|-8-[a(@750)]"}) {
        SCOPED_TRACE(format);
        VisualFormatLayout layout;
        std::string error;
        EXPECT_FALSE(layout.addFormat(format, 0, named, &error));
        // The error must quote the whole format, so a caller can tell which of several strings
        // failed.
        EXPECT_NE(error.find(format), std::string::npos) << error;
        layout.layoutInBounds(CGRectMake(0, 0, 100, 100));
        // A refused format adds nothing: laying out afterwards leaves the frame that was set to
        // 1,2,3,4.
        EXPECT_EQ(frameText(*a), "1,2,3,4");
    }
}

}  // namespace
