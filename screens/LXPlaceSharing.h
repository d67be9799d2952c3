#pragma once
// Sharing one place: the name the app gives it, a link to it on the vendor's
// public web map, the two share texts, and the five share targets (Facebook
// and Twitter compose sheets, a mail, a text message, the link copied to the
// pasteboard). Place details and the sibling edition's info window share
// through it; each hands in the place as it is at the moment of sharing, the
// controller that presents the sheets, and what to do when a target is done.
//
// A composer holds its delegate weakly, so whoever shares keeps this object
// alive while a sheet is up. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/messageui/MFMessageComposeViewController.h"
#include "screens/LXPlaceDetailsShareView.h"

class LXMarker;
class UIViewController;

// The place as it is shared: the marker's texts and position and the map's zoom.
struct LXShareablePlace {
    std::string title;
    std::optional<std::string> address;
    bool droppedPin = false;
    CLLocationCoordinate2D position{0, 0};
    // The map camera's zoom, single precision as the camera keeps it.
    float zoom = 0;

    static LXShareablePlace fromMarker(const LXMarker& marker, float zoom);
};

class LXPlaceSharing : public MFMailComposeViewControllerDelegate,
                       public MFMessageComposeViewControllerDelegate,
                       public LXPlaceDetailsShareViewDelegate,
                       public std::enable_shared_from_this<LXPlaceSharing> {
public:
    // The setting holding the URL prefix of the public web map the link points to.
    static constexpr const char* kShareMapHostSetting = "hosts.shareMapWeb";
    static constexpr const char* kDefaultShareMapHost = "https://maps.google.com";

    enum class Target { Facebook, Twitter, Mail, Message, Copy };

    struct Options {
        // Place details animate the mail and message composers in and give
        // the message composer a form sheet; the info window does neither.
        bool animateComposers = true;
        bool messageAsFormSheet = true;
        // Place details confirm a copied link with a success banner on the presenter.
        bool noticeOnCopy = true;

        static Options placeDetails() { return {}; }
        static Options infoWindow() { return {false, false, false}; }
    };

    using PlaceSource = std::function<LXShareablePlace()>;
    using PresenterSource = std::function<UIViewController*()>;
    // After a target has finished (a sheet closed, the link copied); `completed`
    // is true for a post done, a message sent or a link copied.
    using FinishedHandler = std::function<void(Target target, bool completed)>;

    LXPlaceSharing(PlaceSource place, PresenterSource presenter, Options options = Options::placeDetails());

    void setFinishedHandler(FinishedHandler handler) { m_finished = std::move(handler); }

    // --- Texts (pure: each works on the place it is given) ---
    // The title, then the address after one space; a place without either is
    // a dropped pin or a map pin by its kind.
    static std::string placeName(const LXShareablePlace& place);
    // "PREFIX/maps?q=LAT+LNG+(NAME)&z=ZOOM": both parts as absolute values
    // with N/S and E/W, the name parenthesised and percent-escaped as a
    // whole, the zoom cut toward zero.
    static std::string urlForShare(const LXShareablePlace& place);
    static std::string stringForShare(const LXShareablePlace& place);
    // The name, an empty line, the link.
    static std::string stringForShareExt(const LXShareablePlace& place);

    // --- The five targets ---
    void shareFacebook() override;
    void shareTwitter() override;
    void shareEmail() override;
    void shareSMS() override;
    void shareCopy() override;

    void mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                  MFMailComposeResult result,
                                                  const std::optional<NSError>& error) override;
    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                         MessageComposeResult result) override;

    static const char* targetName(Target target);

private:
    void shareSocial(const char* serviceType, Target target, const char* unavailableKey);
    void showUnavailable(const char* messageKey);
    void finished(Target target, bool completed);

    PlaceSource m_place;
    PresenterSource m_presenter;
    Options m_options;
    FinishedHandler m_finished;
};
