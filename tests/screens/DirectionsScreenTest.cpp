// The directions screen: matches while typing, modes and options, asking
// for directions and its answers, routes collapsed and expanded, and the
// screen's layout.

#include <algorithm>
#include <string>
#include <vector>

#include "core/managers/LXContactsManager.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/addressbook/ABAddressBook.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/location/CLLocation.h"
#include "platform/location/LocationSimulator.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/LXDirectionsOptionsViewController.h"
#include "tests/screens/DirectionsTestSupport.h"
#include "tests/support/LogLines.h"

namespace {

using json = nlohmann::json;

class DirectionsScreenTest : public DirectionsTest {
protected:
    // Each row of the list as "text | detail | accessory image" ("" parts left out).
    static std::vector<std::string> rows(LXDirectionsViewController& directions) {
        std::vector<std::string> out;
        UITableView& table = *directions.directionsTableView();
        for (long s = 0; s < table.numberOfSections(); ++s) {
            for (long r = 0; r < table.numberOfRowsInSection(s); ++r) {
                auto cell = table.cellForRowAtIndexPath({s, r});
                if (!cell) {
                    out.push_back("(off screen)");
                    continue;
                }
                std::string text = cell->textLabel()->text();
                if (auto* content = dynamic_cast<StyledTextContentView*>(
                        cell->contentView()->viewWithTag(LXDirectionsViewController::kContentViewTag))) {
                    text = content->attributedString().string();
                    text = text.substr(0, text.find('\n'));
                }
                if (!cell->detailTextLabel()->text().empty()) {
                    text += " | " + cell->detailTextLabel()->text();
                }
                if (auto image = std::dynamic_pointer_cast<UIImageView>(cell->accessoryView())) {
                    text += " | " + (image->image() ? image->image()->name() : std::string("?"));
                }
                out.push_back(text);
            }
        }
        return out;
    }
    UITextField& field(LXDirectionsViewController& directions, size_t index) {
        return *directions.textFields().at(index);
    }
    void knowPosition() {
        LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
        LocationSimulator::shared().deliverLocation(
            CLLocation({51.5080, -0.1281}, 0, 5, -1, -1, -1, loop().now()));
        settle();
    }
    bool rightItemIsSpinner(LXDirectionsViewController& directions) {
        auto item = directions.navigationItem().rightBarButtonItem();
        return item && dynamic_cast<UIActivityIndicatorView*>(item->customView().get()) != nullptr;
    }
};

TEST_F(DirectionsScreenTest, ATypedTextMatchesTheStartOfAnyPieceOfATitle) {
    struct Case {
        const char* title;
        const char* typed;
        bool matches;
    };
    const Case cases[] = {
        {"The New-York office", "ne", true},        {"The New-York office", "YORK", true},
        {"The New-York office", "new york", false}, {"The New-York office", "ew", false},
        {"The New-York office", "the new", false},  {"Kings Cross/St Pancras", "st pan", false},
        {"Kings Cross/St Pancras", "panc", true},   {"a.b,c d", "c", true},
        {"Ärztehaus Mitte", "ärz", true},           {"Café Royal", "CAFÉ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.typed);
        EXPECT_EQ(LXDirectionsViewController::stringContainsSubstring(c.title, c.typed), c.matches);
    }
}

TEST_F(DirectionsScreenTest, TypingListsTwoBookmarksInTitleOrderThenThePagesSuggestions) {
    LXBookmarkManager& bookmarks = LXBookmarkManager::sharedManager();
    bookmarks.addBookmarkWithTitle("Newport", "51.520000,-0.100000");
    bookmarks.addBookmarkWithTitle("The New-York office", "51.513000,-0.124000");
    bookmarks.addBookmarkWithTitle("Old Street", "51.525000,-0.087000");
    bookmarks.addBookmarkWithTitle("Newham", "51.530000,0.030000");
    manager().setDestinations({"", ""});
    auto directions = openDirections();

    UITextField& from = field(*directions, 0);
    ASSERT_TRUE(from.becomeFirstResponder());
    from.insertText("new");
    finishTransitions();
    EXPECT_EQ(manager().destinations()[0], "new") << "each keystroke is stored at once";
    EXPECT_EQ(rows(*directions), (std::vector<std::string>{"Newham | bookmarks", "Newport | bookmarks"}));

    answerLatest("DIRECTIONS_AUTOCOMPLETE_M_ID",
                 json::array({{{"title", "Newington Green"}}, {{"title", 5}}, "x", {{"title", "New Quay"}}}));
    EXPECT_EQ(rows(*directions), (std::vector<std::string>{"Newham | bookmarks", "Newport | bookmarks",
                                                           "Newington Green", "New Quay"}))
        << "suggestions without a text title are dropped";

    // A reply that is not a list, and a failed one, leave the suggestions as they were.
    from.insertText(" ");
    finishTransitions();
    answerLatest("DIRECTIONS_AUTOCOMPLETE_M_ID", {{"title", "Not a list"}});
    EXPECT_EQ(directions->directionsAutocomplete().size(), 2u);
    from.insertText("q");
    finishTransitions();
    failLatest("DIRECTIONS_AUTOCOMPLETE_M_ID", "UNKNOWN_ERROR");
    EXPECT_EQ(directions->directionsAutocomplete().size(), 2u);

    // Choosing a bookmark puts its coordinate text into the field being edited.
    from.setText("new");
    manager().setDestination("new", 0);
    from.insertText("");
    from.deleteBackward();
    from.insertText("w");
    finishTransitions();
    directions->directionsTableView()->simulateTapRow({0, 1});
    settle();
    EXPECT_EQ(from.text(), "51.520000,-0.100000");
    EXPECT_EQ(manager().destinations()[0], "51.520000,-0.100000");
    EXPECT_TRUE(from.isFirstResponder()) << "focus stays";
    EXPECT_TRUE(directions->bookmarkMatches().empty());
}

TEST_F(DirectionsScreenTest, TwoContactsMatchAfterTheBookmarksAndNamesakesStayTwo) {
    std::string error;
    ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(json::parse(R"({"people": [
        {"firstName": "Ann", "lastName": "Lee", "addresses": [{"street": "4 Heron Way", "city": "Leeds", "countryCode": "gb"}]},
        {"firstName": "Heron", "lastName": "Smith"},
        {"firstName": "Ann", "lastName": "Lee", "addresses": [{"street": "9 Heron Rise", "city": "York", "countryCode": "gb"}]},
        {"firstName": "Bo", "addresses": [{"street": "1 Heron Close", "city": "Bath", "countryCode": "gb"}]}
    ]})"),
                                                 &error))
        << error;
    LXBookmarkManager::sharedManager().addBookmarkWithTitle("Heron Quay", "51.503000,-0.019000");
    manager().setDestinations({"", ""});
    auto directions = openDirections();

    UITextField& to = field(*directions, 1);
    ASSERT_TRUE(to.becomeFirstResponder());
    to.insertText("heron");
    finishTransitions();
    answerLatest("DIRECTIONS_AUTOCOMPLETE_M_ID", json::array({{{"title", "Heron Tower"}}}));
    // A person without an address is no place to go; the third match is over the cap.
    EXPECT_EQ(rows(*directions),
              (std::vector<std::string>{"Heron Quay | bookmarks", "Ann Lee | 4 Heron Way, Leeds | contacts",
                                        "Ann Lee | 9 Heron Rise, York | contacts", "Heron Tower"}));
    // The bar's white icons mark the rows in dark grey, visible on the white list.
    for (long row : {0L, 1L}) {
        auto icon = std::dynamic_pointer_cast<UIImageView>(
            directions->directionsTableView()->cellForRowAtIndexPath({0, row})->accessoryView());
        ASSERT_TRUE(icon);
        EXPECT_TRUE(icon->drawsTemplateImage());
        EXPECT_EQ(icon->tintColor(), UIColor::darkGrayColor());
    }

    directions->directionsTableView()->simulateTapRow({0, 2});
    settle();
    EXPECT_EQ(to.text(), "9 Heron Rise, York");
    EXPECT_EQ(manager().destinations()[1], "9 Heron Rise, York");
    EXPECT_TRUE(directions->contactMatches().empty());

    // Without access to the address book only the other matches are offered.
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Denied);
    LXContactsManager::resetSharedManager();
    to.setText("");
    manager().setDestination("", 1);
    to.insertText("heron");
    finishTransitions();
    EXPECT_EQ(rows(*directions), (std::vector<std::string>{"Heron Quay | bookmarks"}));
}

TEST_F(DirectionsScreenTest, AnEmptyFocusedFieldOffersTheCurrentLocationOnceThePositionIsKnown) {
    manager().setDestinations({"Somewhere", ""});
    auto directions = openDirections();
    UITextField& to = field(*directions, 1);
    to.becomeFirstResponder();
    finishTransitions();
    EXPECT_TRUE(rows(*directions).empty()) << "no position yet";

    knowPosition();
    to.resignFirstResponder();
    to.becomeFirstResponder();
    finishTransitions();
    EXPECT_EQ(rows(*directions), std::vector<std::string>{"Current Location"});
    directions->directionsTableView()->simulateTapRow({0, 0});
    settle();
    EXPECT_EQ(to.text(), "Current Location");
    EXPECT_EQ(manager().destinations()[1], "Current Location");
    EXPECT_TRUE(rows(*directions).empty()) << "the current location is not offered for a field that has it";
}

TEST_F(DirectionsScreenTest, ModeTapsSetTheModeAndDropRoutesOnlyWhenItChanges) {
    manager().setDirectionsTransportMode("TRANSIT");
    showRoutes(json::array({route("Heron Line", 3), route("Bus 114", 2)}));
    auto directions = openDirections();
    ASSERT_TRUE(directions->directionsStepsMode());
    EXPECT_FALSE(directions->selectedOptionsView() && directions->selectedOptionsView()->alpha() > 0.5);

    struct Case {
        int tag;
        const char* mode;
        bool routesKept;
        bool optionsEnabled;
    };
    const Case cases[] = {
        {LXDirectionsViewController::kTransitTag, "TRANSIT", true, true},
        {LXDirectionsViewController::kOptionsTag, "TRANSIT", true, true},
        {LXDirectionsViewController::kCyclingTag, "BICYCLING", false, false},
        {LXDirectionsViewController::kWalkingTag, "WALKING", false, false},
        {LXDirectionsViewController::kDrivingTag, "DRIVING", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + std::string(" by tag ") + std::to_string(c.tag));
        manager().setTransitTimeIsNow(false);
        manager().setTransitTimeDate(1433170000.0);
        auto* button = dynamic_cast<UIButton*>(directions->view()->viewWithTag(c.tag));
        ASSERT_NE(button, nullptr);
        button->simulateTap();
        finishTransitions();
        if (c.tag == LXDirectionsViewController::kOptionsTag) {
            EXPECT_NE(dynamic_cast<LXDirectionsOptionsViewController*>(
                          directions->navigationController()->topViewController()),
                      nullptr);
            directions->navigationController()->popViewControllerAnimated(false);
            finishTransitions();
        }
        EXPECT_EQ(manager().directionsTransportMode(), c.mode);
        EXPECT_EQ(manager().directionsSteps().has_value(), c.routesKept);
        EXPECT_EQ(directions->directionsStepsMode(), c.routesKept);
        EXPECT_EQ(directions->settingsButton()->isEnabled(), c.optionsEnabled);
        // Only transit keeps a chosen time.
        EXPECT_EQ(manager().transitTimeIsNow(), std::string(c.mode) != "TRANSIT");
        EXPECT_EQ(std::abs(directions->selectedTransportView()->center().x - button->center().x) < 1,
                  c.tag != LXDirectionsViewController::kOptionsTag)
            << "the line moves under the mode tapped";
    }
    // Driving shows the options line while something is avoided.
    manager().setAvoidTolls(true);
    directions->reloadAfterChangingOptions(false);
    finishTransitions();
    EXPECT_EQ(directions->selectedOptionsView()->alpha(), 1);
}

TEST_F(DirectionsScreenTest, TappingTheExpandedSummaryCollapsesItAndAnotherExpandsThatRoute) {
    showRoutes(json::array({route("Strand", 2), route("Fleet Street", 3), route("Embankment", 1)}));
    ASSERT_EQ(manager().currentRouteIndex(), -1);
    auto directions = openDirections();
    EXPECT_EQ(rows(*directions),
              (std::vector<std::string>{"Route: Strand", "Route: Fleet Street", "Route: Embankment"}));
    const int reloads = strip().reloads;

    UITableView& table = *directions->directionsTableView();
    table.simulateTapRow({1, 0});
    settle();
    EXPECT_EQ(manager().currentRouteIndex(), 1);
    EXPECT_EQ(rows(*directions),
              (std::vector<std::string>{"Route: Strand", "Route: Fleet Street",
                                        "Go on Street 1 (0.3 km, 2 mins)", "Go on Street 2 (0.3 km, 2 mins)",
                                        "Go on Street 3 (0.3 km, 2 mins)", "Route: Embankment"}));
    EXPECT_GT(strip().reloads, reloads) << "the strip follows";

    table.simulateTapRow({1, 0});
    settle();
    EXPECT_EQ(manager().currentRouteIndex(), -1);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);

    table.simulateTapRow({2, 0});
    settle();
    EXPECT_EQ(manager().currentRouteIndex(), 2);
    // On a phone choosing a step shows it on the map.
    table.simulateTapRow({2, 1});
    finishTransitions();
    EXPECT_EQ(strip().currentStep, 0);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(DirectionsScreenTest, ASuccessfulAnswerClosesTheScreenAndShowsTheRoutes) {
    manager().setDestinations({"Tallow Bank", "Kestrel Wharf"});
    auto directions = openDirections();
    UITextField& to = field(*directions, 1);
    to.becomeFirstResponder();
    finishTransitions();
    to.simulateReturnKey();
    settle();
    EXPECT_TRUE(rightItemIsSpinner(*directions));
    EXPECT_FALSE(to.isFirstResponder());
    auto events = AnalyticsClient::sharedClient().eventNames();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Directions Fetched"), 1);

    answerLatest("DIRECTIONS_M_ID", json::array({route("Strand", 2), route("Fleet Street", 3)}));
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    ASSERT_TRUE(manager().directionsSteps());
    EXPECT_EQ(manager().directionsSteps()->size(), 2u);
    EXPECT_TRUE(strip().visible);
    EXPECT_FALSE(rightItemIsSpinner(*directions));
    EXPECT_TRUE(directions->directionsStepsMode());
}

TEST_F(DirectionsScreenTest, AFailedAnswerShowsItsMessageAndReturnsToTheMatches) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"ZERO_RESULTS", "No results found."},
        {"NOT_FOUND", "One of the places could not be found."},
        {"OVER_QUERY_LIMIT", "Too many requests right now. Please try again in a moment."},
        {"SOMETHING_NEW", "SOMETHING_NEW"},
    };
    manager().setDestinations({"Tallow Bank", "Kestrel Wharf"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        showRoutes(json::array({route("Strand", 2)}));
        auto directions = openDirections();
        ASSERT_TRUE(directions->directionsStepsMode());
        directions->getDirections();
        settle();
        failLatest("DIRECTIONS_M_ID", c.code);
        ASSERT_TRUE(currentNotice(*directions));
        EXPECT_EQ(currentNotice(*directions)->title(), c.message);
        EXPECT_FALSE(manager().directionsSteps());
        EXPECT_FALSE(directions->directionsStepsMode());
        EXPECT_FALSE(rightItemIsSpinner(*directions)) << "the route button is back";
        EXPECT_EQ(field(*directions, 0).text(), "Tallow Bank") << "the fields keep their texts";
        directions->close();
        finishTransitions();
        loop().advance(5);
    }
}

// A request handed over as the screen opens (a routing hand-over asks at once).
TEST_F(DirectionsScreenTest, ARequestAskedAsItOpensKeepsItsSpinnerAndAQuickAnswerStillClosesTheScreen) {
    manager().setDestinations({"51.5033,-0.1195", "51.5113,-0.1171"});
    auto directions = openDirections(false);
    directions->getDirections();
    settle();
    auto* container = directions->navigationController();
    ASSERT_EQ(navigation().presentedViewController(), container);
    EXPECT_TRUE(rightItemIsSpinner(*directions)) << "appearing keeps the spinner of the request on its way";

    // The answer comes while the screen is still arriving.
    answerLatest("DIRECTIONS_M_ID", json::array({route("Strand", 2)}));
    EXPECT_EQ(navigation().presentedViewController(), container);
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    EXPECT_TRUE(strip().visible);
}

TEST_F(DirectionsScreenTest, AClosedScreenIsLeftAloneByWorkItScheduled) {
    manager().setDestinations({"", ""});
    std::weak_ptr<LXDirectionsViewController> weak;
    {
        auto directions = openDirections();
        weak = directions;
        UITextField& from = field(*directions, 0);
        from.becomeFirstResponder();
        from.insertText("Tal");
        // Closed at once, before the suggestions it asked for are due.
        navigation().dismissViewControllerAnimated(false);
    }
    finishTransitions();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(bridge().mostRecentBlockCode("DIRECTIONS_AUTOCOMPLETE_M_ID"))
        << "no suggestions are asked for a screen that has gone";
}

TEST_F(DirectionsScreenTest, SwappingWithOneDestinationLogsItOnce) {
    manager().setDestinations({"Tallow Bank"});
    auto directions = openDirections();
    directions->swapButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(loggedFrom("LXDirectionsViewController::updateTextFields", "ERROR!!!"));
    EXPECT_EQ(field(*directions, 0).text(), "Tallow Bank");
}

}  // namespace
