/*
 * Turns a place into share text and a map link, and sends them to social sheets, mail, messages or
 * the pasteboard. LXShareablePlace is a snapshot taken from a marker. LXPlaceSharing gets a fresh
 * one from its place source, and a presenter from its presenter source, each time a share starts,
 * so both match the screen at tap time. Composer completions come back through weak references and
 * end in finished(), which counts completed non-copy shares as significant events and reports each
 * result to the finished handler. Options choose whether composers animate, whether messages use a
 * form sheet, and whether copying shows a notice.
 */
#include "screens/LXPlaceSharing.h"

#include <cmath>
#include <limits>

#include "core/companion/Ratewick.h"
#include "core/managers/LXMarker.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIViewController.h"

namespace {

// The zoom as a whole number toward zero; a camera never holds a zoom
// outside int's range, but a value from a stored camera is not trusted to.
int wholeZoom(float zoom) {
    // NaN and infinities give 0.
    if (!std::isfinite(zoom)) {
        return 0;
    }
    // Truncates toward zero, so 14.9 gives 14 and -3.7 gives -3. The clamp happens in double
    // before the cast, because converting a double outside int's range to int is undefined.
    const double cut = std::trunc(static_cast<double>(zoom));
    return static_cast<int>(std::clamp(cut, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

LXShareablePlace LXShareablePlace::fromMarker(const LXMarker& marker, float zoom) {
    LXShareablePlace place;
    place.title = marker.title();
    place.address = marker.address();
    // Only a dropped-pin marker counts as dropped; every other type takes the map-pin fallback
    // name. The zoom comes from the caller.
    place.droppedPin = marker.markerType() == LXMarkerTypeDroppedPin;
    place.position = marker.position();
    place.zoom = zoom;
    return place;
}

LXPlaceSharing::LXPlaceSharing(PlaceSource place, PresenterSource presenter, Options options)
    : m_place(std::move(place)), m_presenter(std::move(presenter)), m_options(options) {}

// Title and address are joined by a space: "Cafe" and "1 Main St" give "Cafe 1 Main St". An empty
// title leaves the address alone. If both are empty, the localized pin name is used.
std::string LXPlaceSharing::placeName(const LXShareablePlace& place) {
    std::string name = place.title;
    if (place.address && !place.address->empty()) {
        name += name.empty() ? *place.address : " " + *place.address;
    }
    if (name.empty()) {
        name = NSLocalizedString(place.droppedPin ? "PIN_TITLE_DROPPED_PIN" : "PIN_TITLE_MAP_PIN");
    }
    return name;
}

std::string LXPlaceSharing::urlForShare(const LXShareablePlace& place) {
    const double latitude = place.position.latitude;
    const double longitude = place.position.longitude;
    // Each coordinate is written unsigned, with six decimals and a hemisphere letter; zero counts
    // as N or E. For example, -33.865 and 151.2 give "33.865000S" and "151.200000E".
    const std::string latitudePart = stringWithFormat("%f%@", std::fabs(latitude), latitude >= 0 ? "N" : "S");
    const std::string longitudePart =
        stringWithFormat("%f%@", std::fabs(longitude), longitude >= 0 ? "E" : "W");
    // The parentheses are escaped with the name, so nothing of the name can end the query value.
    const std::string namePart = urlEncodeUsingEncoding(stringWithFormat("(%@)", placeName(place)));
    // The host comes from settings, falling back to the default. A zoom of 14.6 ends the link with
    // "&z=14".
    const std::string host = Settings::shared().valueOr(kShareMapHostSetting, kDefaultShareMapHost);
    return host + stringWithFormat("/maps?q=%@+%@+%@&z=%i", latitudePart, longitudePart, namePart,
                                   wholeZoom(place.zoom));
}

std::string LXPlaceSharing::stringForShare(const LXShareablePlace& place) {
    return placeName(place);
}

std::string LXPlaceSharing::stringForShareExt(const LXShareablePlace& place) {
    // The name, a blank line, then the link. Mail and messages use this; social sheets get the
    // name and the link separately.
    return stringWithFormat("%@\n\n%@", placeName(place), urlForShare(place));
}

const char* LXPlaceSharing::targetName(Target target) {
    switch (target) {
        case Target::Facebook:
            return "Facebook";
        case Target::Twitter:
            return "Twitter";
        case Target::Mail:
            return "Mail";
        case Target::Message:
            return "Message";
        case Target::Copy:
            return "Copy";
    }
    // Reached only for a value outside the five enumerators.
    return "?";
}

void LXPlaceSharing::showUnavailable(const char* messageKey) {
    // The alert has no delegate, so its dismissal is never reported and never reaches finished().
    auto alert =
        std::make_shared<UIAlertView>("", NSLocalizedString(messageKey), std::weak_ptr<UIAlertViewDelegate>(),
                                      NSLocalizedString("GENERIC_OK"));
    alert->show();
}

void LXPlaceSharing::shareFacebook() {
    shareSocial(SLServiceTypeFacebook, Target::Facebook, "ERROR_NOTICE_TEXT_FACEBOOK_NOT_SIGNED_IN");
}

void LXPlaceSharing::shareTwitter() {
    shareSocial(SLServiceTypeTwitter, Target::Twitter, "ERROR_NOTICE_TEXT_TWITTER_NOT_SIGNED_IN");
}

void LXPlaceSharing::shareSocial(const char* serviceType, Target target, const char* unavailableKey) {
    // The presenter is fetched before the availability check, yet an unavailable service shows its
    // alert even when there is no presenter. A missing sheet or presenter is only logged.
    UIViewController* presenter = m_presenter ? m_presenter() : nullptr;
    if (!SLComposeViewController::isAvailableForServiceType(serviceType)) {
        showUnavailable(unavailableKey);
        return;
    }
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(serviceType);
    if (!sheet || !presenter) {
        LXLog("no {} sheet to show", targetName(target));
        return;
    }
    const LXShareablePlace place = m_place();
    sheet->addURL(urlForShare(place));
    sheet->setInitialText(stringForShare(place));
    std::weak_ptr<LXPlaceSharing> weakSelf = weak_from_this();
    // The handler holds the sharing object weakly, so a sheet that outlives it reports nothing.
    // Only Done counts as completed.
    sheet->setCompletionHandler([weakSelf, target](SLComposeViewControllerResult result) {
        if (auto self = weakSelf.lock()) {
            self->finished(target, result == SLComposeViewControllerResult::Done);
        }
    });
    presentViewController(*presenter, sheet, false, true, nullptr);
}

void LXPlaceSharing::shareEmail() {
    UIViewController* presenter = m_presenter ? m_presenter() : nullptr;
    // No mail account shows an alert; a missing presenter ends the share silently.
    if (!MFMailComposeViewController::canSendMail()) {
        showUnavailable("ERROR_NOTICE_TEXT_NO_EMAIL_ACCOUNTS");
        return;
    }
    if (!presenter) {
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->setMailComposeDelegate(weak_from_this());
    // Plain text: the place's name goes into the body as it stands and never as markup.
    composer->setMessageBody(stringForShareExt(m_place()), false);
    composer->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    composer->setModalTransitionStyle(UIModalTransitionStyle::CoverVertical);
    presentViewController(*presenter, composer, m_options.animateComposers, true, nullptr);
}

void LXPlaceSharing::shareSMS() {
    UIViewController* presenter = m_presenter ? m_presenter() : nullptr;
    if (!MFMessageComposeViewController::canSendText()) {
        showUnavailable("ERROR_NOTICE_TEXT_SMS_UNAVAILABLE");
        return;
    }
    if (!presenter) {
        return;
    }
    auto composer = std::make_shared<MFMessageComposeViewController>();
    composer->setBody(stringForShareExt(m_place()));
    composer->setMessageComposeDelegate(weak_from_this());
    // Messages use a form sheet only when the option asks for it; otherwise the composer keeps its
    // default presentation style.
    if (m_options.messageAsFormSheet) {
        composer->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    }
    presentViewController(*presenter, composer, m_options.animateComposers, true, nullptr);
}

void LXPlaceSharing::shareCopy() {
    // Only the link is copied, not the name text. The notice needs both the option and a
    // presenter.
    UIPasteboard::generalPasteboard().setString(urlForShare(m_place()));
    if (m_options.noticeOnCopy) {
        if (UIViewController* presenter = m_presenter ? m_presenter() : nullptr) {
            presentNoticeWithTitle(*presenter, NSLocalizedString("SUCCESS_NOTICE_TEXT_LINK_COPIED"),
                                   "success");
        }
    }
    // Copy reports straight to the handler, bypassing finished(), so a copy never counts as a
    // significant event.
    if (m_finished) {
        m_finished(Target::Copy, true);
    }
}

void LXPlaceSharing::mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                              MFMailComposeResult result,
                                                              const std::optional<NSError>&) {
    // The composer is dismissed through whatever controller presented it. Only Sent counts as
    // completed; saved, cancelled and failed all report false.
    if (UIViewController* presenting = controller.presentingViewController()) {
        presenting->dismissViewControllerAnimated(true);
    }
    finished(Target::Mail, result == MFMailComposeResult::Sent);
}

void LXPlaceSharing::messageComposeViewControllerDidFinishWithResult(
    MFMessageComposeViewController& controller, MessageComposeResult result) {
    if (UIViewController* presenting = controller.presentingViewController()) {
        presenting->dismissViewControllerAnimated(true);
    }
    finished(Target::Message, result == MessageComposeResult::Sent);
}

void LXPlaceSharing::finished(Target target, bool completed) {
    // Keeps this object alive should the handler drop its owner's reference.
    auto keep = weak_from_this().lock();
    // Copy is excluded here as well, so a Copy result passed to finished() is not counted either.
    if (completed && target != Target::Copy) {
        Ratewick::userDidSignificantEvent(true);
    }
    if (m_finished) {
        m_finished(target, completed);
    }
}
