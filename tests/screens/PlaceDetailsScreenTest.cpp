// The place-details screen: which rows a marker gets, where they go, and how
// the loading of a place's details ends whatever the page answers.

#include <functional>

#include <gtest/gtest.h>

#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/web/LXHotelAPI.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "host/standins/StandInServer.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewPainter.h"
#include "screens/LXAlarmsTrackingView.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPlaceDetailsBookmarkRemoveView.h"
#include "screens/LXPlaceDetailsHotelBookingView.h"
#include "screens/LXPlaceDetailsHotelRow.h"
#include "screens/LXPlaceDetailsLeftRightView.h"
#include "screens/LXPlaceDetailsShareView.h"
#include "screens/LXPlaceDetailsSingleHotelAffiliateView.h"
#include "screens/LXPlaceDetailsStreetViewPhotosView.h"
#include "tests/screens/PlaceDetailsTestSupport.h"
#include "tools/LXEditAlarmFenceViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

using json = nlohmann::json;

// Default place key: fullDetails uses it as the reply's place_id, so a marker opened with kKey is
// answered for itself, and the cache and analytics checks compare against it.
const std::string kKey = "WFP0RiP0NjKzUIwog1FL0cZ";

// A details reply with phone, website, opening hours, rating, reviews and one photo. Answering a
// keyed search result with it adds rows 4, 5, 8 and 7 and drops the loading row 1 (see the
// all-details case). Passing another key makes the reply name a different place than the marker,
// as the D and D-renamed step does.
json fullDetails(const std::string& key = kKey) {
    return {{"place_id", key},
            {"international_phone_number", "+44 20 7946 0343"},
            {"website", "http://the-hidden-magpie.example.com/"},
            {"opening_hours",
             {{"periods", json::array({{{"open", {{"day", 1}, {"time", "0900"}}},
                                        {"close", {{"day", 1}, {"time", "1700"}}}}})}}},
            {"rating", 4.5},
            {"reviews", json::array({{{"author_name", "Rosa W."}, {"text", "Lovely"}}})},
            {"photos", json::array({{{"url", "http://127.0.0.1:9/photos/a.jpg"}}})}};
}

// A hotel-offer row as the offer views would be: one fixed height.
class FakeHotelRow : public LXPlaceDetailsHotelRow {
public:
    // Counts each call and ignores the offers, so the row's height never depends on hotel data.
    void configureWithHotelAffiliateMetadata(
        const std::optional<std::vector<LXHotelAffiliateMetadata>>&) override {
        ++configured;
    }
    // A fixed 50-point height at the row's width keeps the hotel row's place in the stack
    // independent of offer content, so expected order and gaps stay exact.
    void resizeInCurrentSuperView() override { setFrame({CGPoint{0, 0}, CGSize{rowWidth(), 50}}); }
    int configured = 0;
};

// A sharing row of fixed height.
class FakeShareRow : public LXPlaceDetailsRowView {
public:
    // Built with the share tag, which rowTags and rowWithTag read back like a real sharing row's
    // tag.
    FakeShareRow() : LXPlaceDetailsRowView(LXPlaceDetailsViewController::kShareTag) {}
    // Fixed 30-point height, so the gap checks do not depend on button images or the real row's
    // layout.
    void resizeInCurrentSuperView() override { setFrame({CGPoint{0, 0}, CGSize{rowWidth(), 30}}); }
};

}  // namespace

// The rows by marker kind, details and loading state, top to bottom.
TEST_F(PlaceDetailsTest, RowsFollowTheMarkerAndItsDetails) {
    // One scenario: marker kind, key, hotel flag, optional reply, expected row tags top to bottom,
    // and whether loading should still be on afterwards.
    struct Case {
        const char* name;
        LXMarkerType type;
        // An empty key leaves the marker without a places key, as for pins and the current
        // location.
        std::string key;
        bool hotel;
        std::optional<json> reply;  // none: still loading
        std::vector<int> rows;
        bool loading;
    };
    // Pins and the current location show the seven base rows and no loading row. A keyed search
    // result adds row 1 at the bottom until answered, and a hotel adds row 14 after row 11. A full
    // reply drops row 1, inserts 4 and 5 after address row 3, and inserts 8 and 7 after
    // street-level row 9. A reply with only an id leaves the seven base rows.
    const std::vector<Case> cases = {
        {"dropped pin", LXMarkerTypeDroppedPin, "", false, std::nullopt, {2, 3, 11, 12, 13, 10, 9}, false},
        {"current location",
         LXMarkerTypeCurrentLocation,
         "",
         false,
         std::nullopt,
         {2, 3, 11, 12, 13, 10, 9},
         false},
        {"loading", LXMarkerTypeSearchResult, "K1", false, std::nullopt, {2, 3, 11, 12, 13, 10, 9, 1}, true},
        {"hotel loading",
         LXMarkerTypeSearchResult,
         "K2",
         true,
         std::nullopt,
         {2, 3, 11, 14, 12, 13, 10, 9, 1},
         true},
        {"all details",
         LXMarkerTypeSearchResult,
         kKey,
         false,
         fullDetails(),
         {2, 3, 4, 5, 11, 12, 13, 10, 9, 8, 7},
         false},
        {"only an id",
         LXMarkerTypeSearchResult,
         "K3",
         false,
         json{{"place_id", "K3"}},
         {2, 3, 11, 12, 13, 10, 9},
         false},
    };
    // Fixed-height fakes stand in for the sharing and hotel rows, so their content cannot shift
    // positions. Each factory adds its row to the given container before returning it.
    details().setShareRowFactory([](UIView& container) {
        auto row = std::make_shared<FakeShareRow>();
        container.addSubview(row);
        return row;
    });
    details().setHotelRowFactory([](UIView& container) {
        auto row = std::make_shared<FakeHotelRow>();
        container.addSubview(row);
        return row;
    });
    // One controller serves every case. open reloads it for the new marker, so the exact row list
    // also proves that no row from the previous case survives.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto marker = place(c.key, "Somewhere", c.type);
        // Only the hotel-loading case sets this. It is what puts row 14 into the stack.
        marker->setIsHotel(c.hotel);
        open(marker);
        // Only cases with a reply answer the newest request. finishTransitions then advances the
        // loop and lays out, so the rebuilt rows have their final frames before they are read.
        if (c.reply) {
            answerDetails(latestDetailsCode(), *c.reply);
            finishTransitions();
        }
        // rowTags sorts by y, so this checks vertical order rather than the order the rows were
        // added.
        EXPECT_EQ(rowTags(), c.rows);
        EXPECT_EQ(details().isLoading(), c.loading);
    }
}

// Row 12 holds the bookmark button and a right-hand button whose title depends on the marker kind.
// Row 13 is the strip whose tracking button has width only for the current location.
TEST_F(PlaceDetailsTest, BookmarkRowAndStripFollowTheMarkerKind) {
    struct Case {
        LXMarkerType type;
        const char* bookmark;
        std::optional<const char*> right;
        bool recorder;
    };
    // Bookmarks offer removal, pins and bookmarks get Remove Pin, search results get Clear Search
    // instead, and the current location has no right button.
    const Case cases[] = {
        {LXMarkerTypeSearchResult, "Add Bookmark", "Clear Search", false},
        {LXMarkerTypeBookmark, "Remove Bookmark", "Remove Pin", false},
        {LXMarkerTypeDroppedPin, "Add Bookmark", "Remove Pin", false},
        {LXMarkerTypeCurrentLocation, "Add Bookmark", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bookmark);
        open(place("", "Somewhere", c.type));
        auto* row = dynamic_cast<LXPlaceDetailsBookmarkRemoveView*>(details().rowWithTag(12));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->bookmarksButton()->currentTitle(), c.bookmark);
        EXPECT_EQ(!row->removePinButton()->isHidden(), c.right.has_value());
        if (c.right) {
            EXPECT_EQ(row->removePinButton()->currentTitle(), *c.right);
        } else {
            // With the right button hidden, the bookmark button takes the row's width less 6
            // points.
            EXPECT_DOUBLE_EQ(row->bookmarksButton()->frame().size.width, row->frame().size.width - 6);
        }
        auto* strip = dynamic_cast<LXAlarmsTrackingView*>(details().rowWithTag(13));
        ASSERT_TRUE(strip);
        // A zero-width tracking button means no recorder is offered. Among these four kinds, only
        // the current location gets a positive width.
        EXPECT_EQ(strip->trackingButton()->frame().size.width > 0, c.recorder);
    }
}

// The vertical rules: 7 at the top, 1 between rows, 10 before the groups,
// no gap for a street-level row without height.
TEST_F(PlaceDetailsTest, RowsArePlacedByTheGapRules) {
    details().setShareRowFactory([](UIView& container) {
        auto row = std::make_shared<FakeShareRow>();
        container.addSubview(row);
        return row;
    });
    // A keyed search result with no answer stays loading, so row 1 is present for the last check.
    open(place("K1"));
    ASSERT_TRUE(details().isLoading());
    // Rows are inset 5 points on each side. For example, a 320-point scroll view gives rows 310
    // wide starting at x 5.
    const double width = details().containerScrollView()->bounds().size.width;
    EXPECT_EQ(rowFrame(2).origin.y, 7);
    EXPECT_EQ(rowFrame(2).size.width, width - 10);
    EXPECT_EQ(rowFrame(2).origin.x, 5);
    // Rows in one group are 1 point apart.
    EXPECT_EQ(rowFrame(3).origin.y, CGRectGetMaxY(rowFrame(2)) + 1);
    // Between groups the gap is 1 plus 10, so 11 points.
    EXPECT_EQ(rowFrame(11).origin.y, CGRectGetMaxY(rowFrame(3)) + 1 + 10);
    EXPECT_EQ(rowFrame(12).origin.y, CGRectGetMaxY(rowFrame(11)) + 1 + 10);
    // No street level, no photos: the row has no height and the loading row follows the sharing row.
    EXPECT_EQ(rowFrame(9).size.height, 0);
    // The zero-height row 9 adds no gap of its own, so row 1 sits 11 points below row 10 as if row
    // 9 were absent.
    EXPECT_EQ(rowFrame(1).origin.y, CGRectGetMaxY(rowFrame(10)) + 1 + 10);

    auto seen = place("K2");
    // With street level available, row 9 gets its fixed height and the usual 11-point gaps above
    // and below it.
    seen->setStreetViewStatus(LXStreetViewStatusAvailable);
    open(seen);
    EXPECT_EQ(rowFrame(9).size.height, LXPlaceDetailsStreetViewPhotosView::kHeight);
    EXPECT_EQ(rowFrame(9).origin.y, CGRectGetMaxY(rowFrame(10)) + 1 + 10);
    EXPECT_EQ(rowFrame(1).origin.y, CGRectGetMaxY(rowFrame(9)) + 1 + 10);
    // The content ends 8 points below the last row: the 1-point row gap plus the 7 used at the
    // top.
    EXPECT_EQ(details().containerScrollView()->contentSize().height, CGRectGetMaxY(rowFrame(1)) + 1 + 7);
}

// The address row breaks the address into lines after each comma. Directions use the one-line
// address, or the marker's coordinates when it has none.
TEST_F(PlaceDetailsTest, AddressAndNameTexts) {
    // The title is never used as the address, so it cannot leak into either text.
    auto pin = place("", "ignored", LXMarkerTypeDroppedPin);
    pin->setAddress("1 Tallow Bank Row, Hollowmere, London");
    open(pin);
    auto* address = dynamic_cast<LXPlaceDetailsLeftRightView*>(details().rowWithTag(3));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->rightLabel()->text(), "1 Tallow Bank Row,\nHollowmere,\nLondon");
    EXPECT_EQ(details().stringForDirections(), "1 Tallow Bank Row, Hollowmere, London");

    auto nowhere = place("", "ignored", LXMarkerTypeDroppedPin);
    nowhere->setAddress(std::nullopt);
    open(nowhere);
    address = dynamic_cast<LXPlaceDetailsLeftRightView*>(details().rowWithTag(3));
    EXPECT_EQ(address->rightLabel()->text(), "Address unknown");
    // The coordinates are printed to six decimals. For example, 51.5405 and -0.1524 become
    // 51.540500,-0.152400.
    EXPECT_EQ(details().stringForDirections(), "51.540500,-0.152400");
}

// A cached place shows at once, without a request; both loads are recorded.
TEST_F(PlaceDetailsTest, CachedDetailsShowAtOnce) {
    // The same marker object is reopened later, so the second open can find its answered details
    // by key.
    auto magpie = place(kKey);
    open(magpie);
    EXPECT_EQ(detailsRequests(), 1u);
    answerDetails(latestDetailsCode(), fullDetails());
    finishTransitions();
    // Showing a pin in between means magpie is loaded again rather than still on screen.
    open(place("", "pin", LXMarkerTypeDroppedPin));
    open(magpie);
    // Still one request, because the second showing is served from the cache with no loading and
    // with the full-details row 4 present.
    EXPECT_EQ(detailsRequests(), 1u);
    EXPECT_FALSE(details().isLoading());
    EXPECT_TRUE(details().rowWithTag(4));
    // Each showing logs a shown event carrying the place key. The answered first open and the
    // cached second make two.
    size_t shown = 0;
    for (const auto& event : AnalyticsClient::sharedClient().events()) {
        if (event.name == LXPlaceDetailsViewController::kShownEvent && event.parameters.count("googleID")) {
            EXPECT_EQ(event.parameters.at("googleID"), kKey);
            ++shown;
        }
    }
    EXPECT_EQ(shown, 2u);
}

// Details from the cache still ask for hotel offers when the hotel client holds none for the place.
TEST_F(PlaceDetailsTest, CachedDetailsAskForMissingHotelOffers) {
    StandInServer hotels(StandInServer::Options{.password = "x", .hotelSecret = "secret"});
    ASSERT_GT(hotels.start(), 0);
    Settings::shared().set("hosts.hotels", hotels.baseURL());
    Settings::shared().set("hotels.signingSecret", "secret");
    LXHotelAPI::resetSharedAPI();
    auto asked = [&hotels] { return hotels.requestsForPath("/hotels/v1/match").size(); };
    auto magpie = place(kKey);
    open(magpie);
    answerDetails(latestDetailsCode(), fullDetails());
    finishTransitions();
    // Answering fresh details for a hotel-free search result still sends one match request.
    EXPECT_EQ(asked(), 1u);
    // The hotel client starts afresh (a relaunch of its own): the cached details ask again.
    LXHotelAPI::resetSharedAPI();
    open(place("", "pin", LXMarkerTypeDroppedPin));
    open(magpie);
    EXPECT_EQ(detailsRequests(), 1u);
    // Details come from the cache with no new details request, yet the reset client lacks the
    // place's offers, so it asks again.
    EXPECT_EQ(asked(), 2u);
    // Now the client holds the place's entry: no third request.
    open(place("", "pin", LXMarkerTypeDroppedPin));
    open(magpie);
    EXPECT_EQ(asked(), 2u);
    LXHotelAPI::resetSharedAPI();
    hotels.stop();
}

// A provider's logo that comes over the network keeps its shape: a square
// logo is drawn as a square in the middle of the offer row's logo box.
TEST_F(PlaceDetailsTest, AnOffersLogoFromTheNetworkIsDrawnAspectFit) {
    StandInServer server(StandInServer::Options{.password = "x", .hotelSecret = "secret"});
    ASSERT_GT(server.start(), 0);
    Settings::shared().set("hosts.hotels", server.baseURL());
    Settings::shared().set("hosts.mapVendorWebServices", server.baseURL());
    Settings::shared().set("hotels.signingSecret", "secret");
    LXHotelAPI::resetSharedAPI();
    // The offer panel, as the map screen gives it.
    details().setHotelRowFactory([](UIView& container) -> std::shared_ptr<LXPlaceDetailsHotelRow> {
        return LXPlaceDetailsHotelBookingView::initWithSuperView(container);
    });
    const std::string underhill =
        "WFPIa15h5T24ojHCSS0ASV9";  // one offer, from a provider the app has no logo for
    auto hotel = place(underhill, "The Underhill Hotel");
    hotel->setIsHotel(true);
    open(hotel);
    answerDetails(latestDetailsCode(), json{{"place_id", underhill}});

    // The offers come, then the logo; a logo on its way is a lazy image view still loading.
    std::function<bool(const UIView&)> loading = [&loading](const UIView& view) {
        auto* lazy = dynamic_cast<const LXLazyImageView*>(&view);
        if (lazy && (lazy->isLoading() || lazy->fetchCount() == 0)) {
            return true;
        }
        return std::any_of(view.subviews().begin(), view.subviews().end(),
                           [&loading](const auto& child) { return loading(*child); });
    };
    LXPlaceDetailsSingleHotelAffiliateView* row = nullptr;
    // Polls up to 200 steps of 0.05 s (10 s of loop time). It stops once the panel has a first
    // offer row with no pending image. Layout runs each step so the panel rebuilds its rows.
    for (int i = 0; i < 200 && (!row || loading(*row)); ++i) {
        loop().advance(0.05);
        settle();
        details().layout();
        auto* panel = dynamic_cast<LXPlaceDetailsHotelBookingView*>(
            details().rowWithTag(LXPlaceDetailsViewController::kHotelTag));
        // row stays null while the panel is missing or has no offers, which keeps the loop going.
        row = panel && !panel->affiliateViews().empty() ? panel->affiliateViews().front().get() : nullptr;
    }
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->logoURL());
    row->layoutIfNeeded();
    std::string error;
    // Paints the row to PNG bytes and decodes them, so single pixels can be read. error carries
    // the painter's message if that fails.
    const auto drawn = UIImage::imageWithData(std::string_view([&] {
        const std::vector<uint8_t> png = paintViewToPNGData(*row, 1, &error);
        return std::string(png.begin(), png.end());
    }()));
    ASSERT_TRUE(drawn) << error;
    // Across the logo box, the dark of the logo spans its height, not the box's width.
    const CGRect box = row->imageView().frame();
    // Samples one line of pixels 4 points down into the logo box.
    const int y = static_cast<int>(box.origin.y + 4);
    int left = -1;
    int right = -1;
    for (int x = static_cast<int>(box.origin.x); x < static_cast<int>(CGRectGetMaxX(box)); ++x) {
        const UIImage::Pixel p = drawn->pixelAt(x, y);
        // A dark pixel is visible and has a channel sum under 300.
        if (p.alpha > 0 && p.red + p.green + p.blue < 300) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    ASSERT_GE(left, 0) << "no logo drawn";
    // An aspect-fit square logo spans at most the box's height, plus 1 for rounding. A stretched
    // logo would span the box's width. The span's centre must lie within 2 of the box's middle.
    EXPECT_LE(right - left + 1, box.size.height + 1);
    EXPECT_NEAR((left + right + 1) / 2.0, CGRectGetMidX(box), 2);
    LXHotelAPI::resetSharedAPI();
    server.stop();
}

// Each answer belongs to the key it was asked with.
TEST_F(PlaceDetailsTest, AnswersEndOnlyTheirOwnLoad) {
    // Each open sends its own request with its own callback code. That code is how each answer is
    // tied to its key.
    open(place("A"));
    const std::string first = latestDetailsCode();
    open(place("B"));
    const std::string second = latestDetailsCode();
    ASSERT_NE(first, second);

    // A late reply for A fills the cache only; B still loads.
    answerDetails(first, fullDetails("A"));
    finishTransitions();
    EXPECT_TRUE(details().isLoading());
    EXPECT_FALSE(details().rowWithTag(4));
    EXPECT_TRUE(details().cachedDetails("A"));

    // An error for C, left for B, neither ends B's load nor shows a banner on B.
    open(place("C"));
    const std::string third = latestDetailsCode();
    open(place("B"));
    // Four requests: A, B, C and B again. Reopening B after C asks anew.
    EXPECT_EQ(detailsRequests(), 4u);
    failDetails(third, "UNKNOWN_ERROR");
    EXPECT_TRUE(details().isLoading());
    EXPECT_FALSE(notificationShown(details()));

    // A reply without "place_id" still ends B's load and is kept under B.
    answerDetails(latestDetailsCode(), json{{"website", "http://b.example.com/"}});
    finishTransitions();
    EXPECT_FALSE(details().isLoading());
    // Row 5 comes from the website field alone.
    EXPECT_TRUE(details().rowWithTag(5));
    ASSERT_TRUE(details().cachedDetails("B"));

    // A reply naming another place is kept under both keys and shown.
    open(place("D"));
    // The reply's key, D-renamed, differs from the marker's key, D.
    answerDetails(latestDetailsCode(), fullDetails("D-renamed"));
    finishTransitions();
    EXPECT_FALSE(details().isLoading());
    EXPECT_TRUE(details().cachedDetails("D"));
    EXPECT_TRUE(details().cachedDetails("D-renamed"));
    EXPECT_TRUE(details().rowWithTag(4));

    // An error for the place shown ends its load and says so.
    open(place("E"));
    failDetails(latestDetailsCode(), "UNKNOWN_ERROR");
    // The banner appears as soon as the failure is handled, before transitions finish. Afterwards
    // loading is off and row 1 is gone.
    EXPECT_TRUE(notificationShown(details()));
    finishTransitions();
    EXPECT_FALSE(details().isLoading());
    EXPECT_FALSE(details().rowWithTag(1));
}

TEST_F(PlaceDetailsTest, TelephoneAlertOffersDialOnlyWhenTheDeviceCan) {
    open(place(kKey));
    answerDetails(latestDetailsCode(), fullDetails());
    finishTransitions();
    auto& app = UIApplication::sharedApplication();
    // Runs once with the tel scheme openable and once without. Only the first alert gets the extra
    // dial button, three buttons against two. Across both passes one press opens the dial link and
    // one copies the number, as the checks after the loop expect.
    for (bool canDial : {true, false}) {
        SCOPED_TRACE(canDial);
        app.setOpenableSchemes(canDial ? std::set<std::string>{"tel"} : std::set<std::string>{});
        details().telephoneTapped();
        auto alert = AlertCenter::frontmost();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, "+44 20 7946 0343");
        EXPECT_EQ(alert->tag, LXPlaceDetailsViewController::kTelephoneAlertTag);
        EXPECT_EQ(alert->buttons.size(), canDial ? 3u : 2u);
        EXPECT_TRUE(AlertCenter::press(canDial ? 2 : 1));
        settle();
    }
    ASSERT_FALSE(app.openedURLs().empty());
    // The spaces in the number are escaped as %20 in the dial link.
    EXPECT_EQ(app.openedURLs().back(), "tel:+44%2020%207946%200343");
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "+44 20 7946 0343");
    // An empty number gives no dial link at all.
    EXPECT_EQ(LXPlaceDetailsViewController::urlForDialTel(""), std::nullopt);
}

// The editor gets the position the marker had at the tap, even when the marker moved since.
TEST_F(PlaceDetailsTest, AlarmTakesThePositionAtTheTap) {
    auto pin = place("", "pin", LXMarkerTypeDroppedPin);
    open(pin);
    // Taken before the tap. The move after the tap must not reach the editor.
    const CLLocationCoordinate2D tapped = pin->position();
    details().alarmsTapped();
    pin->setPosition({10, 10});
    // Opening another marker and a second of loop time let the editor pushed by the tap appear on
    // the stack.
    open(place("", "another", LXMarkerTypeDroppedPin));
    loop().advance(1);
    settle();
    UINavigationController* navigation = details().navigationController();
    ASSERT_TRUE(navigation);
    auto editor =
        std::dynamic_pointer_cast<LXEditAlarmFenceViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->coordinate().latitude, tapped.latitude);
    EXPECT_EQ(editor->coordinate().longitude, tapped.longitude);
}

// What the rows and the close item ask of the screen that owns the details.
TEST_F(PlaceDetailsTest, RowActionsAskTheOwner) {
    using Action = void (LXPlaceDetailsViewController::*)();
    struct Case {
        const char* name;
        LXMarkerType type;
        Action action;
        std::vector<std::string> calls;
    };
    // Removing a bookmark's pin and removing the bookmark make the same two owner calls, in the
    // same order: remove, then hide.
    const Case cases[] = {
        {"close", LXMarkerTypeDroppedPin, &LXPlaceDetailsViewController::closeTapped, {"hideDetailView"}},
        {"from",
         LXMarkerTypeDroppedPin,
         &LXPlaceDetailsViewController::fromTapped,
         {"directionsFrom 47 Cobbler Row, London NW1"}},
        {"to",
         LXMarkerTypeSearchResult,
         &LXPlaceDetailsViewController::toTapped,
         {"directionsTo 47 Cobbler Row, London NW1"}},
        {"remove a dropped pin",
         LXMarkerTypeDroppedPin,
         &LXPlaceDetailsViewController::removePinTapped,
         {"removeDroppedMarker", "hideDetailView"}},
        {"remove a bookmark's pin",
         LXMarkerTypeBookmark,
         &LXPlaceDetailsViewController::removePinTapped,
         {"removeBookmarkMarker", "hideDetailView"}},
        {"remove the bookmark",
         LXMarkerTypeBookmark,
         &LXPlaceDetailsViewController::removeBookmarkTapped,
         {"removeBookmarkMarker", "hideDetailView"}},
        {"clear the search",
         LXMarkerTypeSearchResult,
         &LXPlaceDetailsViewController::clearSearchTapped,
         {"hideDetailView"}},
    };
    LXSearchAutocompleteViewController& search = giveOwnerASearchScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search list is refilled in every case, so an empty list can only come from
        // clear-the-search.
        search.setSearchAutocomplete(json::array({{{"title", "A"}, {"position", "51.5,-0.1"}}}));
        open(place("", "pin", c.type));
        // Cleared after open, so only the calls made by the action are compared.
        owner().calls.clear();
        (details().*c.action)();
        EXPECT_EQ(owner().calls, c.calls);
        EXPECT_EQ(search.searchAutocomplete().empty(),
                  c.action == &LXPlaceDetailsViewController::clearSearchTapped);
    }
}

TEST_F(PlaceDetailsTest, StepsThroughSearchResults) {
    auto& overlays = LXMapOverlayManager::sharedManager();
    overlays.addMarkersForSearchResults(json::array({{{"title", "A"}, {"position", "51.500000,-0.100000"}},
                                                     {{"title", "B"}, {"position", "51.510000,-0.100000"}},
                                                     {{"title", "C"}, {"position", "51.520000,-0.100000"}}}));
    // The middle of the three results has a neighbour on each side. The first result, opened next,
    // has none before it.
    open(overlays.searchMarkerAtIndex(1));
    EXPECT_TRUE(details().previousResultAvaliable());
    EXPECT_TRUE(details().nextResultAvaliable());
    open(overlays.searchMarkerAtIndex(0));
    EXPECT_FALSE(details().previousResultAvaliable());
    EXPECT_TRUE(details().nextResultAvaliable());
    auto previous = details().previousItem()->customButton();
    ASSERT_TRUE(previous);
    // At the first result the previous item stays visible but disabled.
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(previous->isHidden());

    // The next result is shown as if the user had tapped it: the map screen brings its details.
    details().loadNextResult();
    finishTransitions();
    ASSERT_FALSE(mapScreen().calls.empty());
    EXPECT_EQ(mapScreen().calls.back(), "tap B");
    EXPECT_EQ(details().numberOfStepsThroughResultsCompleted(), 1);
}
