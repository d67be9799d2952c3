/*
 * Tests the nearby search screen: how its tile grid fits different widths, how many lines a tile
 * title takes, a golden dump of the grid, and the path from tapping a tile to the map showing
 * results. The fixture readies the page, centres the map on a fixed point and gives the owner a
 * search screen. openNearby presents the screen the way the map's button does. A tile tap queues a
 * script on the page, and answerLatestNearby sends the reply back through the bridge. The shared
 * managers, reachability and analytics keep their state from step to step, so the steps in each
 * test must run in the order written.
 */
#include <cmath>
#include <memory>
#include <string>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/NSString_LX_CoordinateBounds.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/reachability/Reachability.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "screens/LXRadarSearchViewController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "tests/screens/ScreensTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// Fixed latitude and longitude that SetUp centres the map on before every test.
constexpr CLLocationCoordinate2D kCharingCross{51.5080, -0.1247};

class NearbySearchTest : public ScreensTest {
protected:
    void SetUp() override {
        // The base fixture runs first. settle comes last so that each test starts after all the
        // work queued by these steps has finished.
        ScreensTest::SetUp();
        pageReady();
        map().animateToLocation(kCharingCross);
        giveOwnerASearchScreen();
        settle();
    }

    // Dereferences the map screen's map, so it must exist once SetUp has run.
    MapView& map() { return *mapScreen().map; }
    // The nearby screen the owner presents, or null.
    LXRadarSearchViewController* presentedNearby() {
        // The nearby screen is the top controller of the navigation controller presented over
        // navigation(). If either cast fails, the result is null.
        auto* container = dynamic_cast<UINavigationController*>(navigation().presentedViewController());
        return container ? dynamic_cast<LXRadarSearchViewController*>(container->topViewController())
                         : nullptr;
    }
    // As the map's nearby-search button opens it: a 320 x 500 form sheet over the owner,
    // for the region the map shows.
    LXRadarSearchViewController& openNearby() {
        // The delegate is a weak reference to the shared owner. The visible region is copied now,
        // and the tile test later relies on the search keeping this region after the map moves.
        auto container =
            std::make_shared<UINavigationController>(std::make_shared<LXRadarSearchViewController>(
                std::weak_ptr<LXRadarSearchViewControllerDelegate>(sharedOwner()),
                map().projection().visibleRegion()));
        container->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
        setSizeForModalPresentation(*container, {320, 500});
        presentViewController(owner(), container, true, true, nullptr);
        // Advancing the loop and settling lets the presentation finish before the screen is looked
        // up.
        loop().advance(1);
        settle();
        LXRadarSearchViewController* nearby = presentedNearby();
        EXPECT_NE(nearby, nullptr);
        return *nearby;
    }
    UIButton& tileButton(LXRadarSearchViewController& nearby, const std::string& type) {
        // radarTypes and arrayOfTiles are parallel: the tile at index i belongs to the entry whose
        // first element is the type. The tappable button is that tile's first subview.
        for (size_t i = 0; i < nearby.radarTypes().size(); ++i) {
            if (nearby.radarTypes()[i][0] == type) {
                return dynamic_cast<UIButton&>(*nearby.arrayOfTiles()[i]->subviews().front());
            }
        }
        // An unknown type throws, so a misspelt type fails the test instead of tapping the wrong
        // tile.
        throw std::runtime_error("no tile " + type);
    }
    // A finger on the tile: its button sends touch-up-inside.
    void tapTile(LXRadarSearchViewController& nearby, const std::string& type) {
        tileButton(nearby, type).sendActionsForControlEvents(UIControlEventTouchUpInside);
        settle();
    }
    std::vector<std::string> radarScripts() {
        std::vector<std::string> found;
        for (const auto& script : page().scripts) {
            // rfind starting at position 0 works as a prefix test: only scripts that begin with
            // the radar call are kept.
            if (script.rfind("radarSearchWithBounds", 0) == 0) {
                found.push_back(script);
            }
        }
        return found;
    }
    void answerLatestNearby(const nlohmann::json& places) {
        // Only the most recent radar call is answered, so a call superseded by a later tap never
        // gets a reply. The ASSERT returns from this helper only.
        auto code = bridge().mostRecentBlockCode(kRadarMethodIdentifier);
        ASSERT_TRUE(code);
        // The reply is the places JSON, URL-encoded, sent with a SUCCESS status.
        answer(*code, "SUCCESS", urlEncodeUsingEncoding(places.dump()));
        loop().advance(1);
        settle();
    }
    static nlohmann::json places() {
        // Two places, each with a title, a description and a position written as "lat,lon".
        return nlohmann::json::array({
            {{"title", "Quill Café"}, {"description", "1 Strand"}, {"position", "51.508500,-0.125000"}},
            {{"title", "Tallow Bank Coffee"},
             {"description", "2 Strand"},
             {"position", "51.509000,-0.124000"}},
        });
    }
    std::string bannerText(UIViewController& controller) {
        auto notice = currentNotice(controller);
        // Returns an empty string when no notice is shown.
        return notice ? notice->title() : "";
    }
};

// A screen laid out at `width` without presenting it.
std::shared_ptr<LXRadarSearchViewController> layOut(double width) {
    // The screen has no delegate and a default region and is never presented. Setting its frame
    // and calling viewDidLayoutSubviews directly runs the grid layout.
    auto nearby = std::make_shared<LXRadarSearchViewController>(
        std::weak_ptr<LXRadarSearchViewControllerDelegate>(), MapVisibleRegion{});
    nearby->view()->setFrame(CGRectMake(0, 0, width, 500));
    nearby->viewDidLayoutSubviews();
    return nearby;
}

double onPixels(double value) {
    // Snaps a value to the nearest device pixel. At scale 2 a pixel is 0.5, so 12.5 stays 12.5,
    // and 48/9 ≈ 5.33 becomes 11 × 0.5 = 5.5.
    const double pixel = 1 / UIScreen::mainScreen().scale();
    return pixel * std::round(value / pixel);
}

}  // namespace

TEST_F(NearbySearchTest, TheGridFitsWholeColumnsInTableOrderRowByRow) {
    struct Case {
        const char* device;
        double width;
        int columns;
        double gap;
    };
    // The gap is the width left over by whole 90-point columns, divided among columns + 1 gaps:
    // (320 − 270) / 4 = 12.5, and (768 − 720) / 9 = 48/9.
    const Case cases[] = {
        {"iphone (scale 2)", 320, 3, 12.5},
        {"ipad", 768, 8, 48.0 / 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // The expected pixel rounding assumes a screen scale of 2.
        ASSERT_EQ(UIScreen::mainScreen().scale(), 2);
        auto nearby = layOut(c.width);
        EXPECT_EQ(LXRadarSearchViewController::numberOfColumnsForWidth(c.width), c.columns);
        const auto& tiles = nearby->arrayOfTiles();
        ASSERT_EQ(tiles.size(), 36u);
        for (size_t i = 0; i < tiles.size(); ++i) {
            // Tiles fill the grid row by row. At 320 points, tile 4 is in column 1, row 1, at x =
            // y = 90 + 2 × 12.5 = 115.
            const double column = static_cast<double>(i % static_cast<size_t>(c.columns));
            const double row = static_cast<double>(i / static_cast<size_t>(c.columns));
            const CGRect frame = tiles[i]->frame();
            EXPECT_EQ(frame.origin.x, onPixels(column * 90 + c.gap * (column + 1))) << i;
            EXPECT_EQ(frame.origin.y, onPixels(row * 90 + c.gap * (row + 1))) << i;
            EXPECT_EQ(frame.size, (CGSize{90, 90})) << i;
        }
        // Scrolls only vertically, a gap below the last row.
        const CGSize content = nearby->scrollView()->contentSize();
        // A content width of 0 means the grid never scrolls sideways.
        EXPECT_EQ(content.width, 0);
        EXPECT_DOUBLE_EQ(content.height, CGRectGetMaxY(tiles.back()->frame()) + c.gap);
    }
    // The type table has 36 entries, from lodging first to travel_agency last.
    EXPECT_EQ(layOut(320)->radarTypes()[0][0], "lodging");
    EXPECT_EQ(layOut(320)->radarTypes()[35][0], "travel_agency");
}

// 90 to 99 points wide holds no whole column and a gap on each side: the
// tiles stack in one column instead of dividing by zero.
TEST_F(NearbySearchTest, AViewNarrowerThanATileAndTwoGapsGetsOneColumn) {
    for (double width : {90.0, 95.0, 99.9}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(LXRadarSearchViewController::numberOfColumnsForWidth(width), 1);
        auto nearby = layOut(width);
        // One column leaves the rest split into two gaps. At 95 points the gap is 2.5, so tile 1
        // sits at y = 90 + 5 = 95.
        const double gap = (width - 90) / 2;
        EXPECT_EQ(nearby->arrayOfTiles()[0]->frame().origin.x, onPixels(gap));
        EXPECT_EQ(nearby->arrayOfTiles()[1]->frame().origin.x, onPixels(gap));
        EXPECT_EQ(nearby->arrayOfTiles()[1]->frame().origin.y, onPixels(90 + 2 * gap));
    }
    // Zero, negative and NaN widths still give one column.
    for (double odd : {0.0, -5.0, std::nan("")}) {
        EXPECT_EQ(LXRadarSearchViewController::numberOfColumnsForWidth(odd), 1);
    }
    // Narrower than a tile: left as it was.
    auto narrow = layOut(60);
    // At 60 points not even one tile fits, so layout leaves every tile at its original origin.
    EXPECT_EQ(narrow->arrayOfTiles()[5]->frame().origin, (CGPoint{0, 0}));
}

TEST_F(NearbySearchTest, TitlesTakeOneLinePerWordUpToTwo) {
    const std::pair<const char*, int> cases[] = {
        {"Parks", 1}, {"Pubs & Bars", 2}, {"Petrol Stations", 2}, {"  Zoos  ", 1}, {"", 1}, {"a\nb", 2}};
    for (const auto& [title, lines] : cases) {
        EXPECT_EQ(LXRadarSearchViewController::numberOfLinesForTitle(title), lines) << title;
    }
}

TEST_F(NearbySearchTest, GridAt320PointsMatchesItsGolden) {
    auto nearby = layOut(320);
    // The dump skips hidden views. Any change to the grid's layout means the golden file must be
    // updated.
    expectMatchesGolden(dumpViewTree(*nearby->view(), {.skipHidden = true}),
                        testData() / "nearby-grid-320.txt");
}

TEST_F(NearbySearchTest, ATileSearchesTheRegionKeptAtOpeningAndShowsTheFirstResult) {
    LXRadarSearchViewController& nearby = openNearby();
    // These bounds are recorded before the map moves. The script must contain them, formatted by
    // stringWithCoordinateBounds, along with the quoted type.
    const CoordinateBounds opened = nearby.searchBounds();
    // The map moves on; the search keeps to what was visible at opening.
    map().animateToLocation({51.52, -0.09});
    settle();

    tapTile(nearby, "cafe");
    ASSERT_EQ(radarScripts().size(), 1u);
    EXPECT_NE(radarScripts()[0].find("'cafe'"), std::string::npos) << radarScripts()[0];
    EXPECT_NE(radarScripts()[0].find(stringWithCoordinateBounds(opened)), std::string::npos)
        << radarScripts()[0];
    // The loading index is the tapped type's position in the table: cafe is 2, atm 8 and bank 9.
    EXPECT_EQ(nearby.loadingTileIndex(), 2);
    // The analytics event is recorded when the tile is tapped, before any reply arrives.
    const auto events = AnalyticsClient::sharedClient().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "Radar Search Completed");
    EXPECT_EQ(events.back().parameters.at("type"), "cafe");

    // A second tap moves the indicator; the first reply is superseded.
    tapTile(nearby, "atm");
    EXPECT_EQ(nearby.loadingTileIndex(), 8);
    ASSERT_EQ(radarScripts().size(), 2u);

    // Tracking mode is set to 1 so the test can check that the reply resets it to 0.
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    answerLatestNearby(places());
    // A successful reply dismisses the screen. It places one marker per place, selects the first,
    // and hands the same list to the owner's search screen.
    EXPECT_EQ(presentedNearby(), nullptr);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    ASSERT_EQ(overlays.searchMarkers().size(), 2u);
    EXPECT_EQ(map().selectedMarker(), overlays.searchMarkerAtIndex(0));
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 0);
    EXPECT_EQ(owner().search->searchAutocomplete(), places());
}

// The search screen lists the nearby results the map shows, no more.
TEST_F(NearbySearchTest, TheSearchScreenListsExactlyTheMarkers) {
    LXRadarSearchViewController& nearby = openNearby();
    tapTile(nearby, "cafe");
    nlohmann::json reply = places();
    // A place without a position is put first. It gets no marker and is not listed, so the list
    // and the markers stay matched by index.
    reply.insert(reply.begin(), {{"title", "Unplaced Café"}, {"description", "Nowhere"}});
    answerLatestNearby(reply);
    const nlohmann::json& listed = owner().search->searchAutocomplete();
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    ASSERT_EQ(listed.size(), overlays.searchMarkers().size());
    for (size_t i = 0; i < listed.size(); ++i) {
        auto marker = overlays.searchMarkerAtIndex(static_cast<int64_t>(i));
        ASSERT_TRUE(marker) << i;
        EXPECT_EQ(marker->title(), listed[i]["title"]);
    }
    EXPECT_EQ(listed, places());
    EXPECT_EQ(map().selectedMarker()->title(), "Quill Café");
}

TEST_F(NearbySearchTest, NoResultsCloseTheScreenClearTheOldOnesAndSelectNothing) {
    // Earlier results are loaded first, so the test can see that an empty reply clears them.
    LXSearchManager::sharedManager().loadSearchResponse(places());
    settle();
    LXRadarSearchViewController& nearby = openNearby();
    tapTile(nearby, "zoo");
    answerLatestNearby(nlohmann::json::array());
    EXPECT_EQ(presentedNearby(), nullptr);
    EXPECT_TRUE(LXMapOverlayManager::sharedManager().searchMarkers().empty());
    EXPECT_EQ(map().selectedMarker(), nullptr);
}

TEST_F(NearbySearchTest, FailuresShowANoticeAndTheScreenStays) {
    LXRadarSearchViewController& nearby = openNearby();
    // While the network is unreachable, a tap shows a notice, sends no script and sets no loading
    // tile.
    Reachability::shared().setSimulatedStatus(NotReachable);
    settle();
    tapTile(nearby, "bank");
    EXPECT_EQ(bannerText(nearby), "No network connection.");
    EXPECT_TRUE(radarScripts().empty());
    EXPECT_EQ(nearby.loadingTileIndex(), -1);

    Reachability::shared().setSimulatedStatus(ReachableViaWiFi);
    loop().advance(5);
    settle();
    tapTile(nearby, "bank");
    ASSERT_EQ(nearby.loadingTileIndex(), 9);
    auto code = bridge().mostRecentBlockCode(kRadarMethodIdentifier);
    ASSERT_TRUE(code);
    // An error reply shows a notice and clears the loading tile, but the screen stays presented.
    answer(*code, "ERROR", "ZERO_RESULTS");
    settle();
    EXPECT_FALSE(bannerText(nearby).empty());
    EXPECT_EQ(nearby.loadingTileIndex(), -1);
    EXPECT_EQ(presentedNearby(), &nearby);
}

// The user closed the nearby screen and opened another screen before the
// reply came: the results still reach the map, the other screen stays open.
TEST_F(NearbySearchTest, ALateReplyDismissesOnlyWhileTheScreenIsPresented) {
    std::weak_ptr<UIViewController> weak;
    {
        LXRadarSearchViewController& nearby = openNearby();
        weak = nearby.weak_from_this();
        tapTile(nearby, "park");
        // The screen is dismissed while its search is still pending. Another screen is then
        // presented before the reply arrives.
        nearby.dismiss();
        loop().advance(1);
        settle();
    }
    auto list = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    presentViewController(owner(), list, true, true, nullptr);
    loop().advance(1);
    settle();
    ASSERT_EQ(navigation().presentedViewController(), list.get());

    answerLatestNearby(places());
    // The late reply still places the markers but leaves the other presented screen alone.
    EXPECT_EQ(navigation().presentedViewController(), list.get());
    EXPECT_EQ(LXMapOverlayManager::sharedManager().searchMarkers().size(), 2u);
    EXPECT_EQ(map().selectedMarker(), LXMapOverlayManager::sharedManager().searchMarkerAtIndex(0));
}
