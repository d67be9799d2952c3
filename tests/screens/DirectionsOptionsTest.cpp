// The directions options in both forms: what they show, what closing writes
// and when it counts as a change.

#include <cmath>
#include <optional>
#include <string>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/intl/ISO8601.h"
#include "platform/uikit/SlidingSegmentedControl.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UISwitch.h"
#include "screens/LXDirectionsOptionsViewController.h"
#include "tests/screens/DirectionsTestSupport.h"

namespace {

using json = nlohmann::json;

class DirectionsOptionsTest : public DirectionsTest {
protected:
    // The options screen pushed from the options button of a directions
    // screen that lists a route, as the user opens it.
    std::shared_ptr<LXDirectionsOptionsViewController> openOptions() {
        showRoutes(json::array({route("Strand", 2)}));
        m_directions = openDirections();
        EXPECT_TRUE(m_directions->directionsStepsMode());
        m_directions->settingsButton()->simulateTap();
        finishTransitions();
        auto options = std::dynamic_pointer_cast<LXDirectionsOptionsViewController>(
            m_directions->navigationController()->viewControllers().back());
        EXPECT_TRUE(options);
        return options;
    }
    // Closes the options; true when the listed routes were dropped as changed.
    bool closeAndSeeRoutesDropped(LXDirectionsOptionsViewController& options) {
        options.close();
        finishTransitions();
        return !manager().directionsSteps().has_value();
    }

    std::shared_ptr<LXDirectionsViewController> m_directions;
};

TEST_F(DirectionsOptionsTest, TransitCloseTableWritesTheChoiceAndSaysWhetherItChanged) {
    // Times are seconds from the moment the form is built; the picker offers that moment on.
    enum class Date { None, Stored, Picked, Shown };
    struct Case {
        const char* name;
        bool isNow;
        bool isArrive;
        std::optional<double> stored;  // from the form's moment
        std::optional<int> segment;    // tapped, if any
        std::optional<double> pick;    // turned to, from the form's moment
        bool afterNow;
        bool afterArrive;
        Date afterDate;
        bool changed;
    };
    const Case cases[] = {
        {"now, untouched", true, true, std::nullopt, std::nullopt, std::nullopt, true, true, Date::None,
         false},
        {"now, picker turned: depart then", true, true, std::nullopt, std::nullopt, 3600, false, false,
         Date::Picked, true},
        {"depart chosen, nothing stored: the shown time", true, true, std::nullopt, 1, std::nullopt, false,
         false, Date::Shown, true},
        {"arrive, untouched", false, true, 3600, std::nullopt, std::nullopt, false, true, Date::Stored,
         false},
        {"arrive, moved later", false, true, 3600, std::nullopt, 7200, false, true, Date::Picked, true},
        {"arrive becomes depart", false, true, 3600, 1, std::nullopt, false, false, Date::Stored, true},
        {"depart becomes now", false, false, 3600, 2, std::nullopt, true, true, Date::None, true},
        {"a passed departure left alone", false, false, -7200, std::nullopt, std::nullopt, false, false,
         Date::Shown, false},
        // Stored off the ten-minute steps (seconds and all): shown on the nearest, the same choice.
        {"a departure between steps left alone", false, false, 3600 + 125.5, std::nullopt, std::nullopt,
         false, false, Date::Shown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is built within the second: stored times land on its ten-minute grid from there.
        const double base = std::ceil((loop().now() + 60) / 600) * 600;
        manager().setDirectionsTransportMode("TRANSIT");
        manager().setTransitTimeIsNow(c.isNow);
        manager().setTransitTimeIsArrive(c.isArrive);
        manager().setTransitTimeDate(c.stored ? std::optional<double>(base + *c.stored) : std::nullopt);
        auto options = openOptions();
        ASSERT_TRUE(options && options->transitMode());
        const double shown = options->datePicker()->date();
        if (c.segment) {
            options->segmentedControl()->simulateSelectSection(static_cast<size_t>(*c.segment));
        }
        if (c.pick) {
            options->datePicker()->simulatePick(base + *c.pick);
        }
        const double picked = options->datePicker()->date();
        EXPECT_EQ(closeAndSeeRoutesDropped(*options), c.changed);
        EXPECT_EQ(manager().transitTimeIsNow(), c.afterNow);
        EXPECT_EQ(manager().transitTimeIsArrive(), c.afterArrive);
        switch (c.afterDate) {
            case Date::None:
                EXPECT_FALSE(manager().transitTimeDate());
                break;
            case Date::Stored:
                EXPECT_EQ(manager().transitTimeDate(), base + *c.stored);
                break;
            case Date::Picked:
                EXPECT_EQ(manager().transitTimeDate(), picked);
                EXPECT_EQ(picked, base + *c.pick);
                break;
            case Date::Shown:
                EXPECT_EQ(manager().transitTimeDate(), shown);
                EXPECT_EQ(std::fmod(shown, 600), 0) << "on the picker's steps";
                break;
        }
        EXPECT_EQ(m_directions->selectedOptionsView()->alpha(), c.afterNow ? 0 : 1) << "the options line";
        m_directions->close();
        finishTransitions();
    }
}

TEST_F(DirectionsOptionsTest, TheTransitFormStartsFromTheStoredChoiceWithinItsLimits) {
    manager().setDirectionsTransportMode("TRANSIT");
    auto options = openOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->title(), "Transit Options");
    EXPECT_EQ(options->segmentedControl()->debugText(), "Arrive|Depart|[Now]");
    // Built as it was about to appear: the picker offers nothing earlier than that moment and
    // starts at the first ten minutes from it.
    const double built = options->datePicker()->minimumDate().value_or(0);
    EXPECT_LE(built, loop().now());
    EXPECT_GT(built, loop().now() - 2);
    EXPECT_EQ(options->datePicker()->date(), std::ceil(built / 600) * 600);
    EXPECT_EQ(options->datePicker()->minuteInterval(), 10);
    EXPECT_EQ(options->preferredContentSize(), (CGSize{320, 286}));

    // Now chosen again after picking a time: the picker shows the present.
    options->datePicker()->simulatePick(loop().now() + 3600);
    EXPECT_EQ(options->segmentedControl()->selectedIndex(), 1u);
    loop().advance(120);
    options->segmentedControl()->simulateSelectSection(2);
    EXPECT_EQ(options->datePicker()->date(), std::ceil(loop().now() / 600) * 600);

    // Appearing again (after a screen over it) keeps what the user set: the form is built once.
    options->segmentedControl()->simulateSelectSection(0);
    options->viewWillAppear(false);
    EXPECT_EQ(options->segmentedControl()->selectedIndex(), 0u);
    EXPECT_EQ(options->view()->subviews().size(), 2u);
}

// The picker shows the time as the London device's clock reads it (BST in
// June), on its ten-minute steps; the route texts speak of the same clock.
TEST_F(DirectionsOptionsTest, ThePickerShowsTheDevicesClockOnItsSteps) {
    ASSERT_LT(loop().now(), *parseISO8601("2015-06-01T12:09:00Z"));
    struct Case {
        const char* name;
        bool isNow;
        std::optional<const char*> stored;
        std::optional<const char*> pick;
        const char* date;
        const char* text;
        bool changed;  // closing
    };
    const Case cases[] = {
        {"now: the first step from the moment it opened", true, std::nullopt, std::nullopt,
         "2015-06-01T12:10:00Z", "Today 13:10", false},
        {"a departure tomorrow between steps", false, "2015-06-02T07:43:10.500Z", std::nullopt,
         "2015-06-02T07:40:00Z", "Tue, 2 Jun 08:40", false},
        {"now, then a time picked", true, std::nullopt, "2015-06-01T18:30:00Z", "2015-06-01T18:30:00Z",
         "Today 19:30", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager().setDirectionsTransportMode("TRANSIT");
        manager().setTransitTimeIsNow(c.isNow);
        manager().setTransitTimeIsArrive(c.isNow);
        manager().setTransitTimeDate(c.stored ? parseISO8601(*c.stored) : std::nullopt);
        auto options = openOptions();
        ASSERT_TRUE(options && options->transitMode());
        if (c.pick) {
            options->datePicker()->simulatePick(*parseISO8601(*c.pick));
        }
        EXPECT_EQ(formatISO8601(options->datePicker()->date()), c.date);
        EXPECT_EQ(options->datePicker()->debugText(), c.text);
        EXPECT_EQ(closeAndSeeRoutesDropped(*options), c.changed);
        if (!manager().transitTimeIsNow()) {
            EXPECT_EQ(formatISO8601(manager().transitTimeDate().value_or(0)), c.date) << "the time shown";
        }
        m_directions->close();
        finishTransitions();
    }
}

TEST_F(DirectionsOptionsTest, DrivingCloseTableCountsAChangeWhenASwitchMoved) {
    struct Case {
        bool highwaysBefore;
        bool tollsBefore;
        bool flipHighways;
        bool flipTolls;
        bool changed;
    };
    const Case cases[] = {
        {false, false, false, false, false}, {true, false, false, false, false},
        {false, false, true, false, true},   {false, true, false, true, true},
        {true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.highwaysBefore << c.tollsBefore << c.flipHighways << c.flipTolls);
        manager().setDirectionsTransportMode("DRIVING");
        manager().setAvoidHighways(c.highwaysBefore);
        manager().setAvoidTolls(c.tollsBefore);
        auto options = openOptions();
        ASSERT_TRUE(options && !options->transitMode());
        EXPECT_EQ(options->avoidHighwaysSwitch()->isOn(), c.highwaysBefore);
        EXPECT_EQ(options->avoidTollsSwitch()->isOn(), c.tollsBefore);
        if (c.flipHighways) {
            options->avoidHighwaysSwitch()->simulateTap();
        }
        if (c.flipTolls) {
            options->avoidTollsSwitch()->simulateTap();
        }
        EXPECT_EQ(closeAndSeeRoutesDropped(*options), c.changed);
        EXPECT_EQ(manager().avoidHighways(), c.highwaysBefore != c.flipHighways);
        EXPECT_EQ(manager().avoidTolls(), c.tollsBefore != c.flipTolls);
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().boolForKey("AvoidTolls"),
                  c.tollsBefore != c.flipTolls);
        m_directions->close();
        finishTransitions();
    }
}

TEST_F(DirectionsOptionsTest, LayoutOfBothFormsMatchesItsGolden) {
    struct Case {
        const char* mode;
        const char* golden;
    };
    const Case cases[] = {{"TRANSIT", "options-transit.txt"}, {"DRIVING", "options-driving.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        manager().setDirectionsTransportMode(c.mode);
        auto options = openOptions();
        ASSERT_TRUE(options);
        expectMatchesGolden(dumpViewTree(*options->view(), {.skipHidden = true}), testData() / c.golden);
        options->close();
        finishTransitions();
        m_directions->close();
        finishTransitions();
    }
}

}  // namespace
