// The directions screen in the map screen's presentation: the window while
// it lists matches and once it lists routes, and the iPad's popover sized
// to the form and its list.

#include <cmath>
#include <memory>

#include "app/LXAppDelegate.h"
#include "core/ui/UIScreen_additions.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "tests/map/MapScreenTest.h"
#include "tests/screens/DirectionsTestSupport.h"

namespace {

using json = nlohmann::json;

class DirectionsScreenLayoutTest : public DirectionsTestOn<MapScreenTest> {
protected:
    void openApp() override { launch(); }

    UIWindow& window() { return *LXAppDelegate::shared()->window(); }
    UITextField& field(LXDirectionsViewController& directions, size_t index) {
        return *directions.textFields().at(index);
    }
    // Opens the directions screen as the map screen's directions item does, and lets it arrive.
    std::shared_ptr<LXDirectionsViewController> openDirections() {
        auto directions = screen().directionsTapped(nullptr);
        finishTransitions();
        return directions;
    }
};

}  // namespace

TEST_F(DirectionsScreenLayoutTest, LayoutWithMatchesAndWithRoutesMatchesItsGolden) {
    LXBookmarkManager::sharedManager().addBookmarkWithTitle("Tallow Bank office", "51.513000,-0.124000");
    manager().setDestinations({"", "Kestrel Wharf"});
    auto directions = openDirections();
    UITextField& from = field(*directions, 0);
    from.becomeFirstResponder();
    from.insertText("Tal");
    finishTransitions();
    answerLatest("DIRECTIONS_AUTOCOMPLETE_M_ID", json::array({{{"title", "Tallow Bank"}}}));
    finishTransitions();
    expectMatchesGolden(dumpViewTree(window(), {.skipHidden = true}), testData() / "directions-matches.txt");

    directions->close();
    finishTransitions();
    json transit = route("Heron Line", 2);
    transit["transitModeString"] = "Walk \xEF\xBC\x9E Heron Line";
    transit["departureTime"] = "9:00am";
    transit["arrivalTime"] = "9:25am";
    transit["transitCompanies"] = {{{"name", "Capital Metro"}, {"url", "http://metro.example/"}}};
    showRoutes(json::array({transit, route("Strand", 2)}));
    manager().selectRouteAtIndex(0);
    directions = openDirections();
    expectMatchesGolden(dumpViewTree(window(), {.skipHidden = true}), testData() / "directions-routes.txt");
}

// In its popover on an iPad the list starts under the second separator, below
// the To field, and the popover is as tall as the form and the list's rows.
TEST_F(DirectionsScreenLayoutTest, OnAnIPadTheListStartsBelowTheFormAndSizesThePopover) {
    LXResetProcessState();
    useDevice("ipad");
    launch();
    pageReady();
    settle();
    manager().setDestinations({"Tallow Bank", "Kestrel Wharf"});
    auto directions = openDirections();
    loop().advance(1);
    settle();
    ASSERT_FALSE(directions->scrollContainer());
    const double pixel = pixelWidthInPoints(UIScreen::mainScreen());
    const double separatorBottom = CGRectGetMaxY(field(*directions, 1).frame()) + 10 + pixel;
    const CGRect list = directions->directionsTableView()->frame();
    EXPECT_EQ(list.origin.y, separatorBottom);
    // The popover holds the navigation bar above the view; the list takes the
    // whole number part of the view's height below the separator's top.
    ASSERT_TRUE(directions->navigationController());
    const double viewHeight =
        separatorBottom + 44 - directions->navigationController()->navigationBar().frame().size.height;
    EXPECT_EQ(directions->view()->bounds().size.height, viewHeight);
    EXPECT_EQ(list.size.height, std::trunc(viewHeight - (separatorBottom - pixel)));
    EXPECT_EQ(directions->preferredContentSize(), (CGSize{320, separatorBottom + 44}));
    ASSERT_TRUE(screen().directionsPopoverController());
    EXPECT_EQ(screen().directionsPopoverController()->contentSize(), (CGSize{320, separatorBottom + 44}));
}
