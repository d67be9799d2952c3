#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/intl/ISO8601.h"
#include "platform/uikit/SlidingSegmentedControl.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "tests/support/WayfelTest.h"

namespace {

class ControlsTest : public WayfelTest {
protected:
    // Records every control event by name, with the highlight at the time ("down+" = highlighted).
    static void record(UIControl& control, std::vector<std::string>& log) {
        static const std::map<uint32_t, const char*> names = {
            {UIControlEventTouchDown, "down"},       {UIControlEventTouchDownRepeat, "repeat"},
            {UIControlEventTouchDragInside, "in"},   {UIControlEventTouchDragOutside, "out"},
            {UIControlEventTouchDragEnter, "enter"}, {UIControlEventTouchDragExit, "exit"},
            {UIControlEventTouchUpInside, "upIn"},   {UIControlEventTouchUpOutside, "upOut"},
            {UIControlEventTouchCancel, "cancel"},   {UIControlEventValueChanged, "value"},
        };
        for (const auto& [bit, name] : names) {
            std::string n = name;
            control.addTarget(
                &log,
                [&log, n](UIControl& c, const UIEvent*) {
                    log.push_back(n + (c.isHighlighted() ? "+" : ""));
                },
                bit);
        }
    }

    // One finger: down at the first point, moved through the middle ones, up at the last (window
    // coordinates).
    static void touch(UIControl& control, const std::vector<CGPoint>& points, bool cancel = false) {
        auto finger = std::make_shared<UITouch>();
        UIEvent event;
        event.touches = {finger};
        std::vector<std::shared_ptr<UITouch>> touches{finger};
        finger->windowLocation = points.front();
        control.touchesBegan(touches, event);
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            finger->previousWindowLocation = finger->windowLocation;
            finger->windowLocation = points[i];
            finger->phase = UITouchPhase::Moved;
            control.touchesMoved(touches, event);
        }
        finger->windowLocation = points.back();
        finger->phase = cancel ? UITouchPhase::Cancelled : UITouchPhase::Ended;
        if (cancel) {
            control.touchesCancelled(touches, event);
        } else {
            control.touchesEnded(touches, event);
        }
    }
};

using Log = std::vector<std::string>;

// --- UIControl ---

TEST_F(ControlsTest, TouchesBecomeControlEventsWithUIKitsSlop) {
    // The control covers x 10..110, y 10..50; the slop reaches 70 points beyond.
    struct Case {
        const char* name;
        std::vector<CGPoint> points;
        bool cancel;
        Log expected;
    };
    const Case cases[] = {
        {"tap", {{50, 30}, {50, 30}}, false, {"down+", "upIn"}},
        {"up inside the slop", {{50, 30}, {179, 30}}, false, {"down+", "upIn"}},
        {"up beyond the slop", {{50, 30}, {181, 30}}, false, {"down+", "upOut"}},
        {"up below, beyond", {{50, 30}, {50, 121}}, false, {"down+", "upOut"}},
        {"drag out and back",
         {{50, 30}, {60, 30}, {200, 30}, {210, 30}, {60, 30}, {60, 30}},
         false,
         {"down+", "in+", "exit", "out", "out", "enter+", "in+", "upIn"}},
        {"cancelled", {{50, 30}, {50, 30}}, true, {"down+", "cancel"}},
    };
    for (const auto& c : cases) {
        auto root = std::make_shared<UIView>(CGRect{{0, 0}, {400, 400}});
        auto control = std::make_shared<UIControl>(CGRect{{10, 10}, {100, 40}});
        root->addSubview(control);
        Log log;
        record(*control, log);
        touch(*control, c.points, c.cancel);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_FALSE(control->isHighlighted()) << c.name;
        EXPECT_FALSE(control->isTracking()) << c.name;
    }
}

class TouchRecordingView : public UIView {
public:
    int began = 0;
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override { ++began; }
};

TEST_F(ControlsTest, ADisabledControlSendsNothingAndPassesTouchesOn) {
    auto parent = std::make_shared<TouchRecordingView>();
    auto control = std::make_shared<UIControl>(CGRect{{0, 0}, {100, 40}});
    parent->addSubview(control);
    Log log;
    record(*control, log);
    control->setEnabled(false);
    EXPECT_EQ(control->state(), uint32_t(UIControlStateDisabled));
    touch(*control, {{5, 5}, {5, 5}});
    control->simulateTap();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(parent->began, 1);

    // Disabling in the middle of a touch ends it as cancelled.
    control->setEnabled(true);
    auto finger = std::make_shared<UITouch>();
    finger->windowLocation = {5, 5};
    UIEvent event;
    control->touchesBegan({finger}, event);
    control->setEnabled(false);
    control->touchesEnded({finger}, event);
    EXPECT_EQ(log, (Log{"down+", "cancel"}));
    EXPECT_FALSE(control->isHighlighted());

    control->setEnabled(true);
    control->setHidden(true);
    control->simulateTap();
    EXPECT_EQ(log.size(), 2u) << "a hidden control cannot be tapped";
}

TEST_F(ControlsTest, HighlightedObserversHearChangesOnly) {
    UIControl control;
    std::vector<bool> first;
    std::vector<bool> second;
    auto a = control.addHighlightedObserver([&](bool on) { first.push_back(on); });
    UIControl::Token b = 0;
    b = control.addHighlightedObserver([&](bool on) {
        second.push_back(on);
        control.removeHighlightedObserver(b);  // removing itself while being told is fine
    });
    control.setHighlighted(false);
    control.setHighlighted(true);
    control.setHighlighted(true);
    control.simulateTap();  // already highlighted: the tap only clears it
    control.removeHighlightedObserver(a);
    control.setHighlighted(true);
    EXPECT_EQ(first, (std::vector<bool>{true, false}));
    EXPECT_EQ(second, (std::vector<bool>{true}));
}

TEST_F(ControlsTest, TargetsAreRemovedPerEventAndAnActionMayReleaseItsControl) {
    auto control = std::make_shared<UIControl>();
    int mine = 0;
    int theirs = 0;
    int other = 1;
    control->addTarget(
        &mine, [&](UIControl&, const UIEvent*) { ++mine; },
        UIControlEventTouchUpInside | UIControlEventValueChanged);
    control->addTarget(
        &other, [&](UIControl&, const UIEvent*) { ++theirs; }, UIControlEventTouchUpInside);
    control->removeTarget(&mine, UIControlEventTouchUpInside);
    control->sendActionsForControlEvents(UIControlEventTouchUpInside);
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(theirs, 1);
    EXPECT_EQ(control->allControlEvents(),
              uint32_t(UIControlEventTouchUpInside | UIControlEventValueChanged));
    control->removeTarget(nullptr, UIControlEventAllEvents);
    EXPECT_TRUE(control->allTargets().empty());

    // A close button whose action drops the screen that owns it.
    std::shared_ptr<UIControl> owner = control;
    control.reset();
    bool after = false;
    owner->addTarget(
        nullptr, [&](UIControl&, const UIEvent*) { owner.reset(); }, UIControlEventTouchUpInside);
    owner->addTarget(
        nullptr, [&](UIControl& c, const UIEvent*) { after = !c.isHighlighted(); },
        UIControlEventTouchUpInside);
    owner->simulateTap();
    EXPECT_TRUE(after);
    EXPECT_EQ(owner, nullptr);
}

// --- UISwitch ---

TEST_F(ControlsTest, SwitchKeepsItsOwnSizeAndFlipsOnTap) {
    EXPECT_EQ(UISwitch().frame(), (CGRect{{0, 0}, {51, 31}}));
    UISwitch s(CGRect{{5, 6}, {200, 100}});
    EXPECT_EQ(s.frame(), (CGRect{{5, 6}, {51, 31}}));
    s.setFrame({{-3, 4}, {0, 0}});
    EXPECT_EQ(s.frame(), (CGRect{{-3, 4}, {51, 31}}));
    s.sizeToFit();
    EXPECT_EQ(s.frame().size, (CGSize{51, 31}));

    Log log;
    record(s, log);
    s.setOn(true);
    EXPECT_TRUE(log.empty()) << "setting in code sends nothing";
    s.simulateTap();
    EXPECT_FALSE(s.isOn());
    touch(s, {{10, 10}, {10, 10}});
    EXPECT_TRUE(s.isOn());
    touch(s, {{10, 10}, {300, 10}});
    EXPECT_TRUE(s.isOn()) << "lifting outside does not flip it";
    EXPECT_EQ(log, (Log{"down+", "value", "upIn", "down+", "value", "upIn", "down+", "upOut"}));
}

// --- UISlider ---

TEST_F(ControlsTest, SliderKeepsItsValueInRange) {
    UISlider slider(CGRect{{0, 0}, {200, 31}});
    struct Case {
        float set;
        float expected;
    };
    for (const auto& c : {Case{0.5f, 0.5f}, Case{-1, 0}, Case{2, 1}, Case{NAN, 1}}) {
        slider.setValue(c.set);
        EXPECT_EQ(slider.value(), c.expected) << c.set;
    }
    slider.setMaximumValue(0.5f);
    EXPECT_EQ(slider.value(), 0.5f) << "a lower maximum pulls the value down";
    slider.setMinimumValue(3);
    EXPECT_EQ(slider.maximumValue(), 3);
    EXPECT_EQ(slider.value(), 3);
    EXPECT_EQ(slider.sizeThatFits({120, 0}), (CGSize{120, 31}));
}

TEST_F(ControlsTest, SliderSendsValueChangesWhileDraggingOrOnRelease) {
    for (bool continuous : {true, false}) {
        UISlider slider(CGRect{{0, 0}, {228, 31}});  // 200 points of travel
        slider.setContinuous(continuous);
        Log log;
        record(slider, log);
        slider.simulateSlide(0.75f);
        EXPECT_EQ(slider.value(), 0.75f);
        EXPECT_EQ(log, (Log{"down+", "value", "upIn"})) << continuous;
        log.clear();
        slider.simulateSlide(0.75f);
        EXPECT_EQ(log, (Log{"down+", "upIn"})) << "no change, no value event";

        // A real drag: grab the thumb (centre at 14 + 150) and move it 40 points left.
        log.clear();
        touch(slider, {{164, 15}, {144, 15}, {124, 15}, {124, 15}});
        EXPECT_FLOAT_EQ(slider.value(), 0.55f);
        if (continuous) {
            EXPECT_EQ(log, (Log{"down+", "value+", "in+", "value+", "in+", "upIn"}));
        } else {
            EXPECT_EQ(log, (Log{"down+", "in+", "in+", "value", "upIn"}));
        }
    }
    // A touch away from the thumb does not move it.
    UISlider slider(CGRect{{0, 0}, {228, 31}});
    touch(slider, {{200, 15}, {210, 15}, {210, 15}});
    EXPECT_EQ(slider.value(), 0);
}

// --- UISegmentedControl ---

TEST_F(ControlsTest, SegmentedControlSelectsByTapAndKeepsTheIndexAcrossEdits) {
    UISegmentedControl control({"Arrive", "Depart", "Now"});
    EXPECT_EQ(control.selectedSegmentIndex(), UISegmentedControl::kNoSegment);
    EXPECT_EQ(control.frame().size, control.sizeThatFits(CGSizeZero));
    Log log;
    record(control, log);

    control.simulateSelectSegment(1);
    control.simulateSelectSegment(1);
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    EXPECT_EQ(log, (Log{"down+", "value", "upIn", "down+", "upIn"})) << "reselecting sends no value event";

    log.clear();
    control.setSelectedSegmentIndex(2);
    control.setSelectedSegmentIndex(7);
    EXPECT_EQ(control.selectedSegmentIndex(), UISegmentedControl::kNoSegment);
    EXPECT_TRUE(log.empty()) << "selection in code sends nothing";

    control.setSelectedSegmentIndex(1);
    control.insertSegmentWithTitle("First", 0, false);
    EXPECT_EQ(control.selectedSegmentIndex(), 2) << "the same segment stays selected";
    control.removeSegmentAtIndex(0, false);
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    control.removeSegmentAtIndex(1, false);
    EXPECT_EQ(control.selectedSegmentIndex(), UISegmentedControl::kNoSegment);
    EXPECT_EQ(control.debugText(), "Arrive|Now");

    control.setEnabled(false, 1);
    control.simulateSelectSegment(1);
    EXPECT_EQ(control.selectedSegmentIndex(), UISegmentedControl::kNoSegment) << "a disabled segment";

    control.setMomentary(true);
    log.clear();
    control.simulateSelectSegment(0);
    control.simulateSelectSegment(0);
    EXPECT_EQ(log, (Log{"down+", "value", "upIn", "down+", "value", "upIn"}))
        << "momentary reports every tap";
}

TEST_F(ControlsTest, SegmentWidthsShareTheRoomAndFingersPickTheSegmentUnderThem) {
    UISegmentedControl control({"A", "B", "C"});
    control.setFrame({{0, 0}, {300, 29}});
    EXPECT_EQ(control.rectForSegmentAtIndex(1), (CGRect{{100, 0}, {100, 29}}));
    control.setWidth(60, 0);
    EXPECT_EQ(control.rectForSegmentAtIndex(0), (CGRect{{0, 0}, {60, 29}}));
    EXPECT_EQ(control.rectForSegmentAtIndex(2), (CGRect{{180, 0}, {120, 29}}));
    EXPECT_EQ(control.segmentAtPoint({179, 5}), 1);
    EXPECT_EQ(control.segmentAtPoint({180, 5}), 2);

    // The widest title sets every automatic segment's width when sized to fit.
    UISegmentedControl sized({"A", "Much longer"});
    UISegmentedControlTextAttributes big;
    big.font = UIFont::boldSystemFontOfSize(20);
    sized.setTitleTextAttributes(big, UIControlStateNormal);
    double widest = sized.contentWidthForSegmentAtIndex(1);
    EXPECT_EQ(widest, std::ceil(TextMetrics::widthOfText("Much longer", *big.font)) +
                          2 * UISegmentedControl::kSegmentPadding);
    EXPECT_EQ(sized.sizeThatFits(CGSizeZero), (CGSize{2 * widest, 29}));
    EXPECT_EQ(sized.titleTextAttributesForState(UIControlStateSelected), big) << "falls back to normal";

    Log log;
    record(control, log);
    touch(control, {{20, 10}, {250, 10}});  // down on A, lifted over C
    EXPECT_EQ(control.selectedSegmentIndex(), 2);
    EXPECT_EQ(log, (Log{"down+", "value", "upIn"}));
}

TEST_F(ControlsTest, SlidingThumbFollowsTapsAndDragsAndOnlyTheUserWakesTheHandler) {
    auto owned =
        std::make_shared<SlidingSegmentedControl>(std::vector<std::string>{"Arrive", "Depart", "Now"});
    SlidingSegmentedControl& control = *owned;
    control.setFont(UIFont::systemFontOfSize(15));
    control.sizeToFit();
    const double section = std::ceil(TextMetrics::widthOfText("Depart", UIFont::systemFontOfSize(15))) +
                           2 * SlidingSegmentedControl::kSectionPadding;
    EXPECT_EQ(control.frame().size, (CGSize{3 * section, SlidingSegmentedControl::kHeight}));
    control.layoutIfNeeded();
    EXPECT_EQ(control.thumb().frame(), CGRectInset(control.rectForSection(0), 2, 2));
    std::vector<size_t> handled;
    control.setChangeHandler([&](size_t index) { handled.push_back(index); });
    Log log;
    record(control, log);

    control.moveThumbToIndex(2, false);
    control.moveThumbToIndex(7, false);
    EXPECT_EQ(control.selectedIndex(), 2u);
    EXPECT_EQ(control.debugText(), "Arrive|Depart|[Now]");
    EXPECT_EQ(control.thumb().debugText(), "Now");
    EXPECT_TRUE(handled.empty() && log.empty()) << "moving in code tells nobody";

    control.simulateSelectSection(1);
    control.simulateSelectSection(1);
    EXPECT_EQ(handled, std::vector<size_t>{1});
    EXPECT_EQ(log, (Log{"down+", "value", "upIn", "down+", "upIn"}))
        << "choosing the chosen one tells nobody";
    EXPECT_EQ(control.thumb().frame(), CGRectInset(control.rectForSection(1), 2, 2));

    // A finger takes the thumb from Depart and lets it go over Arrive.
    log.clear();
    const double y = control.bounds().size.height / 2;
    touch(control, {{section * 1.5, y}, {section * 1.2, y}, {section * 0.4, y}, {section * 0.4, y}});
    EXPECT_EQ(handled, (std::vector<size_t>{1, 0}));
    EXPECT_EQ(control.selectedIndex(), 0u);
    EXPECT_EQ(control.thumb().frame(), CGRectInset(control.rectForSection(0), 2, 2));

    control.setEnabled(false);
    control.simulateSelectSection(2);
    EXPECT_EQ(control.selectedIndex(), 0u);
}

// --- UIDatePicker ---

TEST_F(ControlsTest, DatePickerPicksOnTheMinuteIntervalWithinItsLimits) {
    UIDatePicker picker(CGRect{{0, 54}, {375, 100}});
    EXPECT_EQ(picker.frame(), (CGRect{{0, 54}, {375, 216}}));
    picker.setTimeZone(NSTimeZone::GMT());
    picker.setMinuteInterval(10);
    for (int refused : {0, 7, 45, -5}) {
        picker.setMinuteInterval(refused);
    }
    EXPECT_EQ(picker.minuteInterval(), 10);

    picker.setDate(*parseISO8601("2015-06-01T12:03:40Z"));
    EXPECT_EQ(formatISO8601(picker.date()), "2015-06-01T12:00:00Z") << "a date set in code is the wheels'";

    Log log;
    record(picker, log);
    struct Case {
        const char* pick;
        const char* expected;
    };
    const Case cases[] = {
        {"2015-06-01T12:14:59Z", "2015-06-01T12:10:00Z"},
        {"2015-06-01T12:15:00Z", "2015-06-01T12:20:00Z"},
        {"2015-06-01T23:58:00Z", "2015-06-02T00:00:00Z"},
    };
    for (const auto& c : cases) {
        picker.simulatePick(*parseISO8601(c.pick));
        EXPECT_EQ(formatISO8601(picker.date()), c.expected) << c.pick;
    }
    EXPECT_EQ(log, (Log{"value", "value", "value"}));

    // The minimum is "now", between two intervals: earlier picks land on the next one.
    picker.setMinimumDate(*parseISO8601("2015-06-02T09:31:20Z"));
    EXPECT_EQ(formatISO8601(picker.date()), "2015-06-02T09:40:00Z") << "pulled up to the minimum's interval";
    picker.simulatePick(*parseISO8601("2015-06-01T08:00:00Z"));
    EXPECT_EQ(formatISO8601(picker.date()), "2015-06-02T09:40:00Z");
    picker.setDate(*parseISO8601("2015-05-01T00:00:00Z"));
    EXPECT_EQ(formatISO8601(picker.date()), "2015-06-02T09:40:00Z");
    picker.setMaximumDate(*parseISO8601("2015-06-02T09:35:00Z"));
    picker.simulatePick(*parseISO8601("2015-06-03T00:00:00Z"));
    EXPECT_EQ(formatISO8601(picker.date()), "2015-06-02T09:35:00Z") << "no interval fits: the limit itself";
}

TEST_F(ControlsTest, DatePickerIntervalsFollowTheZonesWallClock) {
    UIDatePicker picker;
    picker.setTimeZone(*NSTimeZone::timeZoneWithName("Asia/Kathmandu"));  // +05:45
    picker.setMinuteInterval(30);
    picker.simulatePick(*parseISO8601("2015-06-01T06:20:00Z"));       // 12:05 local
    EXPECT_EQ(formatISO8601(picker.date()), "2015-06-01T06:15:00Z");  // 12:00 local
}

// The wheels as the device shows them, in the picker's locale and zone (the
// device's unless set), on the interval and within the limits; the date is
// what they show. The clock reads 2015-06-01T12:00:00Z.
TEST_F(ControlsTest, DatePickerShowsAndReportsItsWheelsInItsLocaleAndZone) {
    struct Case {
        const char* locale;  // nullptr: the device's (en_GB, Europe/London)
        const char* zone;
        UIDatePickerMode mode;
        const char* set;
        const char* minimum;  // nullptr: none
        const char* date;     // what the picker reports
        const char* text;     // what its wheels show
    };
    using M = UIDatePickerMode;
    const Case cases[] = {
        {nullptr, nullptr, M::DateAndTime, "2015-06-01T12:00:00Z", nullptr, "2015-06-01T12:00:00Z",
         "Today 13:00"},
        {nullptr, nullptr, M::DateAndTime, "2015-06-01T12:03:40Z", nullptr, "2015-06-01T12:00:00Z",
         "Today 13:00"},
        {nullptr, nullptr, M::DateAndTime, "2015-06-01T18:35:00Z", nullptr, "2015-06-01T18:40:00Z",
         "Today 19:40"},
        // Before the minimum, or at a minimum between intervals: the first interval after it.
        {nullptr, nullptr, M::DateAndTime, "2015-06-01T11:00:00Z", "2015-06-01T12:00:04.300Z",
         "2015-06-01T12:10:00Z", "Today 13:10"},
        {nullptr, nullptr, M::DateAndTime, "2015-06-01T12:00:04.300Z", "2015-06-01T12:00:04.300Z",
         "2015-06-01T12:10:00Z", "Today 13:10"},
        // Still the 1st in UTC, already the 2nd in London.
        {nullptr, nullptr, M::DateAndTime, "2015-06-01T23:30:00Z", nullptr, "2015-06-01T23:30:00Z",
         "Tue, 2 Jun 00:30"},
        {"en_US", "America/New_York", M::DateAndTime, "2015-06-01T18:30:00Z", nullptr, "2015-06-01T18:30:00Z",
         "Today 2:30 PM"},
        {"en_US", "America/New_York", M::DateAndTime, "2015-06-03T01:07:00Z", nullptr, "2015-06-03T01:10:00Z",
         "Tue, Jun 2 9:10 PM"},
        {"de_DE", "Europe/Berlin", M::DateAndTime, "2015-06-01T12:00:00Z", nullptr, "2015-06-01T12:00:00Z",
         "Heute 14:00"},
        {"ja_JP", "Asia/Tokyo", M::DateAndTime, "2015-06-01T16:00:00Z", nullptr, "2015-06-01T16:00:00Z",
         "6月2日(火) 1:00"},
        {"en_US", "America/New_York", M::Time, "2015-06-01T12:00:00Z", nullptr, "2015-06-01T12:00:00Z",
         "8:00 AM"},
        {nullptr, nullptr, M::Date, "2015-06-01T23:30:00Z", nullptr, "2015-06-01T23:30:00Z", "2 June 2015"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale ? c.locale : "device") + " " + c.set);
        UIDatePicker picker;
        picker.setDatePickerMode(c.mode);
        if (c.locale) {
            picker.setLocale(NSLocale(c.locale));
            picker.setTimeZone(NSTimeZone::timeZoneWithName(c.zone));
        }
        picker.setMinuteInterval(10);
        if (c.minimum) {
            picker.setMinimumDate(parseISO8601(c.minimum));
        }
        picker.setDate(*parseISO8601(c.set));
        EXPECT_EQ(formatISO8601(picker.date()), c.date);
        EXPECT_EQ(picker.debugText(), c.text);
    }
}

// --- Smaller views ---

TEST_F(ControlsTest, ActivityIndicatorSizesAndHidesWhenStopped) {
    using S = UIActivityIndicatorViewStyle;
    UIActivityIndicatorView gray(S::Gray);
    EXPECT_EQ(gray.frame().size, (CGSize{20, 20}));
    EXPECT_EQ(UIActivityIndicatorView(S::WhiteLarge).sizeThatFits({100, 100}), (CGSize{37, 37}));
    EXPECT_EQ(gray.color(), UIColor::grayColor());
    EXPECT_TRUE(gray.isHidden());
    gray.startAnimating();
    EXPECT_TRUE(gray.isAnimating());
    EXPECT_FALSE(gray.isHidden());
    gray.stopAnimating();
    EXPECT_TRUE(gray.isHidden());
    gray.setHidesWhenStopped(false);
    EXPECT_FALSE(gray.isHidden());
    gray.setCenter({50, 50});
    gray.setActivityIndicatorViewStyle(S::WhiteLarge);
    EXPECT_EQ(gray.frame(), (CGRect{{31.5, 31.5}, {37, 37}}));
}

TEST_F(ControlsTest, ImageViewFramesAdvanceOnTheVirtualClock) {
    std::vector<std::shared_ptr<UIImage>> frames;
    for (auto color : {UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor()}) {
        frames.push_back(UIImage::imageWithColor(color, {8, 4}));
    }
    UIImageView view(frames[0]);
    EXPECT_EQ(view.frame().size, (CGSize{8, 4}));
    EXPECT_FALSE(view.isUserInteractionEnabled());
    view.setAnimationImages(frames);
    view.setAnimationDuration(0.3);
    view.setAnimationRepeatCount(2);
    view.startAnimating();
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        seen.push_back(view.currentAnimationFrame());
        loop().advance(0.1);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1, 2, -1}));
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.displayedImage(), frames[0]);

    auto pressed = UIImage::imageWithColor(UIColor::blackColor(), {16, 16});
    view.setHighlightedImage(pressed->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
    view.setHighlighted(true);
    EXPECT_TRUE(view.drawsTemplateImage());
    EXPECT_EQ(view.sizeThatFits(CGSizeZero), (CGSize{16, 16}));
}

TEST_F(ControlsTest, VisualEffectContentFillsTheView) {
    auto view = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light));
    view->setFrame({{0, 0}, {100, 60}});
    EXPECT_EQ(view->contentView()->frame(), (CGRect{{0, 0}, {100, 60}}));
    EXPECT_EQ(view->effect()->style, UIBlurEffectStyle::Light);
    ASSERT_EQ(view->subviews().size(), 1u);
}

}  // namespace
