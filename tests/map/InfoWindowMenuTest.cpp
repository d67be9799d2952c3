#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/LXShakeWindow.h"
#include "core/companion/Ratewick.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "map/LXExpandedInfoWindowButton.h"
#include "map/LXInfoWindow.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/messageui/MFMessageComposeViewController.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIPasteboard.h"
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

TEST_F(InfoWindowMenuTest, TheShareRowsOpenRealSheetsAndCollapseTheBubbleWhenTheyFinish) {
    LXMapViewController& s = screen();
    AnalyticsClient::sharedClient().startSession("key");
    s.mapViewDidLongPressAtCoordinate(map(), kTrafalgarSquare);
    answerStreetView(0, "SUCCESS", "pano");
    loop().advance(1);
    settle();
    ASSERT_EQ(bubble().marker(), s.droppedMarker());
    UINavigationController& root = *LXAppDelegate::shared()->navigationController();
    auto openShareMenu = [&] {
        bubble().disclosureTapped();
        settle();
        tapRow("Share");
        ASSERT_TRUE(bubble().isExpanded());
    };
    auto sharedEvents = [] {
        std::vector<std::string> shared;
        for (const std::string& name : AnalyticsClient::sharedClient().eventNames()) {
            if (name.rfind("Shared - ", 0) == 0) {
                shared.push_back(name);
            }
        }
        return shared;
    };

    // Without messaging the alert shows and the menu stays.
    MFMessageComposeViewController::setCanSendText(false);
    openShareMenu();
    tapRow("Message");
    ASSERT_TRUE(AlertCenter::frontmost());
    EXPECT_EQ(AlertCenter::frontmost()->message, "This device can't send text messages.");
    AlertCenter::press("OK");
    EXPECT_TRUE(bubble().isExpanded());
    EXPECT_FALSE(root.presentedViewController());

    // A Facebook post: the sheet carries the link and the name; done collapses the bubble.
    tapRow("Facebook");
    auto* sheet = dynamic_cast<SLComposeViewController*>(root.presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->post().initialText, bubble().stringForShare());
    EXPECT_EQ(sheet->post().urls, std::vector<std::string>{bubble().urlForShare()});
    sheet->finish(SLComposeViewControllerResult::Done);
    loop().advance(1);
    settle();
    EXPECT_FALSE(root.presentedViewController());
    EXPECT_FALSE(bubble().isExpanded());

    // A mail, cancelled: the composer goes, the bubble collapses.
    openShareMenu();
    tapRow("Email");
    auto* mail = dynamic_cast<MFMailComposeViewController*>(root.presentedViewController());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->message().body, bubble().stringForShareExt());
    mail->finish(MFMailComposeResult::Cancelled);
    loop().advance(1);
    settle();
    EXPECT_FALSE(root.presentedViewController());
    EXPECT_FALSE(bubble().isExpanded());

    openShareMenu();
    tapRow("Copy Link");
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), bubble().urlForShare());
    EXPECT_FALSE(bubble().isExpanded());
    EXPECT_EQ(sharedEvents(),
              (std::vector<std::string>{"Shared - Facebook", "Shared - Mail", "Shared - Copy"}));
}
