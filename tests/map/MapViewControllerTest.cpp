#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <sqlite3.h>

#include "app/LXShakeWindow.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "map/LXDirectionsOverlay.h"
#include "map/LXMapViewElement.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "screens/LXSearchTextField.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/StrayInk.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr const char* kSiblingBundle = "com.Tamsworth.Corvane";

class MapViewControllerTest : public MapScreenTest {
protected:
    UIWindow& window() { return *LXAppDelegate::shared()->window(); }
    UINavigationController& navigation() { return *LXAppDelegate::shared()->navigationController(); }
    CGPoint elementOrigin(int tag) { return map().elementWithKey(tag)->frame().origin; }
    // The notices on the map screen that say `text`.
    size_t notices(const std::string& text) {
        const auto titles = banners(screen());
        return static_cast<size_t>(std::count(titles.begin(), titles.end(), text));
    }
};

TEST_F(MapViewControllerTest, LayoutForEachDeviceOrientationAndEditionMatchesItsGolden) {
    struct Case {
        const char* device;
        const char* bundle;
        bool landscape;
        const char* golden;
    };
    const Case cases[] = {
        {"iphone", "", false, "layout-main-iphone-portrait.txt"},
        {"iphone", "", true, "layout-main-iphone-landscape.txt"},
        {"iphone-plus", "", false, "layout-main-iphone-plus-portrait.txt"},
        {"iphone-plus", "", true, "layout-main-iphone-plus-landscape.txt"},
        {"ipad", "", false, "layout-main-ipad-portrait.txt"},
        {"ipad", "", true, "layout-main-ipad-landscape.txt"},
        {"iphone", kSiblingBundle, false, "layout-sibling-iphone-portrait.txt"},
        {"iphone", kSiblingBundle, true, "layout-sibling-iphone-landscape.txt"},
        {"iphone-plus", kSiblingBundle, false, "layout-sibling-iphone-plus-portrait.txt"},
        {"iphone-plus", kSiblingBundle, true, "layout-sibling-iphone-plus-landscape.txt"},
        {"ipad", kSiblingBundle, false, "layout-sibling-ipad-portrait.txt"},
        {"ipad", kSiblingBundle, true, "layout-sibling-ipad-landscape.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        LXResetProcessState();
        useDevice(c.device, c.bundle);
        launch();
        if (c.landscape) {
            ASSERT_TRUE(window().rotate(UIInterfaceOrientation::LandscapeLeft, false));
        }
        map().simulatePan(1, 0);  // the camera comes to rest: padding is applied
        settle();
        std::string dump = dumpViewTree(window(), {.skipHidden = true});
        dump += "padding " + formatDumpNumber(map().padding().top) + " " +
                formatDumpNumber(map().padding().left) + " " + formatDumpNumber(map().padding().bottom) +
                " " + formatDumpNumber(map().padding().right) + "\n";
        expectMatchesGolden(dump, testData() / c.golden);
    }
}

// The map screen's bar is at the top of the screen: its blurred background
// reaches up behind the status bar (a phone on its side has none).
TEST_F(MapViewControllerTest, TheBarsBackgroundReachesBehindTheStatusBar) {
    struct Case {
        const char* device;
        bool landscape;
    };
    for (const Case& c : {Case{"iphone", false}, Case{"ipad", false}, Case{"ipad", true}}) {
        SCOPED_TRACE(std::string(c.device) + (c.landscape ? " landscape" : " portrait"));
        launchOn(c.device, c.landscape);
        ASSERT_FALSE(HasFatalFailure());
        settle();
        UINavigationBar& bar = navigation().navigationBar();
        EXPECT_EQ(bar.barPosition(), UIBarPosition::TopAttached);
        UIView* blur = bar.viewWithTag(114);
        ASSERT_NE(blur, nullptr);
        const CGRect barFrame = bar.convertRectToView(bar.bounds(), &window());
        ASSERT_EQ(barFrame.origin.y, window().statusBarHeight());
        const StrayInk behind = inkOutside(window(), *blur, barFrame);
        EXPECT_GT(behind.pixels, 0);
        EXPECT_EQ(behind.box, CGRectMake(0, 0, barFrame.size.width, barFrame.origin.y - 1)) << behind;
    }
}

// On a pad, the sheets and popovers the map screen opens sit below the top
// of the screen: their bars are not attached to it, and nothing of them is
// drawn outside them.
TEST_F(MapViewControllerTest, SheetsAndPopoversOnAPadDrawOnlyWithinThemselves) {
    struct Case {
        const char* name;
        const char* bundle;
        std::function<void(LXMapViewController&)> open;
    };
    const Case cases[] = {
        {"bookmarks", "", [](LXMapViewController& s) { s.bookmarksTapped(); }},
        {"directions", "", [](LXMapViewController& s) { s.directionsTapped(nullptr); }},
        {"more tools", "", [](LXMapViewController& s) { s.moreTapped(); }},
        {"alarms", "", [](LXMapViewController& s) { s.mapViewDidTapAlarmsButton(*s.mapView()); }},
        {"nearby", "", [](LXMapViewController& s) { s.mapViewDidTapRadarButton(*s.mapView()); }},
        {"help", "", [](LXMapViewController&) { LXAppDelegate::shared()->showHelp(); }},
        {"bookmarks, sibling edition", kSiblingBundle, [](LXMapViewController& s) { s.bookmarksTapped(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXResetProcessState();
        useDevice("ipad", c.bundle);
        launch();
        pageReady();
        settle();
        c.open(screen());
        loop().advance(1);
        settle();
        auto* sheet = dynamic_cast<UINavigationController*>(navigation().presentedViewController());
        ASSERT_NE(sheet, nullptr);
        EXPECT_NE(sheet->presentedStyle(), UIModalPresentationStyle::FullScreen);
        EXPECT_EQ(sheet->navigationBar().barPosition(), UIBarPosition::Top);
        UIView& container = *sheet->view()->superview();
        const StrayInk stray = inkOutside(window(), container, container.frame());
        EXPECT_EQ(stray.pixels, 0) << stray;
    }
}

TEST_F(MapViewControllerTest, PhoneItemsMoveBetweenToolbarAndBarWithTheOrientation) {
    struct Case {
        const char* bundle;
        bool landscape;
        const char* left;
        const char* right;  // rightmost first
        const char* toolbar;
    };
    const Case cases[] = {
        {"", false, "directions", "search", "| location | traffic | contacts | bookmarks | help |"},
        {"", true, "directions", "search help bookmarks contacts traffic location", ""},
        {kSiblingBundle, false, "", "search", "| location | bookmarks | help |"},
        {kSiblingBundle, true, "", "search help bookmarks location", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + (c.landscape ? " landscape" : " portrait"));
        LXResetProcessState();
        useDevice("iphone", c.bundle);
        launch();
        // The screen's orientation outlives a relaunch on the same device.
        ASSERT_TRUE(window().rotate(
            c.landscape ? UIInterfaceOrientation::LandscapeLeft : UIInterfaceOrientation::Portrait, false));
        settle();
        LXMapViewController& s = screen();
        auto names = [&](const std::vector<std::shared_ptr<UIBarButtonItem>>& items) {
            const std::pair<std::shared_ptr<UIBarButtonItem>, const char*> known[] = {
                {s.directionsItem(), "directions"},
                {s.searchItem(), "search"},
                {s.locationItem(), "location"},
                {s.trafficItem(), "traffic"},
                {s.contactsItem(), "contacts"},
                {s.bookmarksItem(), "bookmarks"},
                {s.helpItem(), "help"},
            };
            std::string text;
            for (const auto& item : items) {
                std::string name = item && item->isFlexibleSpace() ? "|" : "?";
                for (const auto& [candidate, candidateName] : known) {
                    if (item && item == candidate) {
                        name = candidateName;
                    }
                }
                text += (text.empty() ? "" : " ") + name;
            }
            return text;
        };
        EXPECT_EQ(names(s.navigationItem().leftBarButtonItems()), c.left);
        EXPECT_EQ(names(s.navigationItem().rightBarButtonItems()), c.right);
        EXPECT_EQ(names(s.toolbar()->items()), c.toolbar);
    }
}

TEST_F(MapViewControllerTest, HelpIsConsideredOnTheFirstAppearanceOnly) {
    NSUserDefaults::standardUserDefaults().setBool(false, "Show How To Details");
    launch();
    auto helpShown = [] {
        auto names = AnalyticsClient::sharedClient().eventNames();
        return std::count(names.begin(), names.end(), "Info Screen Shown");
    };
    EXPECT_EQ(helpShown(), 1);

    // Help put away unread, the screen covered and shown again.
    loop().advance(1);
    navigation().dismissViewControllerAnimated(false);
    loop().advance(1);
    ASSERT_EQ(navigation().presentedViewController(), nullptr);
    ASSERT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey("Show How To Details"));
    navigation().presentViewController(std::make_shared<UIViewController>(), false);
    loop().advance(1);
    ASSERT_FALSE(map().isRendering());
    navigation().dismissViewControllerAnimated(false);
    loop().advance(1);
    ASSERT_TRUE(map().isRendering());
    EXPECT_EQ(helpShown(), 1);
}

TEST_F(MapViewControllerTest, PhonePortraitWithOneAlarmPlacesTheMapAndItsElements) {
    launch();
    LXMapOverlayManager::sharedManager().addOverlayForRegion({51.5, -0.12}, 100);
    ASSERT_EQ(screen().topLayoutGuide().length, 64);
    map().setNeedsLayout();
    ASSERT_TRUE(map().simulatePan(10, 10));
    settle();

    const UIEdgeInsets padding = map().padding();
    EXPECT_EQ((std::vector<double>{padding.top, padding.left, padding.bottom, padding.right}),
              (std::vector<double>{110, 0, 44, 0}));
    EXPECT_EQ(elementOrigin(LXMapView::kCompassTag), (CGPoint{8, 72}));
    EXPECT_EQ(elementOrigin(LXMapView::kStreetViewButtonTag), (CGPoint{46, 72}));
    EXPECT_EQ(elementOrigin(LXMapView::kAlarmShortcutTag), (CGPoint{84, 72}));
    EXPECT_FALSE(map().elementWithKey(LXMapView::kAlarmShortcutTag)->isHidden());
    EXPECT_TRUE(map().elementWithKey(LXMapView::kRouteTrackerShortcutTag)->isHidden());
    EXPECT_EQ(elementOrigin(LXMapView::kMapTypeMenuTag), (CGPoint{277, 72}));
    EXPECT_EQ(elementOrigin(LXMapView::kRadarButtonTag), (CGPoint{239, 72}));
    EXPECT_EQ(screen().toolbar()->frame(), (CGRect{{0, 623}, {375, 44}}));
}

TEST_F(MapViewControllerTest, TheDirectionsStripTakesTheBarsPlaceAndABannerPushesItDown) {
    launch();
    screen().directionsOverlay()->setVisible(true);
    screen().view()->setNeedsLayout();
    settle();
    EXPECT_TRUE(navigation().isNavigationBarHidden());
    // Only the status bar is above the strip now.
    EXPECT_EQ(screen().directionsOverlay()->frame().origin.y, 20);
    EXPECT_EQ(elementOrigin(LXMapView::kCompassTag).y, 56 + 20 + 8);

    presentErrorWithTitle(screen(), "Something went wrong.");
    screen().view()->setNeedsLayout();
    UIView::layoutPendingViews();
    const double banner = noticeHeight(screen());
    EXPECT_EQ(screen().directionsOverlay()->frame().origin.y, 20 + banner);
    EXPECT_EQ(elementOrigin(LXMapView::kCompassTag).y, 56 + 20 + banner + 8);

    // While the screen goes away the bar is not taken away.
    auto cover = std::make_shared<UIViewController>();
    navigation().presentViewController(cover, true);
    EXPECT_TRUE(screen().isMidDismissal());
    screen().performCustomLayout();
    EXPECT_FALSE(navigation().isNavigationBarHidden());
    loop().advance(1);
    EXPECT_FALSE(screen().isMidDismissal());
    EXPECT_FALSE(map().isRendering());

    navigation().dismissViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(map().isRendering());
    screen().directionsOverlay()->setVisible(false);
    screen().performCustomLayout();
    EXPECT_FALSE(navigation().isNavigationBarHidden());
}

TEST_F(MapViewControllerTest, SearchFieldHeightFollowsOrientationAndScreenScale) {
    struct Case {
        const char* device;
        bool landscape;
        double height;
    };
    const Case cases[] = {
        {"iphone", false, 30},
        {"iphone", true, 22},
        {"iphone-plus", true, 30},
        {"ipad", true, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.landscape ? " landscape" : " portrait"));
        launchOn(c.device, c.landscape);
        ASSERT_FALSE(HasFatalFailure());
        settle();
        EXPECT_EQ(screen().searchField()->frame().size.height, c.height);
    }
}

TEST_F(MapViewControllerTest, PhoneDetailsAreASheetThatAMapTapCloses) {
    launch();
    EXPECT_FALSE(screen().detailViewIsChild());
    EXPECT_FALSE(screen().detailViewShown());
    screen().showDetailView();
    loop().advance(1);
    EXPECT_TRUE(screen().detailViewShown());
    EXPECT_EQ(navigation().presentedViewController(), screen().detailViewControllerWrapper().get());

    map().simulateTapAtPoint({200, 400});
    loop().advance(1);
    EXPECT_FALSE(screen().detailViewShown());
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(MapViewControllerTest, RegularWidthIPadShowsDetailsAsAPanelAndCompactWidthAsASheet) {
    useDevice("ipad");
    launch();
    auto wrapper = screen().detailViewControllerWrapper();
    // The traits were real when the view loaded: the panel is a child at once.
    ASSERT_TRUE(screen().detailViewIsChild());
    EXPECT_FALSE(screen().detailViewShown());
    EXPECT_EQ(wrapper->view()->alpha(), 0);
    EXPECT_EQ(wrapper->view()->frame(), (CGRect{{32, 260}, {320, 568}}));
    EXPECT_EQ(wrapper->view()->layer().shadowOpacity, 0.7);

    size_t animationsBefore = UIView::animationLog().size();
    screen().showDetailView();
    ASSERT_GT(UIView::animationLog().size(), animationsBefore);
    EXPECT_EQ(UIView::animationLog().back().duration, 0.4);
    EXPECT_TRUE(screen().detailViewShown());

    // A side-by-side window narrow enough to be compact: the shown panel becomes a sheet.
    window().setFrame({{0, 0}, {320, 1024}});
    loop().advance(1);
    EXPECT_FALSE(screen().detailViewIsChild());
    EXPECT_TRUE(screen().detailViewShown());
    EXPECT_EQ(navigation().presentedViewController(), wrapper.get());

    window().setFrame({{0, 0}, {768, 1024}});
    loop().advance(1);
    EXPECT_TRUE(screen().detailViewIsChild());
    EXPECT_TRUE(screen().detailViewShown());
    EXPECT_EQ(wrapper->view()->alpha(), 1);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    // A map tap closes a popover and fades the panel out.
    auto popover = std::make_shared<UIViewController>();
    popover->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    popover->popoverPresentationController()->setSourceView(screen().view().get());
    popover->popoverPresentationController()->setSourceRect({{700, 30}, {10, 10}});
    navigation().presentViewController(popover, false);
    settle();
    ASSERT_EQ(navigation().presentedViewController(), popover.get());
    animationsBefore = UIView::animationLog().size();
    map().simulateTapAtPoint({600, 500});
    loop().advance(1);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    EXPECT_FALSE(screen().detailViewShown());
    ASSERT_GT(UIView::animationLog().size(), animationsBefore);
    EXPECT_EQ(UIView::animationLog().back().duration, 0.4);

    screen().showDetailView();
    screen().hideDetailViewAnimated(false);
    EXPECT_FALSE(screen().detailViewShown());
}

TEST_F(MapViewControllerTest, BarItemsShowTheLocationModeAndTraffic) {
    launch();
    LXLocationManager& location = LXLocationManager::sharedManager();
    struct Case {
        int32_t mode;
        bool active;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{0, false}}) {
        location.setCurrentLocationTrackingMode(c.mode);
        EXPECT_EQ(screen().locationItem()->isToggleActive(), c.active) << "mode " << c.mode;
    }
    map().toggleTraffic();
    EXPECT_TRUE(screen().trafficItem()->isToggleActive());
    map().toggleTraffic();
    EXPECT_FALSE(screen().trafficItem()->isToggleActive());
}

TEST_F(MapViewControllerTest, OnAnIPadTheShownPanelKeepsTheCurrentLocationBesideIt) {
    useDevice("ipad");
    launch();
    LXMapViewController& s = screen();
    LXMapOverlayManager::sharedManager().updateCurrentLocation(CLLocationCoordinate2D{51.508039, -0.128069},
                                                               false);
    auto here = LXMapOverlayManager::sharedManager().currentLocationMarker();
    ASSERT_TRUE(here);
    map().setCamera(MapCameraPosition::cameraWithTarget({51.5, -0.12}, 15));
    s.showDetailView();
    ASSERT_TRUE(s.detailViewShown());

    // The marker ends up a quarter of the width right of the centre, clear of the panel.
    s.mapViewDidTapMarker(map(), *here);
    loop().advance(1);
    const double width = s.view()->bounds().size.width;
    EXPECT_NEAR(map().projection().pointForCoordinate(here->position()).x, width * 0.75, 0.5);

    // The disclosure of a place stops following, loads the place into the panel and shows it.
    s.hideDetailViewAnimated(false);
    ASSERT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 1);
    auto place = LXMarker::markerWithPosition({51.511732, -0.12327}, LXMarkerTypeSearchResult);
    place->setMap(&map());
    s.mapViewDidTapExpandForMarker(map(), *place);
    loop().advance(1);
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 0);
    EXPECT_TRUE(s.detailViewIsChild());
    EXPECT_TRUE(s.detailViewShown());
    EXPECT_EQ(s.detailViewController()->marker(), place);
    EXPECT_EQ(map().selectedMarker(), place);
    // Centring on it only pans, leaving the place beside the panel too.
    EXPECT_NEAR(map().projection().pointForCoordinate(place->position()).x, width * 0.75, 0.5);

    // Following the heading turns the map under the panel: the panel goes.
    LXMapOverlayManager::sharedManager().updateCurrentHeading(90, true);
    loop().advance(1);
    EXPECT_FALSE(s.detailViewShown());
}

TEST_F(MapViewControllerTest, AMemoryWarningEmptiesTheURLCache) {
    launch();
    auto cache = NSURLCache::sharedURLCache();
    ASSERT_TRUE(cache);
    const NSURLRequest request = NSURLRequest::requestWithURL("https://tiles.example.test/3/4/2.png");
    NSCachedURLResponse cached;
    cached.response.url = request.url;
    cached.response.statusCode = 200;
    cached.data = "tile";
    cache->storeCachedResponse(cached, request);
    ASSERT_TRUE(cache->cachedResponseForRequest(request));

    UIApplication::sharedApplication().simulateMemoryWarning();
    EXPECT_FALSE(cache->cachedResponseForRequest(request));
}

// A damaged store found at launch is moved aside and a new one started; the
// map screen says so once.
TEST_F(MapViewControllerTest, ADamagedStoreSetAsideIsToldOnceOnTheMapScreen) {
    writeBytes(DeviceProfile::current().documentsDir() / LXCoreDataManager::kStoreFileName,
               "not a database at all" + std::string(2000, '\0'));
    launch();
    settle();
    const std::string text = NSLocalizedString("ERROR_NOTICE_TEXT_STORE_DAMAGED");
    ASSERT_NE(text, "ERROR_NOTICE_TEXT_STORE_DAMAGED");
    EXPECT_EQ(notices(text), 1u);
    EXPECT_FALSE(LXCoreDataManager::sharedManager().damagedStoreAside().empty());
    loop().advance(10);
    EXPECT_EQ(notices(text), 0u);
    UIApplication& app = UIApplication::sharedApplication();
    ASSERT_TRUE(app.simulateResignActive());
    ASSERT_TRUE(app.simulateBecomeActive());
    settle();
    EXPECT_EQ(notices(text), 0u);
}

// A store whose damage shows only once its pages are read, after launch: it
// is moved aside then, the map screen says so once, and the alarm it armed
// and drew goes with it.
TEST_F(MapViewControllerTest, ADamagedStoreFoundAfterLaunchTakesItsAlarmsWithIt) {
    launch();
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    ASSERT_NE(context, nullptr);
    auto fence = context->insertNewObject<LXAlarmFence>();
    fence->setIdentifier("1");
    fence->setSummary("Stop");
    fence->setMessage("Off here");
    fence->setCentreLatitude(51.5);
    fence->setCentreLongitude(-0.12);
    fence->setRadius(100);
    fence->setActive(true);
    auto route = context->insertNewObject<LXRouteTrackerRoute>();
    route->setTimestamp(1);
    route->setSummary("Walk");
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
    relaunch();
    damageTablePage(DeviceProfile::current().documentsDir() / LXCoreDataManager::kStoreFileName,
                    "LXRouteTrackerRoute");

    launch();
    settle();
    const std::string text = NSLocalizedString("ERROR_NOTICE_TEXT_STORE_DAMAGED");
    const auto armed = [] { return LXLocationManager::sharedManager().regionMonitoringData().size(); };
    const auto drawn = [] { return LXMapOverlayManager::sharedManager().alarmOverlays().size(); };
    EXPECT_EQ(armed(), 1u);  // as the store opened
    EXPECT_EQ(drawn(), 1u);
    EXPECT_EQ(notices(text), 0u);
    loop().advance(LXCoreDataManager::kIntegrityCheckDelay);
    settle();
    EXPECT_EQ(notices(text), 1u);
    EXPECT_FALSE(LXCoreDataManager::sharedManager().damagedStoreAside().empty());
    EXPECT_EQ(armed(), 0u);
    EXPECT_EQ(drawn(), 0u);
}

// A full disk while recording in the background: the user hears of it once,
// when the app comes to the front again.
TEST_F(MapViewControllerTest, ARecordingTheStoreRefusesIsToldOnceWhenTheAppIsInFront) {
    launch();
    const std::string text = NSLocalizedString("ERROR_NOTICE_TEXT_ROUTE_NOT_STORED");
    LXRouteTrackerManager& recorder = LXRouteTrackerManager::sharedManager();
    recorder.startTracking();
    // The store's file may not grow: SQLite answers as on a full disk.
    sqlite3* db = LXCoreDataManager::sharedManager().persistentStoreCoordinator()->database();
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    UIApplication& app = UIApplication::sharedApplication();
    const double start = loop().now();
    int step = 0;
    const auto walkUntilRefused = [&] {
        const int64_t before = recorder.unstoredLocationsCount();
        for (int i = 0; i < 200 && recorder.unstoredLocationsCount() == before; ++i, ++step) {
            recorder.newLocationsRecieved(
                {CLLocation({51.5 + 1e-3 * step, -0.1}, 0, 5, 5, 0, 1, start + 10.0 * step)});
            recorder.drainBackgroundProcessing();
            settle();
        }
        ASSERT_GT(recorder.unstoredLocationsCount(), before);
    };

    ASSERT_TRUE(app.simulateEnterBackground());
    walkUntilRefused();
    EXPECT_EQ(notices(text), 0u);
    ASSERT_TRUE(app.simulateEnterForeground());
    settle();
    EXPECT_EQ(notices(text), 1u);
    loop().advance(10);
    EXPECT_EQ(notices(text), 0u);  // gone again

    walkUntilRefused();
    ASSERT_TRUE(app.simulateResignActive());
    ASSERT_TRUE(app.simulateBecomeActive());
    settle();
    EXPECT_EQ(notices(text), 0u);
    recorder.stopTracking();
}

}  // namespace
