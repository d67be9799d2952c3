// The place-details screen: what its rows and bar items do.

#include "core/companion/Ratewick.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXTelephoneLink.h"
#include "core/ui/LXWebViewController.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXBridgeHosts.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "screens/LXPhotoGalleryViewController.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXStreetViewViewController.h"
#include "tools/LXEditAlarmFenceViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

// Gives text only when the details are a JSON object holding a non-empty string under `key`. Null
// details, a non-object, a missing key, a non-string value and "" all give none, so callers treat
// an empty phone number or website the same as an absent one.
std::optional<std::string> detailText(const nlohmann::json* details, const char* key) {
    if (!details || !details->is_object() || !details->contains(key) || !(*details)[key].is_string()) {
        return std::nullopt;
    }
    std::string text = (*details)[key].get<std::string>();
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Every screen opened this way sits in its own modal navigation controller, with the translucent
// colour scheme, shown full screen.
void presentWrapped(UIViewController& presenter, std::shared_ptr<UIViewController> screen) {
    auto navigation = std::make_shared<LXModalNavigationController>(std::move(screen));
    configureColourSchemeWithTranslucency(navigation->navigationBar(), true);
    navigation->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    ::presentViewController(presenter, navigation, true, false, nullptr);
}

}  // namespace

std::optional<std::string> LXPlaceDetailsViewController::urlForDialTel(const std::string& number) {
    // The `::` is needed: inside this member, an unqualified call would find this static function
    // itself and recurse forever instead of reaching the free function of the same name.
    return ::urlForDialTel(number);
}

// Gives the address when the marker has one, otherwise the coordinate text of its position, and ""
// with no marker. The same text goes to both directions actions.
std::string LXPlaceDetailsViewController::stringForDirections() const {
    if (!m_marker) {
        return "";
    }
    if (m_marker->address()) {
        return *m_marker->address();
    }
    return stringWithCLLocationCoordinate(m_marker->position());
}

void LXPlaceDetailsViewController::closeTapped() {
    if (m_delegate) {
        m_delegate->hideDetailViewAnimated(true);
    }
    // Counted as a significant event even when there is no delegate to hide the details.
    Ratewick::userDidSignificantEvent(true);
}

void LXPlaceDetailsViewController::telephoneTapped() {
    // No number, no alert: a "tel:" address without one would dial nothing.
    std::optional<std::string> number = detailText(currentDetails(), "international_phone_number");
    if (!number) {
        return;
    }
    // Kept because the alert's dismissal callback receives only the alert and a button index, not
    // the number.
    m_alertNumber = *number;
    std::vector<std::string> buttons{NSLocalizedString("GENERIC_COPY")};
    std::optional<std::string> url = urlForDialTel(*number);
    // Dial is added only when the device can open the "tel:" URL. The cancel button is index 0,
    // Copy is 1, and Dial, when present, is 2; didDismissWithButtonIndex relies on this order.
    if (url && UIApplication::sharedApplication().canOpenURL(*url)) {
        buttons.push_back(NSLocalizedString("GENERIC_DIAL"));
    }
    // The aliasing shared_ptr shares ownership of the whole controller while pointing at its
    // alert-delegate base, so the alert holds the screen alive while it is shown.
    auto alert = std::make_shared<UIAlertView>(
        "", *number,
        std::shared_ptr<UIAlertViewDelegate>(shared_from_this(), static_cast<UIAlertViewDelegate*>(this)),
        NSLocalizedString("GENERIC_CLOSE"), buttons);
    alert->setTag(kTelephoneAlertTag);
    alert->show();
}

void LXPlaceDetailsViewController::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    if (alertView.tag() == kTelephoneAlertTag) {
        // Index 2 exists only when Dial was added, and the URL is rebuilt from the stored number.
        // Index 0 (Close) does nothing.
        if (buttonIndex == 2) {
            if (std::optional<std::string> url = urlForDialTel(m_alertNumber)) {
                UIApplication::sharedApplication().openURL(*url);
            }
        } else if (buttonIndex == 1) {
            UIPasteboard::generalPasteboard().setString(m_alertNumber);
        }
    } else if (alertView.tag() == kRecorderAlertTag) {
        // Any button of the route-recorder alert counts as a significant event.
        Ratewick::userDidSignificantEvent(true);
    }
}

void LXPlaceDetailsViewController::websiteTapped() {
    std::optional<std::string> website = detailText(currentDetails(), "website");
    if (!website) {
        return;
    }
    // The analytics event is logged only when a places key exists, and "host" is added only when
    // one can be taken from the website. Logging happens even if the page below is never opened.
    if (std::optional<std::string> key = currentPlacesKey()) {
        std::map<std::string, std::string> parameters{{"url", *website}, {"googleID", *key}};
        if (std::string host = LXBridgeHosts::hostOf(*website); !host.empty()) {
            parameters["host"] = host;
        }
        AnalyticsClient::sharedClient().logEvent(kWebsiteEvent, parameters);
    }
    const std::string domain = LXBridgeHosts::pageDomain();
    // Without a page domain the tap does nothing more.
    if (domain.empty()) {
        return;
    }
    // The website is URL-encoded so that its own "?" and "&" stay inside the redirect's url value
    // instead of splitting the redirect query.
    showWebViewControllerWithURLString("http://" + domain +
                                       "/redirect?url=" + urlEncodeUsingEncoding(*website));
}

void LXPlaceDetailsViewController::showWebViewControllerWithURLString(const std::optional<std::string>& url) {
    if (!url) {
        return;
    }
    presentWrapped(*this, std::make_shared<LXWebViewController>(NSURLRequest::requestWithURL(*url)));
}

void LXPlaceDetailsViewController::streetViewTapped() {
    if (!m_marker) {
        return;
    }
    // Street View looks within kStreetViewRange (100) of the marker. The delegate is an aliasing
    // pointer to this screen, so load failures come back to streetViewLoadDidFailWithErrorMessage.
    presentWrapped(*this,
                   std::make_shared<LXStreetViewViewController>(
                       m_marker->position(), kStreetViewRange,
                       std::shared_ptr<LXStreetViewViewControllerDelegate>(
                           shared_from_this(), static_cast<LXStreetViewViewControllerDelegate*>(this))));
}

void LXPlaceDetailsViewController::photosTapped() {
    const nlohmann::json* details = currentDetails();
    UINavigationController* navigation = navigationController();
    // Needs current details with a "photos" entry and a navigation controller to push onto. The
    // JSON value is handed to the gallery as it stands.
    if (!details || !details->contains("photos") || !navigation) {
        return;
    }
    navigation->pushViewController(std::make_shared<LXPhotoGalleryViewController>((*details)["photos"]),
                                   true);
}

void LXPlaceDetailsViewController::fromTapped() {
    // Needs both a delegate and a marker; otherwise the tap is ignored.
    if (m_delegate && m_marker) {
        m_delegate->makeDirectionsFrom(stringForDirections());
    }
}

void LXPlaceDetailsViewController::toTapped() {
    if (m_delegate && m_marker) {
        m_delegate->makeDirectionsTo(stringForDirections());
    }
}

void LXPlaceDetailsViewController::addBookmarkTapped() {
    if (!m_marker) {
        return;
    }
    // With a naming screen, it receives the proposed name (address, else title) and the coordinate
    // text, and the bookmark is not added here. An empty proposed name is passed as it is.
    if (m_bookmarkNamer) {
        m_bookmarkNamer(m_marker->address().value_or(m_marker->title()),
                        stringWithCLLocationCoordinate(m_marker->position()));
        return;
    }
    // Until the naming screen is given, the place is kept under its proposed name.
    const std::string name = m_marker->address().value_or(m_marker->title());
    // If address and title give "", the coordinate text becomes the title as well. For example, a
    // pin with no address and title "" is saved under its coordinates twice.
    LXBookmarkManager::sharedManager().addBookmarkWithTitle(
        name.empty() ? stringWithCLLocationCoordinate(m_marker->position()) : name,
        stringWithCLLocationCoordinate(m_marker->position()));
}

void LXPlaceDetailsViewController::removeBookmarkTapped() {
    if (!m_marker) {
        return;
    }
    // The bookmark is looked up by the marker's title, so the title must match the one it was
    // saved with.
    LXBookmarkManager::sharedManager().removeBookmarkWithTitle(m_marker->title());
    removeBookmarkPin();
}

void LXPlaceDetailsViewController::removePinTapped() {
    // Only a bookmark marker takes the bookmark path. Every other type, and no marker at all, goes
    // through removeDroppedPin.
    if (m_marker && m_marker->markerType() == LXMarkerTypeBookmark) {
        removeBookmarkPin();
    } else {
        removeDroppedPin();
    }
}

void LXPlaceDetailsViewController::removeBookmarkPin() {
    if (m_delegate) {
        m_delegate->removeBookmarkMarker();
        m_delegate->hideDetailViewAnimated(true);
    }
    // The delegate removes the marker and hides the details first. clear() and the significant
    // event follow even without a delegate.
    clear();
    Ratewick::userDidSignificantEvent(true);
}

void LXPlaceDetailsViewController::removeDroppedPin() {
    if (m_delegate) {
        m_delegate->removeDroppedMarker();
        m_delegate->hideDetailViewAnimated(true);
    }
    clear();
    Ratewick::userDidSignificantEvent(true);
}

void LXPlaceDetailsViewController::clearSearchTapped() {
    // Search markers are removed from the map even without a delegate. With one, the search
    // screen's results are replaced by an empty array so the cleared search does not show again.
    LXMapOverlayManager::sharedManager().removeAllSearchMarkers();
    if (m_delegate) {
        m_delegate->hideDetailViewAnimated(true);
        if (const auto& search = m_delegate->searchAutocompleteViewController()) {
            search->setSearchAutocomplete(nlohmann::json::array());
        }
    }
    clear();
    Ratewick::userDidSignificantEvent(true);
}

void LXPlaceDetailsViewController::alarmsTapped() {
    UINavigationController* navigation = navigationController();
    if (!navigation || !m_marker) {
        return;
    }
    // The editor is pushed first and given the location only after kAlarmLocationDelay (0.1 s).
    // The weak pointer means an editor that was popped and freed in the meantime is skipped.
    auto editor = std::make_shared<LXEditAlarmFenceViewController>(nullptr);
    navigation->pushViewController(editor, true);
    // The position as it is now: the marker may be gone or replaced by the time the editor asks.
    const CLLocationCoordinate2D position = m_marker->position();
    std::weak_ptr<LXEditAlarmFenceViewController> weakEditor = editor;
    RunLoop::main().postAfter(
        kAlarmLocationDelay,
        [weakEditor, position] {
            if (auto alarm = weakEditor.lock()) {
                alarm->setAlarmLocation(position);
            }
        },
        this);
}

void LXPlaceDetailsViewController::trackingTapped() {
    LXRouteTrackerManager& recorder = LXRouteTrackerManager::sharedManager();
    // While recording, the tap stops it, shows the completion alert and hides the details. When
    // not recording, it opens the recorder screen, but only if there is a navigation controller.
    if (recorder.isTracking()) {
        recorder.stopTracking();
        auto alert = std::make_shared<UIAlertView>(
            NSLocalizedString("ROUTE_RECORDER_COMPLETE_ALERT_TITLE"),
            NSLocalizedString("ROUTE_RECORDER_COMPLETE_ALERT_MESSAGE"),
            std::shared_ptr<UIAlertViewDelegate>(shared_from_this(), static_cast<UIAlertViewDelegate*>(this)),
            NSLocalizedString("GENERIC_OK"));
        alert->setTag(kRecorderAlertTag);
        alert->show();
        if (m_delegate) {
            m_delegate->hideDetailViewAnimated(true);
        }
    } else if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<LXRouteTrackerViewController>(), true);
    }
    // A new layout is requested in every case, including when neither branch did anything.
    view()->setNeedsLayout();
}
