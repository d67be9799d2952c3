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
#include "core/ui/UIViewController_additions.h"
#include "map/LXExpandedInfoWindowButton.h"
#include "map/LXInfoWindow.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXMapLocationViewController.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/PresentedSheets.h"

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
        relaunch();
        useDevice(c.device, "com.Tamsworth.Corvane");
        launch();
        pageReady();
        map().animateToLocation(kTrafalgarSquare);
        settle();
        LXMapViewController& s = screen();
        s.mapViewDidLongPressAtCoordinate(map(), kTrafalgarSquare);
        answerStreetView(0, "SUCCESS", "pano");
        finish();
        ASSERT_TRUE(s.droppedMarker()->address());
        const std::string address = *s.droppedMarker()->address();

        LXInfoWindow& bubble = *map().infoWindow();
        UIView& root = *LXAppDelegate::shared()->window();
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

        auto* naming = presented<LXBookmarkNameViewController>();
        ASSERT_NE(naming, nullptr);
        EXPECT_EQ(naming->textField()->text(), address);
        EXPECT_EQ(naming->latLng(), "51.508039,-0.128069");
        UIViewController& container = *navigation().presentedViewController();
        EXPECT_EQ(modalSize(container), (CGSize{320, 86}));
        EXPECT_EQ(container.presentedStyle(), c.style);
        const CGSize shown = container.viewIfLoaded()->superview()->bounds().size;
        EXPECT_EQ(shown, c.sheet.value_or(root.bounds().size));
        // The field is below the translucent bar, where a finger reaches it.
        UIView* field = naming->textField().get();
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

}  // namespace
