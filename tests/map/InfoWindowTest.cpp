#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "map/LXExpandedInfoWindowButton.h"
#include "map/LXInfoWindow.h"
#include "map/LXMapView.h"
#include "map/LXMapViewDelegate.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/mapview/MapView.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "tests/support/CoreTest.h"

namespace {

using nlohmann::json;

constexpr CLLocationCoordinate2D kPlace{51.5, -0.12};

std::shared_ptr<LXMarker> makeMarker(LXMarkerType type, const std::string& title = "",
                                     std::optional<std::string> address = std::nullopt,
                                     LXStreetViewStatus status = LXStreetViewStatusUnknown) {
    auto marker = LXMarker::markerWithPosition(kPlace, type);
    marker->setTitle(title);
    marker->setAddress(std::move(address));
    marker->setStreetViewStatus(status);
    return marker;
}

std::shared_ptr<LXMarker> routeMarker(LXMarkerType type, int64_t index, int64_t count, json record) {
    auto marker = makeMarker(type);
    marker->setIndex(index);
    marker->setCount(count);
    marker->setDirectionsStep(std::make_shared<const json>(std::move(record)));
    return marker;
}

// The menu rows, top to bottom, as "title" or "title#tag".
std::vector<std::string> menuRows(const LXInfoWindow& window) {
    std::vector<std::string> rows;
    for (const auto& view : window.subviews()) {
        if (auto* button = dynamic_cast<LXExpandedInfoWindowButton*>(view.get())) {
            std::string row = button->titleForState(UIControlStateNormal).value_or("");
            if (button->tag() != 0) {
                row += "#" + std::to_string(button->tag());
            }
            rows.push_back(row);
        }
    }
    return rows;
}

LXExpandedInfoWindowButton* rowTitled(const LXInfoWindow& window, const std::string& title) {
    for (const auto& view : window.subviews()) {
        auto* button = dynamic_cast<LXExpandedInfoWindowButton*>(view.get());
        if (button && button->titleForState(UIControlStateNormal) == title) {
            return button;
        }
    }
    return nullptr;
}

std::string imageName(const UIImageView& icon) {
    for (const char* name : {"previous_route_step", "next_route_step", "thin_cross", "diclosure_arrow",
                             "pin_man_blue", "pin_man_blue_grey"}) {
        if (icon.image() && icon.image() == UIImage::imageNamed(name)) {
            return name;
        }
    }
    return icon.image() ? "?" : "";
}

std::vector<uint32_t> swipeDirections(const UIView& view) {
    std::vector<uint32_t> directions;
    for (const auto& recognizer : view.gestureRecognizers()) {
        if (auto* swipe = dynamic_cast<UISwipeGestureRecognizer*>(recognizer.get())) {
            directions.push_back(swipe->direction());
        }
    }
    return directions;
}

}  // namespace

class InfoWindowTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        window = std::make_shared<LXInfoWindow>();
    }
    void TearDown() override {
        window.reset();
        CoreTest::TearDown();
    }
    void useSiblingEdition() {
        changeDevice([](DeviceProfile& device) { device.bundleIdentifier = "com.Tamsworth.Corvane"; });
    }
    void expand(const std::shared_ptr<LXMarker>& marker) {
        window->loadMarker(marker);
        window->disclosureTapped();
        ASSERT_TRUE(window->isExpanded());
    }

    std::shared_ptr<LXInfoWindow> window;
};

TEST_F(InfoWindowTest, HTMLByMarkerKindEscapesEveryOutsideText) {
    const json transit = {{"instructions", "Bus towards Kew"},
                          {"transitName", "Bus"},
                          {"transitShortName", "65"},
                          {"departureTime", "10:15"},
                          {"arrivalStop", "Kew Gardens"},
                          {"numStops", 5},
                          {"distance", "5 km"},
                          {"duration", "20 mins"}};
    json oneStop = transit;
    oneStop["numStops"] = "1";
    oneStop.erase("transitShortName");
    oneStop.erase("departureTime");
    oneStop.erase("arrivalStop");
    // Stop counts past any integer: the count saturates instead of wrapping round.
    json tooMany = oneStop;
    tooMany["numStops"] = 1e30;
    json tooManyText = oneStop;
    tooManyText["numStops"] = "1e30 stops";
    struct Case {
        const char* name;
        std::shared_ptr<LXMarker> marker;
        std::string html;
    };
    const std::string small = "<br><span style=\"font-size:8px\">";
    const std::vector<Case> cases = {
        {"search result without address", makeMarker(LXMarkerTypeSearchResult, "Café"), "<b>Café</b>"},
        {"search result with empty address", makeMarker(LXMarkerTypeSearchResult, "Café", ""), "<b>Café</b>"},
        {"search result with address", makeMarker(LXMarkerTypeSearchResult, "Café", "1 Main St"),
         "<b>Café</b>" + small + "1 Main St</span>"},
        {"hostile search result",
         makeMarker(LXMarkerTypeSearchResult, "<script>alert(\"x\")</script> & 'y'", "a<b>"),
         "<b>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;y&#39;</b>" + small +
             "a&lt;b&gt;</span>"},
        {"dropped pin", makeMarker(LXMarkerTypeDroppedPin, "", "Elm Road"),
         "<b>Dropped Pin</b>" + small + "Elm Road</span>"},
        {"current location", makeMarker(LXMarkerTypeCurrentLocation, "Current Location"),
         "<b>Current Location</b>"},
        {"bookmark", makeMarker(LXMarkerTypeBookmark, "Home & Away"),
         "<b>Bookmark</b>" + small + "Home &amp; Away</span>"},
        {"route end",
         routeMarker(
             LXMarkerTypeRouteEnd, 3, 4,
             {{"destination", "Paddington <Station>"}, {"distance", "3.2 km"}, {"duration", "12 mins"}}),
         "<span style=\"text-align:center\"><b>Destination:</b> Paddington &lt;Station&gt;<br>(3.2 km, 12 "
         "mins)</span>"},
        {"walking step",
         routeMarker(LXMarkerTypeDirectionsStep, 0, 4,
                     {{"instructions", "Turn <b>left</b>"}, {"distance", "200 m"}, {"duration", "3 mins"}}),
         "<span style=\"text-align:center\">Turn <b>left</b> (200 m, 3 mins)</span>"},
        {"transit step", routeMarker(LXMarkerTypeDirectionsStep, 1, 4, transit),
         "<span style=\"text-align:center\"><b>10:15</b> Bus towards Kew, get off at Kew Gardens (Bus [65], "
         "5 "
         "stops, 20 mins)</span>"},
        {"transit step with one stop", routeMarker(LXMarkerTypeDirectionsStep, 1, 4, oneStop),
         "<span style=\"text-align:center\">Bus towards Kew (Bus, 1 stop, 20 mins)</span>"},
        {"transit step with too many stops", routeMarker(LXMarkerTypeDirectionsStep, 1, 4, tooMany),
         "<span style=\"text-align:center\">Bus towards Kew (Bus, 9223372036854775807 stops, 20 "
         "mins)</span>"},
        {"transit step with too many stops as text",
         routeMarker(LXMarkerTypeDirectionsStep, 1, 4, tooManyText),
         "<span style=\"text-align:center\">Bus towards Kew (Bus, 9223372036854775807 stops, 20 "
         "mins)</span>"},
        {"stops without a line",
         routeMarker(LXMarkerTypeDirectionsStep, 1, 4,
                     {{"instructions", "Walk"}, {"numStops", 3}, {"duration", "1 min"}}),
         "<span style=\"text-align:center\">Walk (3, 1 min)</span>"},
        {"panorama", makeMarker(LXMarkerTypePanorama, "<i>"), "Map Pin"},
    };
    for (const Case& c : cases) {
        window->loadMarker(c.marker);
        EXPECT_EQ(window->stringForCurrentMarker(), c.html) << c.name;
    }
    // The hostile title reaches the screen as text, not as markup.
    window->loadMarker(cases[3].marker);
    EXPECT_EQ(window->textView().attributedString().string(), "<script>alert(\"x\")</script> & 'y'\na<b>");
}

TEST_F(InfoWindowTest, IconsAndSwipesFollowTheMarkerKind) {
    constexpr uint32_t kRight = UISwipeGestureRecognizerDirectionRight;
    constexpr uint32_t kLeft = UISwipeGestureRecognizerDirectionLeft;
    struct Case {
        const char* name;
        std::shared_ptr<LXMarker> marker;
        std::string left;
        std::string right;
        std::vector<uint32_t> swipes;
    };
    const std::vector<Case> cases = {
        {"first step",
         routeMarker(LXMarkerTypeDirectionsStep, 0, 4, json::object()),
         "",
         "next_route_step",
         {kRight}},
        {"middle step",
         routeMarker(LXMarkerTypeDirectionsStep, 2, 4, json::object()),
         "previous_route_step",
         "next_route_step",
         {kLeft, kRight}},
        {"route end",
         routeMarker(LXMarkerTypeRouteEnd, 3, 4, json::object()),
         "previous_route_step",
         "thin_cross",
         {kLeft}},
        {"search result with street level",
         makeMarker(LXMarkerTypeSearchResult, "A", std::nullopt, LXStreetViewStatusAvailable),
         "pin_man_blue",
         "diclosure_arrow",
         {kRight, kLeft}},
        {"dropped pin without street level",
         makeMarker(LXMarkerTypeDroppedPin, "", std::nullopt, LXStreetViewStatusUnavailable),
         "pin_man_blue_grey",
         "diclosure_arrow",
         {}},
        {"bookmark not yet asked",
         makeMarker(LXMarkerTypeBookmark, "B"),
         "pin_man_blue_grey",
         "diclosure_arrow",
         {}},
    };
    for (const Case& c : cases) {
        window->loadMarker(c.marker);
        EXPECT_EQ(imageName(window->leftIcon()), c.left) << c.name;
        EXPECT_EQ(imageName(window->rightIcon()), c.right) << c.name;
        EXPECT_EQ(swipeDirections(*window), c.swipes) << c.name;
    }
}

TEST_F(InfoWindowTest, LayoutPlacesHalvesIconsAndTheNarrowestTextWithoutExtraLines) {
    struct Case {
        const char* name;
        std::shared_ptr<LXMarker> marker;
        double allowance;
    };
    const std::vector<Case> cases = {
        {"short title, both icons", makeMarker(LXMarkerTypeSearchResult, "Café"), 37 + 27},
        {"long title, both icons",
         makeMarker(LXMarkerTypeSearchResult, "The Grand Old Railway Hotel and Conference Centre by the Sea",
                    "Harbour Road, Portsmouth, Hampshire, United Kingdom")},
        {"first step, right icon only",
         routeMarker(LXMarkerTypeDirectionsStep, 0, 3,
                     {{"instructions", "Head north on Baker Street towards Marylebone Road"},
                      {"distance", "0.4 km"},
                      {"duration", "5 mins"}}),
         10 + 27},
        {"empty title", makeMarker(LXMarkerTypeSearchResult), 37 + 27},
    };
    for (Case c : cases) {
        if (c.allowance == 0) {
            c.allowance = 37 + 27;
        }
        window->loadMarker(c.marker);
        const CGRect box = window->bounds();
        const double w = box.size.width, h = box.size.height;
        EXPECT_EQ(window->leftImageView().frame(), CGRectMake(0, 0, w / 2, h)) << c.name;
        EXPECT_EQ(window->rightImageView().frame(), CGRectMake(w / 2, 0, w / 2, h)) << c.name;
        const double iconY = (h - 9) * 0.5 - 15.5;
        const bool hasLeft = window->leftIcon().image() != nullptr;
        EXPECT_EQ(window->leftIcon().frame(), hasLeft ? CGRectMake(5, iconY, 31, 31) : CGRectZero) << c.name;
        EXPECT_EQ(window->rightIcon().frame(), CGRectMake(w - 39, std::trunc(iconY), 31, 31)) << c.name;

        // Never lower than 56; never more lines than at the widest width, and one step narrower would add
        // one.
        EXPECT_GE(h, 56) << c.name;
        const StyledTextContentView& text = window->textView();
        const double textWidth = w - c.allowance - 10;
        const double textHeight = text.frame().size.height;
        EXPECT_EQ(text.frame().size.width, textWidth + 10) << c.name;
        EXPECT_EQ(h, std::max(textHeight + 9, 56.0)) << c.name;
        EXPECT_EQ(text.suggestedFrameSizeToFitEntireStringConstraintedToWidth(300 - c.allowance).height,
                  textHeight)
            << c.name;
        if (!text.attributedString().empty()) {
            EXPECT_GT(text.suggestedFrameSizeToFitEntireStringConstraintedToWidth(textWidth - 5).height,
                      textHeight)
                << c.name;
        }
        // Centred on the body (the bubble above its 9-point pointer), within the rounding to pixels.
        const CGRect frame = text.frame();
        EXPECT_NEAR(frame.origin.y, 2 + ((h - 9) - textHeight) * 0.5 - 1, 0.5) << c.name;
        EXPECT_NEAR(frame.origin.x, hasLeft ? 32 : 5, 0.5) << c.name;
    }
    window->loadMarker(cases[0].marker);
    EXPECT_EQ(window->bounds().size.height, 56);
}

TEST_F(InfoWindowTest, LoadingComparesTheMarkerAsWellAsItsHash) {
    useSiblingEdition();
    auto result = makeMarker(LXMarkerTypeSearchResult, "Kew", "Richmond");
    expand(result);
    const auto menu = menuRows(*window);

    // The same marker and hash: nothing happens, the menu stays.
    window->loadMarker(result);
    EXPECT_TRUE(window->isExpanded());
    EXPECT_EQ(menuRows(*window), menu);

    // Another marker with an equal hash is loaded all the same.
    auto bookmark = makeMarker(LXMarkerTypeBookmark, "Kew", "Richmond");
    ASSERT_EQ(bookmark->markerHash(), result->markerHash());
    window->loadMarker(bookmark);
    EXPECT_EQ(window->marker(), bookmark);
    EXPECT_FALSE(window->isExpanded());
    EXPECT_EQ(window->textView().attributedString().string(), "Bookmark\nKew");

    // The same marker with a new hash is laid out again.
    bookmark->setTitle("Kew Gardens");
    window->loadMarker(bookmark);
    EXPECT_EQ(window->textView().attributedString().string(), "Bookmark\nKew Gardens");
}

TEST_F(InfoWindowTest, ANewMarkerClosesTheMenuExceptFromOneCurrentLocationToTheNext) {
    useSiblingEdition();
    struct Case {
        LXMarkerType from;
        LXMarkerType to;
        bool staysExpanded;
    };
    for (const Case& c : std::vector<Case>{{LXMarkerTypeCurrentLocation, LXMarkerTypeCurrentLocation, true},
                                           {LXMarkerTypeCurrentLocation, LXMarkerTypeDroppedPin, false},
                                           {LXMarkerTypeDroppedPin, LXMarkerTypeCurrentLocation, false},
                                           {LXMarkerTypeDroppedPin, LXMarkerTypeDroppedPin, false}}) {
        expand(makeMarker(c.from, "a"));
        window->loadMarker(makeMarker(c.to, "b"));
        EXPECT_EQ(window->isExpanded(), c.staysExpanded) << c.from << " -> " << c.to;
        EXPECT_EQ(menuRows(*window).empty(), !c.staysExpanded) << c.from << " -> " << c.to;
    }

    // The current location's address arriving while its menu is open keeps the menu.
    auto here = makeMarker(LXMarkerTypeCurrentLocation, "Current Location");
    expand(here);
    here->setAddress("Baker Street");
    window->loadMarker(here);
    EXPECT_TRUE(window->isExpanded());
    EXPECT_FALSE(menuRows(*window).empty());
}

TEST_F(InfoWindowTest, SwipesMoveThroughSearchResultsAndSteps) {
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    overlays.setMapView(map);
    overlays.addMarkersForSearchResults(json::array({
        {{"title", "A"}, {"description", "a"}, {"position", "51.500000,-0.120000"}},
        {{"title", "B"}, {"description", "b"}, {"position", "51.510000,-0.120000"}},
        {{"title", "C"}, {"description", "c"}, {"position", "51.520000,-0.120000"}},
    }));
    loop().advance(1);
    ASSERT_EQ(overlays.searchMarkers().size(), 3u);

    auto swipe = [&](bool rightward) {
        const CGRect box = window->bounds();
        const double y = box.size.height / 2 - 5;
        const double left = 10, right = box.size.width - 10;
        ASSERT_GT(right - left, UISwipeGestureRecognizer::kMinimumDistance);
        UIGestureEnvironment::swipe(*window, CGPointMake(rightward ? left : right, y),
                                    CGPointMake(rightward ? right : left, y));
        loop().advance(1);
    };
    window->loadMarker(overlays.searchMarkerAtIndex(1));
    swipe(true);
    EXPECT_EQ(map->selectedMarker(), overlays.searchMarkerAtIndex(2));
    window->loadMarker(overlays.searchMarkerAtIndex(2));
    swipe(true);  // past the last result: nothing to select
    EXPECT_EQ(map->selectedMarker(), overlays.searchMarkerAtIndex(2));
    swipe(false);
    EXPECT_EQ(map->selectedMarker(), overlays.searchMarkerAtIndex(1));

    auto segment = [](double latitude) { return json{{"path", {std::to_string(latitude) + ",0.000000"}}}; };
    auto step = [](const std::string& start, const std::string& end) {
        return json{{"instructions", "Go"}, {"startLatLng", start}, {"endLatLng", end}};
    };
    LXDirectionsManager::sharedManager().loadDirectionsResult(
        json::array({{{"path", {segment(51.0), segment(51.1)}},
                      {"steps",
                       {step("51.000000,0.000000", "51.100000,0.000000"),
                        step("51.100000,0.000000", "51.200000,0.000000")}},
                      {"endLatLng", "51.200000,0.000000"},
                      {"bounds", "51.0,0.0,51.2,0.0"}}}));
    loop().advance(1);
    ASSERT_TRUE(overlays.directionsMarkerAtIndex(1));
    window->loadMarker(overlays.directionsMarkerAtIndex(0));
    swipe(true);
    EXPECT_EQ(map->selectedMarker(), overlays.directionsMarkerAtIndex(1));

    // The icons step too: the left arrow back to the first step, the route end's cross clears the route.
    auto tapIcon = [&](const UIImageView& icon) {
        const CGRect f = icon.frame();
        ASSERT_GT(f.size.width, 0);
        UIGestureEnvironment::tap(*window, CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f)));
        loop().advance(1);
    };
    window->loadMarker(overlays.directionsMarkerAtIndex(1));
    tapIcon(window->leftIcon());
    EXPECT_EQ(map->selectedMarker(), overlays.directionsMarkerAtIndex(0));
    auto end = overlays.directionsMarkers().back();
    ASSERT_EQ(end->markerType(), LXMarkerTypeRouteEnd);
    window->loadMarker(end);
    tapIcon(window->rightIcon());
    EXPECT_TRUE(overlays.directionsMarkers().empty());
}

TEST_F(InfoWindowTest, SiblingEditionMenuRowsByKind) {
    useSiblingEdition();
    const std::vector<std::string> head = {"Directions from Here", "Directions to Here"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> rows = head;
        rows.insert(rows.end(), tail.begin(), tail.end());
        return rows;
    };
    struct Case {
        std::shared_ptr<LXMarker> marker;
        std::string title;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {makeMarker(LXMarkerTypeDroppedPin, "", "Elm Road"), "Dropped Pin",
         with({"Add Bookmark", "Share", "Remove Pin", "Street View#3"})},
        {makeMarker(LXMarkerTypeBookmark, "Home", "Elm Road"), "Home",
         with({"Remove Bookmark", "Share", "Remove Pin", "Street View#3"})},
        {makeMarker(LXMarkerTypeSearchResult, "Kew", "Richmond"), "Richmond",
         with({"Add Bookmark", "Share", "Clear Search", "Street View#3"})},
        {makeMarker(LXMarkerTypeCurrentLocation, "Current Location"), "Current Location",
         with({"Add Bookmark", "Share", "Street View#3"})},
    };
    for (const Case& c : cases) {
        expand(c.marker);
        EXPECT_EQ(menuRows(*window), c.rows) << c.title;
        auto* title = dynamic_cast<UILabel*>(window->viewWithTag(LXInfoWindow::kMenuTitleTag));
        ASSERT_TRUE(title) << c.title;
        EXPECT_EQ(title->text(), c.title);
        EXPECT_EQ(window->textView().alpha(), 0);
        EXPECT_FALSE(window->leftIcon().image());
        EXPECT_FALSE(window->rightIcon().image());
        // Rows 35 points apart under the title's divider; the bubble ends 17 points below the last row.
        const double titleHeight = title->frame().size.height;
        UIView* last = nullptr;
        size_t k = 0;
        for (const auto& view : window->subviews()) {
            if (dynamic_cast<LXExpandedInfoWindowButton*>(view.get())) {
                EXPECT_EQ(view->frame(), CGRectMake(10, titleHeight + 41 + 35.0 * k - 15, 190, 30))
                    << c.title;
                last = view.get();
                ++k;
            }
        }
        ASSERT_TRUE(last);
        EXPECT_EQ(window->bounds(), CGRectMake(0, 0, 210, CGRectGetMaxY(last->frame()) + 17)) << c.title;
        window->loadMarker(nullptr);
    }

    // The share row opens the share menu; the menu stays expanded.
    expand(cases[0].marker);
    rowTitled(*window, "Share")->simulateTap();
    EXPECT_TRUE(window->isExpanded());
    EXPECT_EQ(menuRows(*window),
              (std::vector<std::string>{"Facebook", "Twitter", "Email", "Message", "Copy Link#3"}));
    EXPECT_EQ(window->leftImageView().frame().size.width, 105);
}

TEST_F(InfoWindowTest, AnUnavailableShareTargetAlertsAndCopyCollapses) {
    useSiblingEdition();
    SLComposeViewController::setServiceAvailable(SLServiceTypeTwitter, false);
    auto pin = makeMarker(LXMarkerTypeDroppedPin, "", "Elm Road");
    expand(pin);
    window->layoutForShareView();
    const auto shareRows = menuRows(*window);

    rowTitled(*window, "Twitter")->simulateTap();
    auto alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "");
    EXPECT_EQ(alert->message, "No Twitter account is set up on this device.");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(menuRows(*window), shareRows);
    AlertCenter::press("OK");

    AnalyticsClient::sharedClient().startSession("key");
    rowTitled(*window, "Copy Link")->simulateTap();
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), window->urlForShare());
    EXPECT_EQ(AnalyticsClient::sharedClient().eventNames(), (std::vector<std::string>{"Shared - Copy"}));
    EXPECT_FALSE(window->isExpanded());
    EXPECT_TRUE(menuRows(*window).empty());
    EXPECT_EQ(window->textView().alpha(), 1);
}

TEST_F(InfoWindowTest, ShareTextsAndLinks) {
    struct Case {
        std::shared_ptr<LXMarker> marker;
        std::string placeName;
    };
    for (const Case& c :
         std::vector<Case>{{makeMarker(LXMarkerTypeSearchResult, "Kew", "Richmond"), "Kew Richmond"},
                           {makeMarker(LXMarkerTypeSearchResult, "Kew", ""), "Kew"},
                           {makeMarker(LXMarkerTypeDroppedPin, "", "Elm Road"), "Elm Road"},
                           {makeMarker(LXMarkerTypeDroppedPin), "Dropped Pin"},
                           {makeMarker(LXMarkerTypeCurrentLocation), "Map Pin"}}) {
        window->loadMarker(c.marker);
        EXPECT_EQ(window->placeName(), c.placeName);
        EXPECT_EQ(window->stringForShare(), c.placeName);
        EXPECT_EQ(window->stringForShareExt(), c.placeName + "\n\n" + window->urlForShare());
    }

    // Single-precision read-back of the position, hemispheres as letters, the name escaped.
    auto sydney = LXMarker::markerWithPosition({-33.8, 151.2}, LXMarkerTypeSearchResult);
    sydney->setTitle("Opera & House");
    window->loadMarker(sydney);
    EXPECT_EQ(window->urlForShare(),
              "https://maps.google.com/maps?q=33.799999S+151.199997E+%28Opera%20%26%20House%29&z=0");
    auto west = LXMarker::markerWithPosition({40.5, -74.25}, LXMarkerTypeDroppedPin);
    window->loadMarker(west);
    EXPECT_EQ(window->urlForShare(),
              "https://maps.google.com/maps?q=40.500000N+74.250000W+%28Dropped%20Pin%29&z=0");
}

TEST_F(InfoWindowTest, DirectionsAlertOpensTheSystemMapsLink) {
    struct Case {
        std::shared_ptr<LXMarker> marker;
        bool from;
        std::string url;
    };
    const std::vector<Case> cases = {
        {makeMarker(LXMarkerTypeDroppedPin, "", "10 Elm Road"), false,
         "https://maps.apple.com/?daddr=10%20Elm%20Road"},
        {makeMarker(LXMarkerTypeDroppedPin, "", "10 Elm Road"), true,
         "https://maps.apple.com/?saddr=10%20Elm%20Road"},
        {makeMarker(LXMarkerTypeDroppedPin), true, "https://maps.apple.com/?saddr=51.500000%2C-0.120000"},
    };
    AnalyticsClient& analytics = AnalyticsClient::sharedClient();
    analytics.startSession("key");
    for (const Case& c : cases) {
        window->loadMarker(c.marker);
        const size_t logged = analytics.eventNames().size();
        c.from ? window->directionsFrom() : window->directionsTo();
        auto alert = AlertCenter::frontmost();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "Directions");
        EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Cancel", "Apple Maps"}));
        ASSERT_TRUE(AlertCenter::press("Apple Maps"));
        ASSERT_FALSE(UIApplication::sharedApplication().openedURLs().empty());
        EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(), c.url);
        const auto names = analytics.eventNames();
        EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(logged), names.end()),
                  (std::vector<std::string>{c.from ? "SV Directions Tapped - Shown" : "SV Directions Tapped",
                                            "SV Directions Tapped - Apple Maps"}));
    }
    const size_t opened = UIApplication::sharedApplication().openedURLs().size();
    window->directionsTo();
    AlertCenter::press("Cancel");
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), opened);
    EXPECT_EQ(analytics.eventNames().back(), "SV Directions Tapped - Cancel");
}

TEST_F(InfoWindowTest, BodyTapOpensTheMenuOnlyForPlaces) {
    useSiblingEdition();
    window->loadMarker(routeMarker(LXMarkerTypeDirectionsStep, 1, 3, json::object()));
    window->markerBodyTapped();
    EXPECT_FALSE(window->isExpanded());
    window->loadMarker(makeMarker(LXMarkerTypeDroppedPin));
    window->markerBodyTapped();
    EXPECT_TRUE(window->isExpanded());
}

namespace {

struct RecordingMapDelegate : LXMapViewDelegate {
    std::vector<std::string> calls;
    void mapViewDidTapExpandForMarker(LXMapView&, LXMarker& marker) override {
        calls.push_back("expand " + marker.title());
    }
    void mapViewDidTapStreetViewForMarker(LXMapView&, LXMarker& marker) override {
        calls.push_back("street view " + marker.title());
    }
};

}  // namespace

TEST_F(InfoWindowTest, OnTheMapTheControlsReachTheMapScreenAndTheLinkTakesTheZoom) {
    auto map = LXMapView::mapWithFrame(CGRectMake(0, 0, 320, 480),
                                       MapCameraPosition::cameraWithTarget(kPlace, 15.7f));
    auto delegate = std::make_shared<RecordingMapDelegate>();
    map->setDelegate(delegate);
    LXInfoWindow& onMap = *map->infoWindow();
    onMap.loadMarker(makeMarker(LXMarkerTypeSearchResult, "Kew", "Richmond"));

    onMap.disclosureTapped();  // the main edition opens place details
    onMap.markerBodyTapped();
    onMap.streetViewTapped();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"expand Kew", "expand Kew", "street view Kew"}));
    EXPECT_FALSE(onMap.isExpanded());
    EXPECT_NE(onMap.urlForShare().find("+%28Kew%20Richmond%29&z=15"), std::string::npos)
        << onMap.urlForShare();
}
