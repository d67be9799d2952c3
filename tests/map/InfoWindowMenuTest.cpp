#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/LXShakeWindow.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "map/LXExpandedInfoWindowButton.h"
#include "map/LXInfoWindow.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "tests/map/MapScreenTest.h"

namespace {

constexpr CLLocationCoordinate2D kTrafalgarSquare{51.508039, -0.128069};

// The sibling edition's bubble menu on the launched map screen.
class InfoWindowMenuTest : public MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        changeDevice([](DeviceProfile& device) { device.bundleIdentifier = "com.Tamsworth.Corvane"; });
        launch();
        pageReady();
        map().animateToLocation(kTrafalgarSquare);
        loop().advance(1);
    }
    LXInfoWindow& bubble() { return *map().infoWindow(); }
    // A tap at the middle of `view` (inside the bubble) through the app's window.
    void tapOn(const UIView& view) {
        UIView& root = *LXAppDelegate::shared()->window();
        const CGRect frame = view.frame();
        UIGestureEnvironment::tap(root, view.superview()->convertPointToView(
                                            CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)), &root));
        settle();
    }
    void tapRow(const std::string& title) {
        for (const auto& view : bubble().subviews()) {
            auto* row = dynamic_cast<LXExpandedInfoWindowButton*>(view.get());
            if (row && row->titleForState(UIControlStateNormal) == title) {
                tapOn(*row);
                return;
            }
        }
        ADD_FAILURE() << "no row " << title;
    }
};

}  // namespace

TEST_F(InfoWindowMenuTest, TheBodyOpensTheMenuWhoseRowsRemoveThePinAndClearTheSearch) {
    LXMapViewController& s = screen();
    s.mapViewDidLongPressAtCoordinate(map(), kTrafalgarSquare);
    // The pin's address and street-level status change its bubble (and close a menu): let them come first.
    answerStreetView(0, "SUCCESS", "pano");
    loop().advance(1);
    settle();
    ASSERT_TRUE(s.droppedMarker()->address());
    ASSERT_EQ(bubble().marker(), s.droppedMarker());
    ASSERT_FALSE(bubble().isHidden());
    tapOn(bubble().textView());
    ASSERT_TRUE(bubble().isExpanded());
    tapRow("Remove Pin");
    EXPECT_FALSE(s.droppedMarker());
    EXPECT_TRUE(bubble().isHidden());

    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    overlays.addMarkersForSearchResults(nlohmann::json::array({
        {{"title", "A"}, {"description", "a"}, {"position", "51.508039,-0.128069"}},
        {{"title", "B"}, {"description", "b"}, {"position", "51.509000,-0.128069"}},
    }));
    loop().advance(1);
    ASSERT_TRUE(s.searchAutocompleteViewController());
    s.searchAutocompleteViewController()->setSearchAutocomplete(nlohmann::json::array({{{"title", "A"}}}));
    s.mapViewDidTapMarker(map(), *overlays.searchMarkerAtIndex(0));
    settle();
    ASSERT_EQ(bubble().marker(), overlays.searchMarkerAtIndex(0));
    bubble().disclosureTapped();
    settle();
    tapRow("Clear Search");
    EXPECT_TRUE(overlays.searchMarkers().empty());
    EXPECT_TRUE(s.searchAutocompleteViewController()->searchAutocomplete().empty());
    EXPECT_TRUE(bubble().isHidden());
}
