#include <string>

#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/mapview/PanoramaService.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXStreetViewViewController.h"
#include "tests/screens/ScreensTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// Inside the stand-in coverage (Tallow Bank): the nearest panorama is pano-tallow-bank-9-12.
constexpr CLLocationCoordinate2D kCovered{51.5130, -0.1300};
// At the coverage's southern edge, and 150 m south of it.
constexpr CLLocationCoordinate2D kSouthEdge{51.5090, -0.1300};
constexpr CLLocationCoordinate2D kSouthOfCoverage{51.5076, -0.1300};
// Far from any covered area.
constexpr CLLocationCoordinate2D kUncovered{51.4500, -0.3000};

class StreetViewViewControllerTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        PanoramaService::reset();
    }
    void TearDown() override {
        PanoramaService::reset();
        ScreensTest::TearDown();
    }

    // A new process on the current device, with the page loaded.
    void launch() {
        endProcess();
        restartApp();
        pageReady();
    }
    // Opens the screen as place details does, and lets it come in and find its panorama.
    LXStreetViewViewController& open(CLLocationCoordinate2D where, double range = 100) {
        m_streetView = std::make_shared<LXStreetViewViewController>(
            where, range, std::weak_ptr<LXStreetViewViewControllerDelegate>(sharedOwner()));
        LXStreetViewViewController::presentStreetView(owner(), m_streetView);
        loop().advance(1);
        settle();
        return *m_streetView;
    }
    LXStreetViewViewController* shown() {
        auto* container = dynamic_cast<UINavigationController*>(navigation().presentedViewController());
        return container ? dynamic_cast<LXStreetViewViewController*>(container->topViewController())
                         : nullptr;
    }
    void tap(UIView& view) {
        CGRect b = view.bounds();
        UIGestureEnvironment::tap(window(),
                                  view.convertPointToView({b.size.width / 2, b.size.height / 2}, &window()));
        loop().advance(1);
        settle();
    }
    std::string bannerOn(UIViewController& controller) {
        auto notice = currentNotice(controller);
        return notice ? notice->title() : "";
    }

    std::shared_ptr<LXStreetViewViewController> m_streetView;
};

TEST_F(StreetViewViewControllerTest, LayoutForEachSizeClassAndMiniMapChoiceMatchesItsGolden) {
    struct Case {
        const char* device;
        bool landscape;
        bool miniMapHidden;
        bool banner;
        bool fullScreen;
        const char* golden;
    };
    const Case cases[] = {
        {"iphone", false, false, false, false, "streetview-iphone-portrait.txt"},
        {"iphone", false, true, false, false, "streetview-iphone-portrait-hidden.txt"},
        {"iphone", true, false, false, false, "streetview-iphone-landscape.txt"},
        {"iphone", true, true, false, false, "streetview-iphone-landscape-hidden.txt"},
        {"ipad", false, false, false, false, "streetview-ipad.txt"},
        {"ipad", false, true, false, false, "streetview-ipad-hidden.txt"},
        // A banner pushes the mini-map button down, and the panorama's buttons
        // too unless the strip of mini map already lies between them and the bars.
        {"iphone", false, false, true, false, "streetview-iphone-portrait-banner.txt"},
        {"iphone", false, true, true, false, "streetview-iphone-portrait-hidden-banner.txt"},
        {"ipad", false, false, true, false, "streetview-ipad-banner.txt"},
        {"iphone", false, true, false, true, "streetview-iphone-full-screen.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        endProcess();
        useDevice(c.device);
        NSUserDefaults::standardUserDefaults().setBool(c.miniMapHidden,
                                                       LXStreetViewViewController::kMiniMapHiddenKey);
        launch();
        if (c.landscape) {
            ASSERT_TRUE(window().rotate(UIInterfaceOrientation::LandscapeLeft, false));
        }
        LXStreetViewViewController& streetView = open(kCovered);
        if (c.fullScreen) {
            tap(*streetView.fullScreenButton());
        }
        if (c.banner) {
            presentErrorWithTitle(streetView, "Banner");
            loop().advance(0.5);
            settle();
        }
        std::string dump = dumpViewTree(*streetView.view(), {.skipHidden = true, .maxDepth = 1});
        const UIEdgeInsets padding = streetView.miniMap()->padding();
        dump += "mini map padding " + formatDumpNumber(padding.top) + " " + formatDumpNumber(padding.left) +
                " " + formatDumpNumber(padding.bottom) + " " + formatDumpNumber(padding.right) + "\n";
        for (UIButton* button : {streetView.fullScreenButton().get(), streetView.zoomInButton().get(),
                                 streetView.zoomOutButton().get()}) {
            CGRect f = button->frame();
            dump += "panorama button " + std::to_string(button->tag()) + " at " +
                    formatDumpNumber(f.origin.x) + "," + formatDumpNumber(f.origin.y) + "\n";
        }
        expectMatchesGolden(dump, testData() / c.golden);
    }
}

TEST_F(StreetViewViewControllerTest, TheMiniMapChoiceIsKeptAcrossARelaunchAndAFreshInstallShowsIt) {
    launch();
    LXStreetViewViewController& first = open(kCovered);
    EXPECT_FALSE(first.isMiniMapHidden());
    tap(*first.shrinkMiniMapButton());
    EXPECT_TRUE(first.isMiniMapHidden());
    EXPECT_EQ(first.shrinkMiniMapButton()->currentImage(), UIImage::imageNamed("show_mini_map"));
    EXPECT_EQ(UIView::animationLog().back().duration, LXStreetViewViewController::kMiniMapAnimationDuration);

    launch();
    EXPECT_TRUE(open(kCovered).isMiniMapHidden());

    endProcess();
    NSUserDefaults::standardUserDefaults().removeObjectForKey(LXStreetViewViewController::kMiniMapHiddenKey);
    launch();
    EXPECT_FALSE(open(kCovered).isMiniMapHidden());
}

TEST_F(StreetViewViewControllerTest, TheOpeningRangeIsAtLeast100MetresAndEachZoomTapScalesBy1Point5) {
    for (auto [range, radius] : {std::pair{0.0, 100}, {250.0, 250}, {-5.0, 100}, {1e12, INT32_MAX}}) {
        EXPECT_EQ(LXStreetViewViewController(kCovered, range, {}).initialSearchRadius(), radius) << range;
    }
    launch();
    LXStreetViewViewController& streetView = open(kCovered);
    PanoramaView& panorama = *streetView.panoramaView();
    ASSERT_TRUE(panorama.panorama());
    tap(*streetView.zoomInButton());
    tap(*streetView.zoomInButton());
    EXPECT_FLOAT_EQ(panorama.camera().zoom, 2.25f);
    tap(*streetView.zoomOutButton());
    EXPECT_FLOAT_EQ(panorama.camera().zoom, 1.5f);
    for (int i = 0; i < 5; ++i) {
        tap(*streetView.zoomInButton());
    }
    EXPECT_FLOAT_EQ(panorama.camera().zoom, PanoramaCamera::kMaxZoom)
        << "the platform's range bounds the zoom";
}

TEST_F(StreetViewViewControllerTest, WithoutAPanoramaToShowTheScreenClosesAndTellsItsOpener) {
    struct Case {
        const char* what;
        std::optional<std::string> panoID;  // else near `where`
        CLLocationCoordinate2D where;
        bool serviceDown;
    };
    const Case cases[] = {
        {"nothing near the place", std::nullopt, kUncovered, false},
        {"the service fails near the place", std::nullopt, kCovered, true},
        {"an identifier with no panorama", std::string("pano-nowhere-1-1"), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanoramaService::shared().setFailure(c.serviceDown ? std::optional<std::string>("offline")
                                                           : std::nullopt);
        launch();
        auto delegate = std::weak_ptr<LXStreetViewViewControllerDelegate>(sharedOwner());
        auto streetView = c.panoID ? std::make_shared<LXStreetViewViewController>(*c.panoID, delegate)
                                   : std::make_shared<LXStreetViewViewController>(c.where, 100, delegate);
        LXStreetViewViewController::presentStreetView(owner(), streetView);
        loop().advance(2);
        settle();
        EXPECT_EQ(shown(), nullptr);
        EXPECT_EQ(owner().calls,
                  std::vector<std::string>{"streetViewFailed " +
                                           NSLocalizedString("ERROR_NOTICE_TEXT_STREET_VIEW_UNAVAILABLE")});
    }
    PanoramaService::shared().setFailure(std::nullopt);
}

TEST_F(StreetViewViewControllerTest, ALaterMoveThatFindsNothingSaysSoAndGoesBackToTheLastPanorama) {
    launch();
    LXStreetViewViewController& streetView = open(kSouthEdge);
    ASSERT_TRUE(streetView.panoramaView()->panorama());
    const std::string before = streetView.panoramaView()->panorama()->panoramaID;
    MapView& miniMap = *streetView.miniMap();
    miniMap.simulateLongPressAtPoint(miniMap.projection().pointForCoordinate(kSouthOfCoverage));
    loop().advance(1);
    settle();
    ASSERT_EQ(shown(), &streetView);
    EXPECT_EQ(bannerOn(streetView), NSLocalizedString("ERROR_NOTICE_TEXT_STREET_VIEW_UNAVAILABLE"));
    EXPECT_EQ(streetView.panoramaView()->panorama()->panoramaID, before);
    EXPECT_TRUE(owner().calls.empty());
}

TEST_F(StreetViewViewControllerTest, TheMarkerShowsWhereThePanoramaStandsAndLooksAndMovesIt) {
    launch();
    LXStreetViewViewController& streetView = open(kCovered);
    PanoramaView& panorama = *streetView.panoramaView();
    ASSERT_TRUE(panorama.panorama());
    const std::shared_ptr<LXMarker>& marker = streetView.panoramaMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->markerType(), LXMarkerTypePanorama);
    EXPECT_TRUE(marker->isFlat() && marker->isDraggable());
    EXPECT_EQ(marker->groundAnchor(), (CGPoint{0.5, 0.5}));
    EXPECT_EQ(marker->map(), streetView.miniMap().get());
    EXPECT_EQ(marker->position(), panorama.panorama()->coordinate);
    const MapCameraPosition& miniCamera = streetView.miniMap()->camera();
    EXPECT_NEAR(miniCamera.target.latitude, panorama.panorama()->coordinate.latitude, 1e-9);
    EXPECT_NEAR(miniCamera.target.longitude, panorama.panorama()->coordinate.longitude, 1e-9);
    EXPECT_EQ(miniCamera.zoom, 16);
    EXPECT_EQ(miniCamera.bearing, 0);
    EXPECT_EQ(miniCamera.viewingAngle, 0);

    ASSERT_TRUE(panorama.simulatePan(-80, 0));
    EXPECT_DOUBLE_EQ(marker->rotation(), panorama.camera().heading);
    EXPECT_NEAR(marker->rotation(), 80 * 90 / panorama.bounds().size.width, 1e-9);

    // Dragging the marker 100 m east moves the panorama there, and the mini map follows.
    CLLocationCoordinate2D east{panorama.panorama()->coordinate.latitude,
                                panorama.panorama()->coordinate.longitude + 0.0014};
    MapView& miniMap = *streetView.miniMap();
    ASSERT_TRUE(miniMap.simulateDragMarker(*marker, miniMap.projection().pointForCoordinate(east)));
    loop().advance(1);
    settle();
    EXPECT_EQ(panorama.panorama()->panoramaID, "pano-tallow-bank-9-14");
    EXPECT_EQ(streetView.originPosition(), panorama.panorama()->coordinate);
    EXPECT_EQ(marker->position(), panorama.panorama()->coordinate);
    EXPECT_NEAR(miniMap.camera().target.longitude, panorama.panorama()->coordinate.longitude, 1e-9);
}

TEST_F(StreetViewViewControllerTest, FullScreenHidesTheBarsAndTheStatusBarUntilTappedAgain) {
    launch();
    LXStreetViewViewController& streetView = open(kCovered);
    tap(*streetView.fullScreenButton());
    EXPECT_TRUE(streetView.isFullScreen());
    EXPECT_TRUE(streetView.prefersStatusBarHidden());
    EXPECT_EQ(window().statusBarHeight(), 0);
    EXPECT_EQ(streetView.fullScreenButton()->currentImage(), UIImage::imageNamed("end_full_screen"));
    EXPECT_EQ(streetView.shrinkMiniMapButton()->frame().origin.y, LXStreetViewViewController::kMargin);
    tap(*streetView.fullScreenButton());
    EXPECT_FALSE(streetView.isFullScreen());
    EXPECT_GT(window().statusBarHeight(), 0);
    EXPECT_EQ(streetView.fullScreenButton()->currentImage(), UIImage::imageNamed("go_full_screen"));
    EXPECT_EQ(streetView.preferredStatusBarStyle(), UIStatusBarStyle::LightContent);
}

}  // namespace
