#include <memory>
#include <string>
#include <vector>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXMarker.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "map/LXExpandedInfoWindowButton.h"
#include "map/LXInfoWindow.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXMapLocationViewController.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr CLLocationCoordinate2D kTrafalgarSquare{51.508039, -0.128069};

class BookmarkScreensTest : public MapScreenTest {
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
        auto* container = dynamic_cast<UINavigationController*>(navigation().presentedViewController());
        return container ? dynamic_cast<T*>(container->topViewController()) : nullptr;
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
    static std::vector<std::string> rowTitles(LXMapLocationViewController& list) {
        std::vector<std::string> titles;
        UITableView& table = *list.resultTableView();
        for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
            auto cell = table.cellForRowAtIndexPath({0, row});
            titles.push_back(cell ? cell->textLabel()->text() : "(not shown)");
        }
        return titles;
    }
    std::string bannerText(UIViewController& controller) {
        auto notice = currentNotice(controller);
        return notice ? notice->title() : "";
    }
    std::vector<std::string> streetViewChecks() { return streetViewScripts(); }
};

// The naming screen in a modal navigation controller of its own, presented by the map screen.
std::shared_ptr<LXBookmarkNameViewController> presentNaming(LXMapViewController& map, const std::string& name,
                                                            const std::string& latLng) {
    auto naming = std::make_shared<LXBookmarkNameViewController>(name, latLng, &map);
    auto container = std::make_shared<LXModalNavigationController>(naming);
    setSizeForModalPresentation(*container, {320, 86});
    presentViewController(map, container, false, true, nullptr);
    return naming;
}

}  // namespace

TEST_F(BookmarkScreensTest, TheListIgnoresCaseInItsOrderAndSizesItsPopoverByRows) {
    LXMapLocationViewController empty(0, &screen());
    EXPECT_EQ(empty.preferredContentSize(), (CGSize{320, 176}));
    EXPECT_EQ(empty.title(), "Bookmarks");

    for (const char* title : {"beta", "Alpha", "gamma", "Home", "home"}) {
        bookmarks().addBookmarkWithTitle(title, "51.500000,-0.120000");
    }
    // Case-equal titles keep one order: the exact text breaks the tie.
    EXPECT_EQ(LXMapLocationViewController::orderedBookmarkKeys(),
              (std::vector<std::string>{"Alpha", "beta", "gamma", "Home", "home"}));
    EXPECT_EQ(empty.preferredContentSize(), (CGSize{320, 5 * 44 + 44}));

    LXMapLocationViewController& list = openList();
    EXPECT_EQ(rowTitles(list), (std::vector<std::string>{"Alpha", "beta", "gamma", "Home", "home"}));
    expectMatchesGolden(dumpViewTree(*list.view(), {.skipHidden = true}), testData() / "bookmark-list.txt");
}

TEST_F(BookmarkScreensTest, ASwipeDeletesTheChosenRowEvenAmongCaseEqualTitles) {
    for (const char* title : {"home", "Home", "Work"}) {
        bookmarks().addBookmarkWithTitle(title, "51.500000,-0.120000");
    }
    LXMapLocationViewController& list = openList();
    ASSERT_EQ(rowTitles(list), (std::vector<std::string>{"Home", "home", "Work"}));
    UITableView& table = *list.resultTableView();
    ASSERT_TRUE(table.simulateSwipeToDelete({0, 1}));
    ASSERT_TRUE(table.simulateCommitDelete({0, 1}));
    settle();
    EXPECT_EQ(rowTitles(list), (std::vector<std::string>{"Home", "Work"}));
    // The file holds the change at once.
    auto stored = LXBookmarkManager::parseBookmarks(readBytes(bookmarks().bookmarksPath()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count("home"), 0u);
    EXPECT_EQ(stored->count("Home"), 1u);
}

TEST_F(BookmarkScreensTest, NamingRefusesOnlyATitleThatWouldBeStoredEmpty) {
    struct Case {
        const char* typed;
        bool stored;
    };
    const Case cases[] = {{"", false}, {"\x01\x02", false}, {"   ", true}, {"Ada's flat", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto naming = presentNaming(screen(), "", "51.508039,-0.128069");
        finish();
        naming->textField()->setText(c.typed);
        naming->add();
        finish();
        if (c.stored) {
            ASSERT_EQ(bookmarks().bookmarks().count(c.typed), 1u);
            EXPECT_EQ(bookmarks().bookmarks().at(c.typed), "51.508039,-0.128069");
            EXPECT_EQ(AnalyticsClient::sharedClient().events().back().name, "Bookmark Created");
            EXPECT_EQ(navigation().presentedViewController(), nullptr);
        } else {
            EXPECT_EQ(bannerText(*naming), "Please give the bookmark a name.");
            EXPECT_TRUE(bookmarks().bookmarks().empty());
            EXPECT_EQ(presented<LXBookmarkNameViewController>(), naming.get());
            navigation().dismissViewControllerAnimated(false);
            finish();
        }
    }
}

TEST_F(BookmarkScreensTest, NamingClosesItsPresentationOrGoesBack) {
    auto naming = presentNaming(screen(), "Strand", "51.5,-0.12");
    finish();
    auto* left = dynamic_cast<LXBarButtonItem*>(naming->navigationItem().leftBarButtonItem().get());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->customButton()->currentTitle(), "×");
    EXPECT_EQ(naming->textField()->text(), "Strand");
    EXPECT_TRUE(naming->textField()->isFirstResponder());
    EXPECT_EQ(naming->textField()->frame().origin.y, naming->topLayoutGuide().length + 5);
    // The sheet keeps the width its container was given and fits the field's height.
    EXPECT_EQ(naming->preferredContentSize(), (CGSize{320, CGRectGetMaxY(naming->textField()->frame()) + 5}));
    naming->dismiss();
    finish();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    // Pushed onto another screen's stack it goes back instead.
    auto root = std::make_shared<UIViewController>();
    auto container = std::make_shared<LXModalNavigationController>(root);
    presentViewController(screen(), container, false, true, nullptr);
    finish();
    auto pushed = std::make_shared<LXBookmarkNameViewController>("", "51.5,-0.12", &screen());
    container->pushViewController(pushed, false);
    finish();
    auto* back = dynamic_cast<LXBarButtonItem*>(pushed->navigationItem().leftBarButtonItem().get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->customButton()->currentTitle(), "←");
    pushed->dismiss();
    finish();
    EXPECT_EQ(container->topViewController(), root.get());
    EXPECT_EQ(navigation().presentedViewController(), container.get());
}

TEST_F(BookmarkScreensTest, AChosenBookmarkBecomesTheGreyMarkerWithAStreetLevelCheck) {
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

TEST_F(BookmarkScreensTest, ABookmarkThatNoLongerExistsIsIgnored) {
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
TEST_F(BookmarkScreensTest, AddBookmarkInTheBubbleOpensTheNamingScreenForThePlace) {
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
