// Bookmarks on the map screen: the list's choice becomes the grey bookmark
// marker, a bookmark gone meanwhile is ignored, and the bubble's Add
// Bookmark opens the naming screen for its place.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXMarker.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "map/LXExpandedInfoWindowButton.h"
#include "map/LXInfoWindow.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXMapLocationViewController.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/PresentedSheets.h"
#include "tests/support/StrayInk.h"

namespace {

constexpr CLLocationCoordinate2D kTrafalgarSquare{51.508039, -0.128069};

class MapBookmarksTest : public MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        launch();
        pageReady();
        map().animateToLocation(kTrafalgarSquare);
        settle();
    }

    LXBookmarkManager& bookmarks() { return LXBookmarkManager::sharedManager(); }
    UINavigationController& navigation() { return *LXAppDelegate::shared()->navigationController(); }
    template <class T>
    T* presented() {
        return presentedSheetTop<T>(navigation());
    }
    void finish() {
        loop().advance(1);
        settle();
    }
    LXMapLocationViewController& openList() {
        screen().bookmarksTapped();
        finish();
        auto* list = presented<LXMapLocationViewController>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    std::vector<std::string> streetViewChecks() { return streetViewScripts(); }
    // Launches `device` in the sibling edition, on its side when `landscape`.
    void launchSibling(const std::string& device, bool landscape) {
        launchOn(device, landscape, "com.Tamsworth.Corvane");
        ASSERT_FALSE(HasFatalFailure());
        pageReady();
        map().animateToLocation(kTrafalgarSquare);
        settle();
    }
    UIWindow& window() { return *LXAppDelegate::shared()->window(); }
    // Drops a pin at Trafalgar Square and taps Add Bookmark in its bubble's
    // menu, where a finger would (sibling edition).
    void addBookmarkFromTheBubble() {
        screen().mapViewDidLongPressAtCoordinate(map(), kTrafalgarSquare);
        answerStreetView(0, "SUCCESS", "pano");
        finish();
        ASSERT_TRUE(screen().droppedMarker() && screen().droppedMarker()->address());
        LXInfoWindow& bubble = *map().infoWindow();
        UIView& root = window();
        auto tapOn = [&](const UIView& view) {
            const CGRect frame = view.frame();
            UIGestureEnvironment::tap(root,
                                      view.superview()->convertPointToView(
                                          CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)), &root));
            settle();
        };
        tapOn(bubble.textView());
        ASSERT_TRUE(bubble.isExpanded());
        bool tapped = false;
        for (const auto& view : bubble.subviews()) {
            auto* row = dynamic_cast<LXExpandedInfoWindowButton*>(view.get());
            if (row && row->titleForState(UIControlStateNormal) == "Add Bookmark") {
                tapOn(*row);
                tapped = true;
                break;
            }
        }
        ASSERT_TRUE(tapped);
        finish();
    }
};

TEST_F(MapBookmarksTest, AChosenBookmarkBecomesTheGreyMarkerWithAStreetLevelCheck) {
    bookmarks().addBookmarkWithTitle("Home", "51.510000,-0.130000");
    bookmarks().addBookmarkWithTitle("Work", "51.512000,-0.100000");
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    LXMapLocationViewController& list = openList();
    ASSERT_NE(screen().bookmarksPopoverController(), nullptr);
    const size_t checksBefore = streetViewChecks().size();

    list.resultTableView()->simulateTapRow({0, 0});
    finish();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    std::shared_ptr<LXMarker> home = screen().bookmarkMarker();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->markerType(), LXMarkerTypeBookmark);
    EXPECT_EQ(home->title(), "Home");
    EXPECT_NEAR(home->position().latitude, 51.51, 1e-5);
    EXPECT_NEAR(home->position().longitude, -0.13, 1e-5);
    ASSERT_TRUE(home->icon());
    EXPECT_EQ(home->icon()->name(), "grey_marker");
    EXPECT_EQ(map().selectedMarker(), home);
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 0);
    ASSERT_EQ(streetViewChecks().size(), checksBefore + 1);
    answerStreetView(checksBefore, "SUCCESS", "pano");
    settle();
    EXPECT_EQ(home->streetViewStatus(), LXStreetViewStatusAvailable);

    // Another bookmark replaces it.
    screen().showBookmarkWithTitle("Work");
    finish();
    EXPECT_NE(screen().bookmarkMarker(), home);
    EXPECT_EQ(home->map(), nullptr);
    EXPECT_EQ(map().selectedMarker(), screen().bookmarkMarker());
}

TEST_F(MapBookmarksTest, ABookmarkThatNoLongerExistsIsIgnored) {
    bookmarks().addBookmarkWithTitle("Home", "51.510000,-0.130000");
    screen().showBookmarkWithTitle("Home");
    finish();
    std::shared_ptr<LXMarker> home = screen().bookmarkMarker();
    ASSERT_TRUE(home);
    const size_t checks = streetViewChecks().size();

    // Removed elsewhere while its row still showed.
    bookmarks().removeBookmarkWithTitle("Home");
    screen().showBookmarkWithTitle("Home");
    screen().showBookmarkWithTitle("Gone");
    finish();
    EXPECT_EQ(screen().bookmarkMarker(), home);
    EXPECT_EQ(streetViewChecks().size(), checks);
}

// On a phone the naming screen covers the screen; on a pad it is a 320 x 86 sheet over the map.
TEST_F(MapBookmarksTest, AddBookmarkInTheBubbleOpensTheNamingScreenForThePlace) {
    struct Case {
        const char* device;
        UIModalPresentationStyle style;
        std::optional<CGSize> sheet;
    };
    for (const Case& c : {Case{"iphone", UIModalPresentationStyle::FullScreen, std::nullopt},
                          Case{"ipad", UIModalPresentationStyle::FormSheet, CGSize{320, 86}}}) {
        SCOPED_TRACE(c.device);
        launchSibling(c.device, false);
        addBookmarkFromTheBubble();
        ASSERT_FALSE(HasFatalFailure());
        const std::string address = *screen().droppedMarker()->address();
        UIView& root = window();

        auto* naming = presented<LXBookmarkNameViewController>();
        ASSERT_NE(naming, nullptr);
        EXPECT_EQ(naming->textField()->text(), address);
        EXPECT_EQ(naming->latLng(), "51.508039,-0.128069");
        UIViewController& container = *navigation().presentedViewController();
        UIView* field = naming->textField().get();
        // The sheet is as wide as the info window made it and fits the field (86 high under a pad's bar).
        EXPECT_EQ(modalSize(*naming), (CGSize{320, CGRectGetMaxY(field->frame()) + 5}));
        EXPECT_EQ(container.presentedStyle(), c.style);
        const CGSize shown = container.viewIfLoaded()->superview()->bounds().size;
        EXPECT_EQ(shown, c.sheet.value_or(root.bounds().size));
        // The field is below the translucent bar, where a finger reaches it.
        const CGRect fieldFrame = field->convertRectToView(field->bounds(), &root);
        UIView* hit = root.hitTest({CGRectGetMidX(fieldFrame), CGRectGetMidY(fieldFrame)}, nullptr);
        EXPECT_TRUE(hit && (hit == field || hit->isDescendantOfView(field)));
        naming->textField()->setText("Trafalgar");
        naming->add();
        finish();
        EXPECT_EQ(bookmarks().bookmarks().at("Trafalgar"), "51.508039,-0.128069");
        EXPECT_EQ(navigation().presentedViewController(), nullptr);
        bookmarks().removeBookmarkWithTitle("Trafalgar");
    }
}

// An empty name brings a notice under the bar: the field moves below it and
// the sheet grows to hold the field, then both go back when the notice has
// gone. Nothing of the sheet is drawn outside it, neither the field below
// it nor its bar's background above it (that reaches up behind the status
// bar only when the bar is at the top of the screen, as on a phone).
TEST_F(MapBookmarksTest, TheNamingSheetMakesRoomForItsNoticeAndDrawsOnlyWithinItself) {
    for (const char* device : {"iphone", "ipad"}) {
        for (bool landscape : {false, true}) {
            SCOPED_TRACE(std::string(device) + (landscape ? " landscape" : " portrait"));
            const bool pad = std::string(device) == "ipad";
            launchSibling(device, landscape);
            ASSERT_FALSE(HasFatalFailure());
            addBookmarkFromTheBubble();
            ASSERT_FALSE(HasFatalFailure());
            auto* naming = presented<LXBookmarkNameViewController>();
            ASSERT_NE(naming, nullptr);
            UINavigationController& container = *naming->navigationController();
            UIView& sheet = *container.view()->superview();
            UIView& root = window();

            auto expectLaidOut = [&](const char* when, double notice) {
                SCOPED_TRACE(when);
                const double width = naming->view()->bounds().size.width;
                const CGRect field = naming->textField()->frame();
                EXPECT_EQ(field, CGRectMake(5, naming->topLayoutGuide().length + notice + 5, width - 10, 32));
                const CGRect inSheet = naming->view()->convertRectToView(field, &sheet);
                if (pad) {
                    EXPECT_EQ(sheet.bounds().size, CGSizeMake(320, CGRectGetMaxY(inSheet) + 5));
                    EXPECT_EQ(container.navigationBar().barPosition(), UIBarPosition::Top);
                } else {
                    EXPECT_EQ(sheet.frame(), root.bounds());
                    EXPECT_EQ(container.navigationBar().barPosition(), UIBarPosition::TopAttached);
                }
                const CGRect sheetFrame = sheet.frame();
                EXPECT_TRUE(CGRectContainsRect(sheetFrame, naming->view()->convertRectToView(field, &root)));
                const StrayInk stray = inkOutside(root, sheet, sheetFrame);
                EXPECT_EQ(stray.pixels, 0) << stray;
            };
            expectLaidOut("before the notice", 0);
            if (pad) {
                EXPECT_EQ(sheet.bounds().size, CGSizeMake(320, 86));
            }

            naming->textField()->setText("");
            naming->add();
            loop().advance(0.6);
            settle();
            ASSERT_TRUE(notificationShown(*naming));
            expectLaidOut("while the notice shows", noticeHeight(*naming));
            if (pad) {
                EXPECT_EQ(sheet.bounds().size, CGSizeMake(320, 130));
            }

            loop().advance(3);
            settle();
            ASSERT_FALSE(notificationShown(*naming));
            expectLaidOut("after the notice", 0);
            naming->dismiss();
            finish();
            EXPECT_EQ(navigation().presentedViewController(), nullptr);
        }
    }
}

}  // namespace
