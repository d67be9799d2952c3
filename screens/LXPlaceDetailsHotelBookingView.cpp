/*
 * Builds the hotel-offer panel: a heading, a hairline and a spinner made once, then one row per
 * offer, rebuilt only when the offers change. Configuring chooses between the spinner and the
 * rows, and resizing sizes the panel from whichever of the two is visible. A tap on a row goes
 * through offerTapped, which may first show a warning alert, to linkToHotel. Actions hold the
 * panel weakly, so a panel released before the tap does nothing.
 */
#include "screens/LXPlaceDetailsHotelBookingView.h"

#include <map>

#include "core/ui/LXAppServices.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/web/WebURL.h"

namespace {

// How far the panel's width falls short of its superview's.
constexpr double kSideInset = 10;
// The hairline stops this far from each side.
constexpr double kHairlineInset = 2;

// Only web links leave the app for a booking: an offer never chooses another kind of hand-off.
bool isWebLink(const std::string& link) {
    // A link passes only with an http or https scheme, an authority part and a non-empty host.
    // Anything else is logged rather than opened.
    const std::string scheme = WebURL::scheme(link);
    WebURL::Parts parts = WebURL::split(link);
    return (scheme == "http" || scheme == "https") && parts.hasAuthority && !WebURL::host(parts).empty();
}

}  // namespace

std::shared_ptr<LXPlaceDetailsHotelBookingView> LXPlaceDetailsHotelBookingView::initWithSuperView(
    UIView& superView, int tag) {
    auto panel = std::make_shared<LXPlaceDetailsHotelBookingView>();
    superView.addSubview(panel);
    panel->setTag(tag);
    return panel;
}

LXPlaceDetailsHotelBookingView::LXPlaceDetailsHotelBookingView() {
    // The panel shows through to the details behind it, unlike the other rows.
    setBackgroundColor(UIColor::clearColor());
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setTextColor(UIColor::colorWithWhite(0.2));
    m_titleLabel->setFont(appWideHeavyFontWithSize(13));
    m_titleLabel->setText(NSLocalizedString("HOTEL_BOOKING_TITLE"));
    m_titleLabel->sizeToFit();
    // Centred on the panel's width at construction; the flexible side margins keep it centred as
    // the panel is resized.
    m_titleLabel->setCenter(CGPoint{bounds().size.width * 0.5, 13});
    m_titleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                      UIViewAutoresizingFlexibleRightMargin |
                                      UIViewAutoresizingFlexibleBottomMargin);
    addSubview(m_titleLabel);

    m_hDiv = std::make_shared<UIView>();
    m_hDiv->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
    m_hDiv->setAutoresizingMask(UIViewAutoresizingNone);
    addSubview(m_hDiv);

    m_loadingIndicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    m_loadingIndicator->setAutoresizingMask(UIViewAutoresizingNone);
    m_loadingIndicator->setHidesWhenStopped(true);
    // Hidden while stopped, so its visibility is what resizeInCurrentSuperView uses to tell
    // loading from loaded.
    m_loadingIndicator->stopAnimating();
    addSubview(m_loadingIndicator);

    setBackgroundColor(UIColor::colorWithWhite(0.98));
}

void LXPlaceDetailsHotelBookingView::configureWithHotelAffiliateMetadata(
    const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers) {
    m_loadingIndicator->stopAnimating();
    // No offers and an empty list both mean loading: the spinner starts again, and any rows
    // already shown stay in place.
    if (!offers || offers->empty()) {
        m_loadingIndicator->startAnimating();
        return;
    }
    // Place details configure the panel at every layout; rows made again would
    // fetch their logos again, so they are kept while the offers stay the same.
    if (*offers == m_shownOffers && m_affiliateViews.size() == offers->size()) {
        return;
    }
    for (const auto& row : m_affiliateViews) {
        row->removeFromSuperview();
    }
    m_affiliateViews.clear();
    m_shownOffers = *offers;
    // Counts only real rebuilds; an unchanged set returns above without reaching this line.
    ++m_rowBuilds;
    std::weak_ptr<LXPlaceDetailsHotelBookingView> weakSelf = selfWeakly();
    // Each action captures its own copy of the offer, so a later rebuild that replaces
    // m_shownOffers does not change what an older row's tap sends.
    for (const LXHotelAffiliateMetadata& offer : m_shownOffers) {
        // The row's action holds the panel weakly: the panel owns its rows.
        auto row = std::make_shared<LXPlaceDetailsSingleHotelAffiliateView>(
            offer.hotelProviderImageURL, offer.hotelProviderImageName, offer.affiliateURL,
            offer.shortPromoText(), [weakSelf, offer](LXPlaceDetailsSingleHotelAffiliateView&) {
                if (auto self = weakSelf.lock()) {
                    self->offerTapped(offer);
                }
            });
        m_affiliateViews.push_back(row);
        addSubview(row);
    }
}

std::weak_ptr<LXPlaceDetailsHotelBookingView> LXPlaceDetailsHotelBookingView::selfWeakly() {
    // Empty for a panel no shared pointer owns: its actions then do nothing rather than throw.
    return std::static_pointer_cast<LXPlaceDetailsHotelBookingView>(weak_from_this().lock());
}

void LXPlaceDetailsHotelBookingView::clear() {
    // Only stops the spinner; the rows and the remembered offers remain.
    m_loadingIndicator->stopAnimating();
}

void LXPlaceDetailsHotelBookingView::resizeInCurrentSuperView() {
    UIView* container = superview();
    // Without a superview there is no width to take, so the frame is left as it was.
    if (!container) {
        return;
    }
    const double width = container->bounds().size.width - kSideInset;
    // One physical pixel: on a screen of scale 2 the hairline is 0.5 points high.
    const double hairline = 1.0 / UIScreen::mainScreen().scale();
    // While loading, the panel is kLoadingHeight tall. Otherwise it is the heading plus 35 per
    // row, so three offers give 26 + 105 = 131, with row i at y 26 + 35i.
    if (!m_loadingIndicator->isHidden()) {
        setFrame(CGRect{CGPoint{0, 0}, CGSize{width, kLoadingHeight}});
    } else {
        setFrame(CGRect{
            CGPoint{0, 0},
            CGSize{width, kHeadingHeight + kRowHeight * static_cast<double>(m_affiliateViews.size())}});
        for (size_t i = 0; i < m_affiliateViews.size(); ++i) {
            m_affiliateViews[i]->setFrame(CGRect{
                CGPoint{0, kHeadingHeight + kRowHeight * static_cast<double>(i)}, CGSize{width, kRowHeight}});
        }
    }
    const CGSize size = bounds().size;
    // The hairline sits at y 25, just inside the 26-point heading, and runs from x 2 to the width
    // less 2.
    m_hDiv->setFrame(CGRect{CGPoint{kHairlineInset, 25}, CGSize{size.width - 2 * kHairlineInset, hairline}});
    // The spinner is centred in the area below the heading; in a panel 61 high that is y (61 - 26)
    // / 2 + 26 = 43.5.
    m_loadingIndicator->setCenter(
        CGPoint{size.width * 0.5, (size.height - kHeadingHeight) * 0.5 + kHeadingHeight});
}

void LXPlaceDetailsHotelBookingView::offerTapped(const LXHotelAffiliateMetadata& offer) {
    // Once the user has gone on through the warning, later taps open the link directly.
    if (NSUserDefaults::standardUserDefaults().boolForKey(kHasWarnedAboutHotelsKey)) {
        linkToHotel(offer);
        return;
    }
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    UIViewController* top = app ? app->determineTopViewController() : nullptr;
    // With no controller to present the alert on, the tap is dropped and the warning stays
    // pending.
    if (!top) {
        LXLog("no screen to warn about leaving for a booking on");
        return;
    }
    auto alert = UIAlertController::alertControllerWithTitle(
        "", NSLocalizedString("HOTEL_BOOKING_ALERT_WARNING_TEXT"), UIAlertControllerStyle::Alert);
    // The user may stay: declining leaves the link unopened and the warning still to come.
    alert->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("GENERIC_CANCEL"), UIAlertActionStyle::Cancel));
    std::weak_ptr<LXPlaceDetailsHotelBookingView> weakSelf = selfWeakly();
    // Only OK leads on to linkToHotel, which records the warning as seen.
    alert->addAction(
        UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::Default, [weakSelf, offer](UIAlertAction&) {
            if (auto self = weakSelf.lock()) {
                self->linkToHotel(offer);
            }
        }));
    ::presentViewController(*top, alert, true, false, nullptr);
}

void LXPlaceDetailsHotelBookingView::linkToHotel(const LXHotelAffiliateMetadata& offer) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The flag is stored before the link is checked, so even a link that is not opened counts as
    // having gone past the warning.
    defaults.setInteger(1, kHasWarnedAboutHotelsKey);
    defaults.synchronize();
    UIApplication& application = UIApplication::sharedApplication();
    // The link opens only if it is present, passes isWebLink and is accepted by canOpenURL;
    // otherwise only a redacted form of it is logged.
    if (offer.affiliateURL && isWebLink(*offer.affiliateURL) && application.canOpenURL(*offer.affiliateURL)) {
        application.openURL(*offer.affiliateURL);
    } else {
        LXLog("booking link not opened: {}",
              offer.affiliateURL ? WebURL::redacted(*offer.affiliateURL) : "none");
    }
    // The event is logged whether or not the link opened. Each parameter is added only when its
    // source is present, and the host only when one can be parsed.
    std::map<std::string, std::string> parameters;
    if (offer.hotelProviderName) {
        parameters["affiliate"] = *offer.hotelProviderName;
    }
    if (offer.affiliateURL) {
        parameters["url"] = *offer.affiliateURL;
        WebURL::Parts parts = WebURL::split(*offer.affiliateURL);
        if (std::string host = WebURL::host(parts); !host.empty()) {
            parameters["host"] = host;
        }
    }
    if (!offer.googlePlaceID.empty()) {
        parameters["googleID"] = offer.googlePlaceID;
    }
    AnalyticsClient::sharedClient().logEvent("Hotel Affiliate Link Tapped", parameters);
}
