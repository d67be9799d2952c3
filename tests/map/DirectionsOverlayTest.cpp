// The directions strip over the map: its buttons for each width and
// selection, keeping the selected step in view, its side buttons, the map's
// drawing while the row moves, and the hand-off to another maps app.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/managers/LXDirectionsManager.h"
#include "map/LXDirectionsOverlay.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/storekit/SKStoreProductViewController.h"
#include "platform/styledtext/StyledTextLabel.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXDirectionsViewController.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/LogLines.h"
#include "tests/support/Picture.h"
#include "tests/support/TestFiles.h"

namespace {

using json = nlohmann::json;

class DirectionsOverlayTest : public MapScreenTest {
protected:
    LXDirectionsOverlay& strip() { return *screen().directionsOverlay(); }
    LXDirectionsManager& manager() { return LXDirectionsManager::sharedManager(); }
    UIWindow& window() { return *LXAppDelegate::shared()->window(); }

    static json route(int steps, const std::string& summary = "Strand") {
        json list = json::array();
        for (int i = 0; i < steps; ++i) {
            list.push_back({{"instructions", fmt::format("Go on <b>Street {}</b>", i + 1)},
                            {"startLatLng", fmt::format("{:.6f},-0.120000", 51.5 + 0.001 * i)},
                            {"endLatLng", fmt::format("{:.6f},-0.120000", 51.5 + 0.001 * (i + 1))},
                            {"duration", "2 mins"},
                            {"distance", "0.3 km"}});
        }
        return {{"summary", summary},
                {"duration", "10 mins"},
                {"distance", "1.2 km"},
                {"bounds", "51.50,-0.121,51.52,-0.119"},
                {"steps", list},
                {"endLatLng", "51.510000,-0.120000"},
                {"path", json::array({{{"path", {"51.500000,-0.120000", "51.510000,-0.120000"}}}})}};
    }
    // The manager shows `routes` (the first selection done), then selects `selected` (-1: none).
    void show(const json& routes, int selected) {
        manager().loadDirectionsResult(routes);
        loop().advance(1);
        if (selected >= 0) {
            manager().selectRouteAtIndex(selected);
        }
        settle();
    }
    // The buttons the row shows, by kind.
    std::vector<UIButton*> placed() {
        std::vector<UIButton*> out;
        for (const auto* list : {&strip().routeButtons(), &strip().directionsButtons()}) {
            for (const auto& button : *list) {
                if (button->superview() == strip().scroller().get()) {
                    out.push_back(button.get());
                }
            }
        }
        return out;
    }
};

TEST_F(DirectionsOverlayTest, ButtonsShareTheRowByWidthAndSelection) {
    struct Case {
        const char* device;
        bool landscape;
        int routes;
        int selectedSteps;  // -1: no route selected
        double row;         // the scroller's width
        double width;       // of each button
        double content;     // content width
        size_t dividers;
    };
    const Case cases[] = {
        // Compact, no route selected: one fills the row; more are g / 1.2 up to 320 points, then g / 2 or g
        // / 2.2.
        {"iphone", false, 1, -1, 249, 249, 249, 2},
        {"iphone", false, 3, -1, 249, 207.5, 622.5, 4},
        {"iphone-se", false, 2, -1, 194, 194 / 1.2, 2 * 194 / 1.2, 3},
        {"iphone", true, 2, -1, 541, 270.5, 541, 3},
        {"iphone", true, 3, -1, 541, 541 / 2.2, 3 * 541 / 2.2, 4},
        // Compact, a route selected: its button then its steps, g - 2s within 130 to 230.
        {"iphone", false, 2, 4, 207, 130, 650, 6},
        {"iphone", true, 2, 4, 499, 230, 1150, 6},
        // Regular: the routes share the row exactly and do not scroll; steps a third, at least 130.
        {"ipad", false, 3, -1, 588, 196, 0, 4},
        {"ipad", false, 3, 5, 528, 176, 1056, 7},
        {"ipad", true, 2, 2, 784, 261, 783, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} routes {} steps {}", c.device, c.landscape ? "landscape" : "portrait",
                                 c.routes, c.selectedSteps));
        LXResetProcessState();
        useDevice(c.device);
        launch();
        // The screen's orientation outlives a relaunch on the same device.
        ASSERT_TRUE(window().rotate(
            c.landscape ? UIInterfaceOrientation::LandscapeLeft : UIInterfaceOrientation::Portrait, false));
        json routes = json::array();
        for (int i = 0; i < c.routes; ++i) {
            routes.push_back(
                route(i == 0 && c.selectedSteps >= 0 ? c.selectedSteps : 2, fmt::format("Route {}", i)));
        }
        show(routes, c.selectedSteps >= 0 ? 0 : -1);
        EXPECT_DOUBLE_EQ(strip().scroller()->frame().size.width, c.row);
        auto buttons = placed();
        ASSERT_EQ(buttons.size(), static_cast<size_t>(c.selectedSteps >= 0 ? c.selectedSteps + 1 : c.routes));
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_NEAR(buttons[i]->frame().origin.x, c.width * static_cast<double>(i), 1e-9);
            EXPECT_NEAR(buttons[i]->frame().size.width, c.width, 1e-9);
        }
        EXPECT_NEAR(strip().scroller()->contentSize().width, c.content, 1e-9);
        EXPECT_EQ(strip().dividers().size(), c.dividers);
        EXPECT_EQ(strip().isRightAssistViewVisible(), c.selectedSteps >= 0) << "the all-routes button";
    }
}

TEST_F(DirectionsOverlayTest, TheSelectedStepIsKeptInViewWithinTheRow) {
    launch();
    show(json::array({route(8), route(2)}), 0);
    UIScrollView& row = *strip().scroller();
    ASSERT_EQ(row.bounds().size.width, 207);
    struct Case {
        int step;
        double offset;
    };
    // Centred (x - (g - w) / 2), but never past the end of the content (9 x 130 - 207).
    const Case cases[] = {{5, 780 - 38.5}, {7, 963}, {42, 963}, {0, 130 - 38.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        manager().selectStepAtIndex(c.step);
        settle();
        EXPECT_DOUBLE_EQ(row.contentOffset().x, c.offset);
        EXPECT_EQ(strip().dividers().size(), 10u) << "laying out again makes no more dividers";
    }

    // A short row rests at its start rather than before it; a route without steps scrolls nowhere.
    show(json::array({route(1), route(0)}), 0);
    manager().selectStepAtIndex(0);
    settle();
    EXPECT_DOUBLE_EQ(row.contentOffset().x, 53);
    show(json::array({route(0), route(3)}), 0);
    manager().selectStepAtIndex(3);
    settle();
    EXPECT_EQ(placed().size(), 1u);
    EXPECT_DOUBLE_EQ(row.contentOffset().x, 0);

    useDevice("ipad");
    LXResetProcessState();
    launch();
    show(json::array({route(2), route(2)}), 0);
    manager().selectStepAtIndex(1);
    settle();
    EXPECT_DOUBLE_EQ(screen().directionsOverlay()->scroller()->contentOffset().x, 0)
        << "a regular row shorter than its room is never scrolled before its start";
}

TEST_F(DirectionsOverlayTest, SideButtonsOpenDirectionsClearThemAndGoBackToAllRoutes) {
    launch();
    show(json::array({route(3), route(2)}), 1);
    ASSERT_TRUE(strip().isRightAssistViewVisible());

    strip().routeButtons()[1]->simulateTap();
    settle();
    EXPECT_EQ(strip().currentStep(), -1);
    strip().directionsButtons()[1]->simulateTap();
    settle();
    EXPECT_EQ(strip().currentStep(), 1);

    strip().rightAssistViewTapped();
    settle();
    EXPECT_EQ(manager().currentRouteIndex(), -1);
    EXPECT_FALSE(strip().isRightAssistViewVisible()) << "back to the route list, the button hides itself";
    EXPECT_EQ(placed().size(), 2u);

    strip().leftViewTapped();
    loop().advance(1);
    settle();
    auto* navigation = dynamic_cast<UINavigationController*>(
        LXAppDelegate::shared()->navigationController()->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_NE(dynamic_cast<LXDirectionsViewController*>(navigation->topViewController()), nullptr);
    navigation->dismissViewControllerAnimated(false);
    settle();

    strip().rightViewTapped();
    loop().advance(1);
    settle();
    EXPECT_FALSE(manager().directionsSteps());
    EXPECT_FALSE(strip().isVisible());
    EXPECT_EQ(strip().frame().origin.y, -LXDirectionsOverlay::kHeight);
}

TEST_F(DirectionsOverlayTest, AFingerThatDragsFromAButtonScrollsTheRowAndATapChoosesTheButton) {
    launch();
    show(json::array({route(8), route(2)}), 0);
    UIButton& step = *strip().directionsButtons()[0];
    const CGPoint middle = step.convertPointToView({65, 28}, nullptr);
    ASSERT_TRUE(UIGestureEnvironment::pan(window(), middle, {middle.x - 150, middle.y}));
    settle();
    EXPECT_GT(strip().scroller()->contentOffset().x, 100) << "the row moved under the finger";
    EXPECT_EQ(strip().currentStep(), -1) << "the button gave its touch up to the drag";

    // A tap in the middle of the row chooses the step shown there.
    UIScrollView& row = *strip().scroller();
    const CGPoint centre{CGRectGetMidX(row.bounds()), CGRectGetMidY(row.bounds())};
    int shown = -1;
    for (const auto& button : strip().directionsButtons()) {
        if (CGRectContainsPoint(button->frame(), centre)) {
            shown = button->tag();
        }
    }
    ASSERT_GE(shown, 0);
    ASSERT_TRUE(UIGestureEnvironment::tap(window(), row.convertPointToView(centre, nullptr)));
    settle();
    EXPECT_EQ(strip().currentStep(), shown);
}

TEST_F(DirectionsOverlayTest, TheMapPausesWhileTheRowMovesAndOnlyItsOwnPausesAreCancelled) {
    launch();
    show(json::array({route(8), route(2)}), 0);
    UIScrollView& row = *strip().scroller();
    bool mapWorkRan = false;
    loop().postAfter(
        0.005, [&] { mapWorkRan = true; }, &map(), "renderInfoWindow");

    row.simulateScroll({300, 0}, {1, 0});  // let go moving: the row decelerates
    EXPECT_FALSE(map().isRendering()) << "no drawing while the row moves";
    loop().advance(0.02);
    EXPECT_TRUE(map().isRendering()) << "drawing resumes just after the row rests";
    EXPECT_TRUE(mapWorkRan) << "the map's own pending work is left alone";
    EXPECT_GE(row.contentOffset().x, 0);
}

TEST_F(DirectionsOverlayTest, TheHandOffURLNamesTheRouteItsModeAndTheWayBack) {
    const json steps = json::array({{{"startLatLng", "51.503300,-0.119500"}, {"endLatLng", "51.5050,-0.1"}},
                                    {{"startLatLng", "x"}, {"endLatLng", "51.511300,-0.117100"}}});
    struct Case {
        const char* mode;
        const char* word;
    };
    const Case cases[] = {{"TRANSIT", "transit"},
                          {"WALKING", "walking"},
                          {"BICYCLING", "bicycling"},
                          {"DRIVING", "driving"},
                          {"", "driving"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(
            LXDirectionsOverlay::voiceDirectionsURL({{"steps", steps}}, c.mode),
            std::string("comgooglemaps-x-callback://?saddr=51.503300%2C-0.119500&daddr=51.511300%2C-0.117100"
                        "&directionsmode=") +
                c.word + "&x-success=WayfelZava%3A%2F%2F&x-source=Wayfel%2B");
    }
    EXPECT_FALSE(LXDirectionsOverlay::voiceDirectionsURL({{"steps", json::array()}}, "DRIVING"));
    EXPECT_FALSE(LXDirectionsOverlay::voiceDirectionsURL(json::object(), "DRIVING"));
}

TEST_F(DirectionsOverlayTest, SpokenGuidanceOffersTheStoreThenAsksOnceBeforeHandingOver) {
    launch();
    manager().setDirectionsTransportMode("TRANSIT");
    show(json::array({route(3)}), -1);
    UIApplication& application = UIApplication::sharedApplication();

    // Not installed: the store page, which fails first, then loads.
    strip().leftAssistViewTapped();
    auto alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag, LXDirectionsOverlay::kInstallAlertTag);
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Cancel", "App Store (Free)"}));
    SKStoreProductViewController::setLoadsSucceed(false);
    ASSERT_TRUE(AlertCenter::press("App Store (Free)"));
    settle();
    EXPECT_TRUE(strip().isLeftAssistViewLoading());
    loop().advance(1);
    EXPECT_FALSE(strip().isLeftAssistViewLoading());
    alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, "The App Store could not be reached. Please try again later.");
    EXPECT_TRUE(loggedFrom("LXDirectionsOverlay::storePageLoaded", "Error "));
    AlertCenter::press("OK");
    settle();

    SKStoreProductViewController::setLoadsSucceed(true);
    strip().leftAssistViewTapped();
    AlertCenter::press("App Store (Free)");
    loop().advance(1);
    settle();
    auto* page = dynamic_cast<SKStoreProductViewController*>(
        LXAppDelegate::shared()->navigationController()->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->itemIdentifier(), LXDirectionsOverlay::kGoogleMapsStoreItemIdentifier);
    page->simulateDone();
    loop().advance(1);
    EXPECT_EQ(LXAppDelegate::shared()->navigationController()->presentedViewController(), nullptr);
    EXPECT_TRUE(application.openedURLs().empty());

    // Installed: asked once, then handed over at once.
    auto schemes = application.openableSchemes();
    schemes.insert("comgooglemaps");
    schemes.insert("comgooglemaps-x-callback");
    application.setOpenableSchemes(schemes);
    strip().leftAssistViewTapped();
    alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag, LXDirectionsOverlay::kSchemeAlertTag);
    AlertCenter::press("OK");
    settle();
    ASSERT_EQ(application.openedURLs().size(), 1u);
    EXPECT_EQ(application.openedURLs()[0],
              *LXDirectionsOverlay::voiceDirectionsURL(manager().directionsSteps()->at(0), "TRANSIT"));
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(LXDirectionsOverlay::kHasUsedVoiceKey));
    strip().leftAssistViewTapped();
    settle();
    EXPECT_FALSE(AlertCenter::frontmost());
    EXPECT_EQ(application.openedURLs().size(), 2u);
    auto events = AnalyticsClient::sharedClient().eventNames();
    for (const char* event : {"Google Maps Install Prompt Shown", "Google Maps Shown On Store",
                              "Google Maps Scheme Prompt Shown", "Voice Directions Opened"}) {
        EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
    }
}

// A step's text shows in at most three lines, as many as its button holds, inside the button: one
// that goes on ends its last line in "...".
TEST_F(DirectionsOverlayTest, StepButtonsShowTheLinesTheyHoldEndingInTheTruncationText) {
    launch();
    json walk = route(3);
    walk["steps"][0]["instructions"] = "Continue";
    walk["steps"][1]["instructions"] = "Turn <b>left</b> onto <b>Sable Mews</b>";
    walk["steps"][1]["distance"] = "1.4 km";
    walk["steps"][1]["duration"] = "18 mins";
    walk["steps"][2]["instructions"] =
        "Head <b>east</b> on <b>Wren Walk</b> toward <b>Dovecote Walk</b> past the old market hall";
    show(json::array({walk}), 0);
    const std::vector<bool> truncated = {false, true, true};
    ASSERT_EQ(strip().directionsButtons().size(), truncated.size());
    for (size_t i = 0; i < truncated.size(); ++i) {
        UIButton& button = *strip().directionsButtons()[i];
        StyledTextLabel* label = nullptr;
        for (const auto& subview : button.subviews()) {
            label = label ? label : dynamic_cast<StyledTextLabel*>(subview.get());
        }
        ASSERT_NE(label, nullptr);
        const StyledTextLayout& layout = label->currentLayout();
        const std::vector<std::string> lines = layout.lineTexts();
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), 3u) << i;
        EXPECT_EQ(layout.truncated(), truncated[i]) << i;
        if (truncated[i]) {
            EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "...") << i;
        }
        const CGRect frame = label->frame();
        EXPECT_LE(CGRectGetMaxY(frame), CGRectGetMaxY(button.bounds())) << i;
        EXPECT_LE(CGRectGetMaxY(layout.lines().back().frame), frame.size.height) << i;

        // The white text on nothing: ink in every line, none below the last.
        auto picture = Picture::ofView(*label, 2);
        constexpr RGBA kNothing{0, 0, 0, 0};
        for (const StyledTextLine& line : layout.lines()) {
            EXPECT_GT(picture->countUnlike(line.frame, kNothing), 0) << i;
        }
        const double bottom = CGRectGetMaxY(layout.lines().back().frame);
        EXPECT_EQ(picture->countUnlike(CGRectMake(0, bottom, frame.size.width, frame.size.height - bottom),
                                       kNothing),
                  0)
            << i;
    }
}

TEST_F(DirectionsOverlayTest, StripWithARouteSelectedMatchesItsGolden) {
    launch();
    json transit = route(3, "Heron Line");
    transit["transitModeString"] = "Walk \xEF\xBC\x9E Heron Line";
    transit["steps"][1]["transitName"] = "Heron Line";
    transit["steps"][1]["numStops"] = 4;
    transit["steps"][1]["departureTime"] = "9:05am";
    transit["steps"][1]["arrivalStop"] = "Quillgate";
    show(json::array({transit, route(2)}), 0);
    manager().selectStepAtIndex(1);
    settle();
    expectMatchesGolden(dumpViewTree(strip(), {.skipHidden = true}), testData() / "strip-route-selected.txt");
}

}  // namespace
