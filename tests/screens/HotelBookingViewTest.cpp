/*
 * Tests for the hotel booking panel. It shows a spinner until it has offers, then one 35-point row
 * per offer, and remakes rows only when the offers change. A row's logo comes from the app's
 * images when its name is a plain resource name; otherwise it is fetched by URL and served from
 * the shared URL cache seeded in SetUp, with the logo host mapped to a refusing local port.
 * Tapping a row first shows a warning alert. Once that warning is accepted and stored in the
 * defaults, a tap opens only web links through the application and records an analytics event.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/HostMap.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPlaceDetailsHotelBookingView.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/ScreenTest.h"

namespace {

// When no image name is given, it defaults to the provider plus ".png". The logo URL is always
// under the mapped logo host. A nullopt link gives an offer with no affiliate address. The place
// ID reappears as the googleID analytics parameter.
LXHotelAffiliateMetadata offer(const std::string& provider, std::optional<std::string> link,
                               std::optional<std::string> imageName = std::nullopt) {
    LXHotelAffiliateMetadata o;
    o.googlePlaceID = "WFPBzCTI0kmyMpcUk06IDqQ";
    o.hotelProviderName = provider;
    o.hotelProviderImageName = imageName ? imageName : provider + ".png";
    o.hotelProviderImageURL = "http://hotels.wayfel.test/hotels/logos/" + provider + ".png";
    o.affiliateURL = std::move(link);
    return o;
}

// Per the row-building test, staywell's logo is among the app's images, so only the first two rows
// fetch theirs.
const std::vector<LXHotelAffiliateMetadata> kOffers = {
    offer("roomly", "https://roomly.example/hotel/tallow?ref=wayfel"),
    offer("nightjar", "https://nightjar.example/h/1"),
    offer("staywell", "http://staywell.example/hotel/tallow"),
};

class HotelBookingViewTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        container = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
        // The providers' logos are at hand, so rows that fetch one never go out for it; any
        // other logo's host is this machine's, and refuses at once.
        ASSERT_TRUE(HostMap::shared().map("hotels.wayfel.test", 80, "127.0.0.1", m_logoHost.port()));
        // Each cache entry is keyed by the exact logo URL that offer() builds, an 8×8 PNG served
        // with status 200. If that URL pattern changed, fetches would reach the refusing port
        // instead.
        for (const char* provider : {"roomly", "nightjar", "staywell"}) {
            NSCachedURLResponse logo;
            logo.response.url = *offer(provider, std::nullopt).hotelProviderImageURL;
            logo.response.statusCode = 200;
            logo.response.mimeType = "image/png";
            const std::vector<uint8_t> png = UIImage::imageWithColor(UIColor::blueColor(), {8, 8})->pngData();
            logo.data.assign(png.begin(), png.end());
            NSURLCache::sharedURLCache()->storeCachedResponse(
                logo, NSURLRequest::requestWithURL(logo.response.url));
        }
        // The panel is built only after the cache is filled, so any logo fetch it starts finds its
        // entry.
        panel = LXPlaceDetailsHotelBookingView::initWithSuperView(*container);
        AnalyticsClient::sharedClient().startSession("key");
    }
    // Rows whose logo was fetched rather than found among the app's images.
    size_t fetchedLogos() const {
        // Counts rows whose image view fetched at least once, whether or not an image was found.
        return static_cast<size_t>(
            std::count_if(panel->affiliateViews().begin(), panel->affiliateViews().end(),
                          [](const auto& row) { return row->imageView().fetchCount() > 0; }));
    }
    const std::vector<std::string>& opened() { return UIApplication::sharedApplication().openedURLs(); }
    // Counts every event with that name in the session, not just the latest one.
    static size_t linkTaps() {
        const auto names = AnalyticsClient::sharedClient().eventNames();
        return static_cast<size_t>(std::count(names.begin(), names.end(), "Hotel Affiliate Link Tapped"));
    }
    // at() throws on a bad index. When the warning was already accepted, no alert appears and the
    // tap goes straight to the link.
    void tapRow(size_t i) {
        panel->affiliateViews().at(i)->button().simulateTap();
        loop().advance(1);  // the warning slides in
        settle();
    }
    // AlertCenter::press reports whether a button with that title was pressed, so callers can
    // assert that the alert was really there.
    bool press(const std::string& button) {
        const bool pressed = AlertCenter::press(button);
        loop().advance(1);
        settle();
        return pressed;
    }

    std::shared_ptr<UIView> container;
    std::shared_ptr<LXPlaceDetailsHotelBookingView> panel;
    RefusingPort m_logoHost;
};

// The panel has a 26-point header and 35-point rows. With no offers, the height of 61 (26 + 35)
// holds the spinner at 155, 43.5, which is half the 310 width and 26 + 35/2. An empty list also
// keeps the spinner. With three offers, the height is 131 (26 + 3 × 35).
TEST_F(HotelBookingViewTest, ThePanelShowsASpinnerWhileLoadingThenOneRowPerOffer) {
    EXPECT_EQ(panel->tag(), 14);
    panel->configureWithHotelAffiliateMetadata(std::nullopt);
    panel->resizeInCurrentSuperView();
    EXPECT_TRUE(panel->loadingIndicator().isAnimating());
    EXPECT_EQ(panel->frame(), CGRectMake(0, 0, 310, 61));
    EXPECT_EQ(panel->loadingIndicator().center(), CGPointMake(155, 43.5));
    panel->configureWithHotelAffiliateMetadata(std::vector<LXHotelAffiliateMetadata>{});
    EXPECT_TRUE(panel->loadingIndicator().isAnimating());

    panel->configureWithHotelAffiliateMetadata(kOffers);
    panel->resizeInCurrentSuperView();
    EXPECT_FALSE(panel->loadingIndicator().isAnimating());
    EXPECT_EQ(panel->titleLabel().text(), "BOOK A ROOM");
    EXPECT_EQ(panel->frame(), CGRectMake(0, 0, 310, 131));
    ASSERT_EQ(panel->affiliateViews().size(), 3u);
    const double ys[] = {26, 61, 96};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(panel->affiliateViews()[i]->frame(), CGRectMake(0, ys[i], 310, 35)) << i;
        EXPECT_EQ(panel->affiliateViews()[i]->affiliateLink(), kOffers[i].affiliateURL) << i;
    }
    // The divider at x 2 with width 306 leaves 2 points on each side of the 310-wide panel.
    EXPECT_EQ(panel->hDiv().frame().origin, CGPointMake(2, 25));
    EXPECT_EQ(panel->hDiv().frame().size.width, 306);

    LXPlaceDetailsSingleHotelAffiliateView& row = *panel->affiliateViews()[0];
    row.layoutIfNeeded();
    EXPECT_EQ(row.imageView().frame(), CGRectMake(10, 2, 775.0 / 6.0, 31));
    // The disclosure ends at 300, 10 points from the right edge. The label ends at 280, 8 points
    // before the disclosure.
    EXPECT_EQ(row.disclosureImageView().frame(), CGRectMake(288, 10, 12, 15));
    EXPECT_EQ(CGRectGetMaxX(row.callToActionLabel().frame()), 280);
    EXPECT_EQ(row.callToActionLabel().text(), kOffers[0].shortPromoText());
}

// Giving the same offers again keeps the same row objects, builds nothing and fetches no logo
// twice. A different list builds again and removes the old rows from the panel.
TEST_F(HotelBookingViewTest, RowsAreMadeAgainOnlyForOtherOffers) {
    panel->configureWithHotelAffiliateMetadata(kOffers);
    const auto first = panel->affiliateViews();
    panel->configureWithHotelAffiliateMetadata(kOffers);
    EXPECT_EQ(panel->rowBuilds(), 1);
    EXPECT_EQ(panel->affiliateViews(), first);
    EXPECT_EQ(fetchedLogos(), 2u);  // staywell ships with the app
    for (const auto& row : first) {
        EXPECT_LE(row->imageView().fetchCount(), 1);
    }

    panel->configureWithHotelAffiliateMetadata(std::vector<LXHotelAffiliateMetadata>{kOffers[1]});
    EXPECT_EQ(panel->rowBuilds(), 2);
    ASSERT_EQ(panel->affiliateViews().size(), 1u);
    // first still holds the old row, so it is alive. A missing superview shows it was taken out of
    // the panel.
    EXPECT_FALSE(first[0]->superview());
    size_t rowsInPanel = 0;
    for (const auto& view : panel->subviews()) {
        rowsInPanel += dynamic_cast<LXPlaceDetailsSingleHotelAffiliateView*>(view.get()) ? 1 : 0;
    }
    EXPECT_EQ(rowsInPanel, 1u);
}

// A name with or without an extension, and with dots or hyphens, is a resource name. Path
// separators, a query, ".." and the empty name are not. Only names found among the app's images
// give an image with no fetch and no logo URL; every other name, including a valid but unknown
// one, is fetched.
TEST_F(HotelBookingViewTest, OnlyAPlainResourceNameIsLookedUpAmongTheAppsImages) {
    const struct {
        const char* name;
        bool resource;
        bool bundled;
    } cases[] = {
        {"staywell.png", true, true},
        {"staywell", true, true},
        {"no_such-logo.v2.png", true, false},
        {"../images/staywell.png", false, false},
        {"/etc/staywell.png", false, false},
        {"staywell.png?x=1", false, false},
        {"..", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXPlaceDetailsSingleHotelAffiliateView::isResourceImageName(c.name), c.resource) << c.name;
        panel->configureWithHotelAffiliateMetadata(std::vector<LXHotelAffiliateMetadata>{
            offer("staywell", "https://s.example/", std::string(c.name))});
        auto& row = *panel->affiliateViews().at(0);
        EXPECT_EQ(static_cast<bool>(row.imageView().image()), c.bundled) << c.name;
        EXPECT_EQ(fetchedLogos(), c.bundled ? 0u : 1u) << c.name;
        EXPECT_EQ(row.logoURL().has_value(), !c.bundled) << c.name;
    }
}

// Cancel opens nothing and leaves the defaults flag unset, so the next tap warns again. OK opens
// the link, sets the flag to 1, and records the tap with its provider, URL, host and place ID.
TEST_F(HotelBookingViewTest, TheWarningCanBeDeclinedAndOnceAcceptedIsNotShownAgain) {
    panel->configureWithHotelAffiliateMetadata(kOffers);
    tapRow(0);
    auto alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "");
    EXPECT_EQ(alert->message, NSLocalizedString("HOTEL_BOOKING_ALERT_WARNING_TEXT"));
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Cancel", "OK"}));
    ASSERT_TRUE(press("Cancel"));
    EXPECT_TRUE(opened().empty());
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey("HasWarnedAboutHotels"));

    tapRow(0);
    ASSERT_TRUE(press("OK"));
    EXPECT_EQ(opened(), std::vector<std::string>{*kOffers[0].affiliateURL});
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("HasWarnedAboutHotels"), 1);
    const auto events = AnalyticsClient::sharedClient().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "Hotel Affiliate Link Tapped");
    EXPECT_EQ(events.back().parameters,
              (std::map<std::string, std::string>{{"affiliate", "roomly"},
                                                  {"url", "https://roomly.example/hotel/tallow?ref=wayfel"},
                                                  {"host", "roomly.example"},
                                                  {"googleID", "WFPBzCTI0kmyMpcUk06IDqQ"}}));

    // Also after a restart of the app: the answer is kept in the defaults.
    relaunch();
    // A fresh panel after the relaunch tests the stored answer on a panel that never showed the
    // warning itself. The alert history must not grow.
    container = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
    panel = LXPlaceDetailsHotelBookingView::initWithSuperView(*container);
    panel->configureWithHotelAffiliateMetadata(kOffers);
    const size_t alerts = AlertCenter::history().size();
    tapRow(2);
    EXPECT_EQ(AlertCenter::history().size(), alerts);
    EXPECT_EQ(opened().back(), *kOffers[2].affiliateURL);
}

TEST_F(HotelBookingViewTest, OnlyWebBookingLinksLeaveTheAppAndRowsDoNotKeepThePanel) {
    // Setting the flag first means no alert stands between each tap and its link.
    NSUserDefaults::standardUserDefaults().setInteger(1, "HasWarnedAboutHotels");
    // A tel: address, a script address, an https address with no host and a missing link are all
    // kept from opening.
    panel->configureWithHotelAffiliateMetadata(std::vector<LXHotelAffiliateMetadata>{
        offer("a", "tel:+442079460958"), offer("b", "javascript:alert(1)"), offer("c", "https:///nohost"),
        offer("d", std::nullopt)});
    for (size_t i = 0; i < 4; ++i) {
        tapRow(i);
    }
    EXPECT_TRUE(opened().empty());
    // Each tap is still remembered and recorded.
    EXPECT_EQ(linkTaps(), 4u);

    auto row = panel->affiliateViews()[0];
    // Drops the test's hold on the panel and its container. The remaining row's tap then records
    // no event.
    container.reset();
    panel.reset();
    row->button().simulateTap();  // the panel has gone: the tap does nothing
    EXPECT_EQ(linkTaps(), 4u);
}

}  // namespace
