// The place-details panel as the map screen makes and shows it: the real
// sharing row and offer panel, the naming screen beside the details, the
// next search result's details as the user steps through them, and the
// screens pushed from the details below their bar.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXPlaceDetailsHotelRow.h"
#include "screens/LXPlaceDetailsShareView.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "tests/map/MapScreenTest.h"
#include "tests/screens/PlaceDetailsTestSupport.h"
#include "tests/support/StrayInk.h"
#include "tools/LXEditAlarmFenceViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

using json = nlohmann::json;

class DetailsPanelTest : public MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        launch();
        pageReady();
        settle();
    }

    LXPlaceDetailsViewController& details() { return *screen().detailViewController(); }

    static std::shared_ptr<LXMarker> place(const std::string& key, const std::string& title,
                                           LXMarkerType type = LXMarkerTypeSearchResult) {
        return placeMarker(key, title, type);
    }
    // The disclosure of the marker's info window: details load and show.
    void open(const std::shared_ptr<LXMarker>& marker) {
        screen().mapViewDidTapExpandForMarker(map(), *marker);
        finishTransitions();
    }
    void finishTransitions() {
        loop().advance(1);
        settle();
        details().layout();
    }
    std::vector<int> rowTags() { return rowTagsOf(details()); }
};

}  // namespace

// The map screen gives the details the real sharing row and offer panel: the
// copy button puts the place's link on the pasteboard, and a hotel still
// asking for its offers shows the panel's spinner.
TEST_F(DetailsPanelTest, TheMapScreenGivesTheRealSharingRowAndOfferPanel) {
    auto hotel = place("K9", "The Hidden Magpie");
    hotel->setIsHotel(true);
    open(hotel);
    EXPECT_EQ(rowTags(), (std::vector<int>{2, 3, 11, 14, 12, 13, 10, 9, 1}));
    auto* share = dynamic_cast<LXPlaceDetailsShareView*>(details().rowWithTag(LXPlaceDetailsShareView::kTag));
    ASSERT_TRUE(share);
    share->clipboardButton().simulateTap();
    settle();
    const std::string link = UIPasteboard::generalPasteboard().string().value_or("");
    EXPECT_NE(link.find("51.5405"), std::string::npos) << link;
    EXPECT_NE(link.find("Hidden%20Magpie"), std::string::npos) << link;
    EXPECT_TRUE(dynamic_cast<LXPlaceDetailsHotelRow*>(details().rowWithTag(LXPlaceDetailsHotelRow::kTag)));
}

// Add Bookmark goes through the naming screen beside the details, with the
// place's address proposed; nothing is stored until the user adds it.
TEST_F(DetailsPanelTest, AddBookmarkPushesTheNamingScreen) {
    auto pin = place("", "pin", LXMarkerTypeDroppedPin);
    pin->setAddress("12 Tallow Bank Row");
    open(pin);
    details().addBookmarkTapped();
    loop().advance(1);
    settle();
    UINavigationController* navigation = details().navigationController();
    ASSERT_TRUE(navigation);
    auto naming =
        std::dynamic_pointer_cast<LXBookmarkNameViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(naming);
    EXPECT_EQ(naming->textField()->text(), "12 Tallow Bank Row");
    EXPECT_EQ(naming->latLng(), stringWithCLLocationCoordinate(pin->position()));
    EXPECT_FALSE(LXBookmarkManager::sharedManager().bookmarks().count("12 Tallow Bank Row"));
}

// Pushed beside the details, the naming screen moves its field below a
// notice too; what holds it (the panel beside the map on a pad, the whole
// screen on a phone) keeps its size and shows all of the field, and the
// panel draws nothing outside itself.
TEST_F(DetailsPanelTest, TheNamingScreenBesideTheDetailsMakesRoomForItsNotice) {
    for (const char* device : {"iphone", "ipad"}) {
        for (bool landscape : {false, true}) {
            SCOPED_TRACE(std::string(device) + (landscape ? " landscape" : " portrait"));
            const bool pad = std::string(device) == "ipad";
            launchOn(device, landscape);
            ASSERT_FALSE(HasFatalFailure());
            pageReady();
            settle();
            UIWindow& root = *LXAppDelegate::shared()->window();
            open(place("", "pin", LXMarkerTypeDroppedPin));
            details().addBookmarkTapped();
            loop().advance(1);
            settle();
            ASSERT_TRUE(details().navigationController());
            UINavigationController& navigation = *details().navigationController();
            auto* naming = dynamic_cast<LXBookmarkNameViewController*>(navigation.topViewController());
            ASSERT_NE(naming, nullptr);
            UIView& holder = *navigation.view();
            const CGRect holderFrame = holder.convertRectToView(holder.bounds(), &root);
            EXPECT_EQ(navigation.navigationBar().barPosition(),
                      pad ? UIBarPosition::Top : UIBarPosition::TopAttached);

            naming->textField()->setText("");
            naming->add();
            loop().advance(0.6);
            settle();
            ASSERT_TRUE(notificationShown(*naming));
            const CGRect field = naming->textField()->frame();
            EXPECT_EQ(field, CGRectMake(5, naming->topLayoutGuide().length + noticeHeight(*naming) + 5,
                                        naming->view()->bounds().size.width - 10, 32));
            EXPECT_EQ(holder.convertRectToView(holder.bounds(), &root), holderFrame);
            EXPECT_TRUE(CGRectContainsRect(holderFrame, naming->view()->convertRectToView(field, &root)));
            if (pad) {
                const StrayInk stray = inkOutside(root, holder, holderFrame);
                EXPECT_EQ(stray.pixels, 0) << stray;
            }

            loop().advance(3);
            settle();
            ASSERT_FALSE(notificationShown(*naming));
            EXPECT_EQ(naming->textField()->frame().origin.y, naming->topLayoutGuide().length + 5);
        }
    }
}

// Stepping to the next search result shows its details in the same panel.
TEST_F(DetailsPanelTest, TheNextResultsDetailsFollowTheStep) {
    auto& overlays = LXMapOverlayManager::sharedManager();
    overlays.addMarkersForSearchResults(json::array({{{"title", "A"}, {"position", "51.500000,-0.100000"}},
                                                     {{"title", "B"}, {"position", "51.510000,-0.100000"}}}));
    open(overlays.searchMarkerAtIndex(0));
    details().loadNextResult();
    finishTransitions();
    EXPECT_EQ(details().marker(), overlays.searchMarkerAtIndex(1));
    EXPECT_EQ(details().numberOfStepsThroughResultsCompleted(), 1);
}

// The alarm editor and the route list turn the details' translucent bar
// opaque (the details, laid out once more as the list comes in, turn it back):
// either way the first row (the alarm's title, "Start Recording") is below
// the bar and takes a finger, on a phone and beside the map on a pad.
TEST_F(DetailsPanelTest, ScreensPushedFromTheDetailsStartBelowTheirOpaqueBar) {
    struct Case {
        const char* name;
        void (LXPlaceDetailsViewController::*action)();
    };
    const Case cases[] = {{"alarm", &LXPlaceDetailsViewController::alarmsTapped},
                          {"recorder", &LXPlaceDetailsViewController::trackingTapped}};
    for (const char* device : {"iphone", "ipad"}) {
        LXResetProcessState();
        useDevice(device);
        launch();
        pageReady();
        settle();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(device) + " " + c.name);
            open(place("", "pin", LXMarkerTypeDroppedPin));
            ASSERT_TRUE(details().navigationController());
            UINavigationController& navigation = *details().navigationController();
            EXPECT_TRUE(navigation.navigationBar().isTranslucent());
            (details().*c.action)();
            loop().advance(1);
            settle();
            UIViewController* top = navigation.topViewController();
            ASSERT_NE(top, &details());
            UITableView* table = nullptr;
            if (auto* editor = dynamic_cast<LXEditAlarmFenceViewController*>(top)) {
                table = editor->tableView();
            } else if (auto* list = dynamic_cast<LXRouteTrackerViewController*>(top)) {
                table = list->tableView();
            }
            ASSERT_TRUE(table);
            auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
            ASSERT_TRUE(cell);
            UIView& root = *LXAppDelegate::shared()->window();
            const CGRect bar =
                navigation.navigationBar().convertRectToView(navigation.navigationBar().bounds(), &root);
            const CGRect row = cell->convertRectToView(cell->bounds(), &root);
            EXPECT_GE(row.origin.y, CGRectGetMaxY(bar));
            UIView* hit = root.hitTest({CGRectGetMidX(row), CGRectGetMidY(row)}, nullptr);
            EXPECT_TRUE(hit && hit->isDescendantOfView(cell.get())) << (hit ? hit->className() : "nothing");
            navigation.popToRootViewControllerAnimated(false);
            finishTransitions();
            EXPECT_TRUE(navigation.navigationBar().isTranslucent());
        }
    }
}
