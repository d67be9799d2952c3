/*
 * Builds and lays out the two-picture row. makeThumb and makeCaption style each picture and
 * caption, the constructor wires taps straight to the delegate, and the two setters record
 * availability and start image loads. resizeInCurrentSuperView reads the two availability flags to
 * show one picture at full width, two side by side, or collapse the row to a zero frame. Both
 * flags start false, so the setters must run before resizing for any picture to show.
 */
#include "screens/LXPlaceDetailsStreetViewPhotosView.h"

#include "core/settings/LXProjectSettings.h"
#include "core/ui/UIFont_additions.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPlaceDetailsRowDelegate.h"

namespace {

constexpr double kCaptionHeight = 20;
constexpr double kInset = 4;

// The tap closure is moved into the recognizer; user interaction must be enabled for the image
// view to get taps, and aspect fill with clipping crops the picture to its frame.
std::shared_ptr<LXLazyImageView> makeThumb(std::function<void()> tapped) {
    auto thumb = std::make_shared<LXLazyImageView>();
    thumb->setBackgroundColor(UIColor::colorWithWhite(0.94, 1));
    thumb->setContentMode(UIViewContentMode::ScaleAspectFill);
    thumb->setClipsToBounds(true);
    thumb->setUserInteractionEnabled(true);
    thumb->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        [tapped = std::move(tapped)](UIGestureRecognizer&) { tapped(); }));
    return thumb;
}

std::shared_ptr<UILabel> makeCaption(const std::string& text) {
    auto label = std::make_shared<UILabel>();
    label->setTextAlignment(NSTextAlignment::Center);
    label->setTextColor(UIColor::colorWithWhite(0.2, 1));
    label->setFont(appWideHeavyFontWithSize(14));
    label->setBackgroundColor(UIColor::colorWithWhite(0.98, 1));
    label->setText(text);
    return label;
}

}  // namespace

std::shared_ptr<LXPlaceDetailsStreetViewPhotosView> LXPlaceDetailsStreetViewPhotosView::initWithSuperView(
    UIView& superview, LXPlaceDetailsRowDelegate* delegate) {
    auto row = std::make_shared<LXPlaceDetailsStreetViewPhotosView>(delegate);
    superview.addSubview(row);
    row->addSubview(row->m_photoThumb);
    row->addSubview(row->m_photoLabel);
    row->addSubview(row->m_streetViewThumb);
    row->addSubview(row->m_streetViewLabel);
    row->addSubview(row->m_divider);
    return row;
}

LXPlaceDetailsStreetViewPhotosView::LXPlaceDetailsStreetViewPhotosView(LXPlaceDetailsRowDelegate* delegate)
    : LXPlaceDetailsRowView(kTag), m_delegate(delegate) {
    // The lambdas capture the delegate pointer itself, so the delegate must outlive the thumbs.
    m_photoThumb = makeThumb([delegate] { delegate->photosTapped(); });
    m_streetViewThumb = makeThumb([delegate] { delegate->streetViewTapped(); });
    m_photoLabel = makeCaption(stringWithFormat(NSLocalizedString("PLACE_DETAILS_HEADING_PHOTOS_FORMAT")));
    m_streetViewLabel = makeCaption(NSLocalizedString("GENERIC_STREET_VIEW"));
    m_divider = makeDivider();
}

std::string LXPlaceDetailsStreetViewPhotosView::thumbURLForLatLng(CLLocationCoordinate2D latLng) {
    // Asks for a square still of kThumbSize by kThumbSize at the coordinate, built with keys from
    // the project settings.
    return streetViewURLStringWithSize({kThumbSize, kThumbSize}, latLng,
                                       LXProjectSettings::googleBrowserKey(),
                                       LXProjectSettings::googleStreetViewSecret());
}

std::string LXPlaceDetailsStreetViewPhotosView::thumbURLForPhotoDetails(const nlohmann::json& details) {
    if (!details.is_array() || details.empty()) {
        return "";
    }
    // Only the first photo is used; a non-object entry or a missing or non-text url yields "",
    // which callers treat as nothing to load.
    const nlohmann::json& first = details[0];
    if (!first.is_object() || !first.contains("url") || !first["url"].is_string()) {
        return "";
    }
    return first["url"].get<std::string>();
}

void LXPlaceDetailsStreetViewPhotosView::setStreetViewAvaliable(bool available,
                                                                CLLocationCoordinate2D latLng) {
    m_streetViewAvaliable = available;
    // The still's address is rebuilt and requested on every call, even for an unchanged
    // coordinate.
    m_streetViewThumbURL = thumbURLForLatLng(latLng);
    m_latLng = latLng;
    if (!m_streetViewThumbURL.empty()) {
        m_streetViewThumb->loadImageAtURL(m_streetViewThumbURL);
    }
}

void LXPlaceDetailsStreetViewPhotosView::setPhotosAvaliable(bool available, const nlohmann::json& details) {
    // Once details were given, the same details again return early, so layouts do not redo the
    // caption and load; the available flag is then kept from the earlier call.
    if (m_photosGiven && details == m_photoDetails) {
        return;
    }
    m_photosGiven = true;
    m_photosAvaliable = available;
    m_photoDetails = details;
    // The caption counts the list's entries; null or a non-list gives 0.
    const int64_t count = details.is_array() ? static_cast<int64_t>(details.size()) : 0;
    m_photoLabel->setText(stringWithFormat(NSLocalizedString("PLACE_DETAILS_HEADING_PHOTOS_FORMAT"), count));
    const std::string url = thumbURLForPhotoDetails(details);
    if (!url.empty()) {
        m_photoThumb->loadImageAtURL(url);
    }
}

void LXPlaceDetailsStreetViewPhotosView::resizeInCurrentSuperView() {
    const double w = rowWidth();
    setFrame({CGPoint{0, 0}, CGSize{w, kHeight}});
    // With kHeight 130, kInset 4 and kCaptionHeight 20 the picture is 106 tall and its caption
    // starts at y 110, ending at the row's bottom.
    const double picture = kHeight - kInset - kCaptionHeight;
    const double captionY = kInset + picture;
    const bool street = m_streetViewAvaliable;
    const bool photos = m_photosAvaliable;
    m_streetViewThumb->setHidden(!street);
    m_streetViewLabel->setHidden(!street);
    m_photoThumb->setHidden(!photos);
    m_photoLabel->setHidden(!photos);
    if (street && photos) {
        // Each half is w/2 - 8 wide; for w = 300 the still spans x 4 to 146 and the photo 154 to
        // 296, leaving an 8-point gap around the divider at x 150.
        const double half = w / 2 - 8;
        m_streetViewThumb->setFrame({CGPoint{kInset, kInset}, CGSize{half, picture}});
        m_streetViewLabel->setFrame({CGPoint{kInset, captionY}, CGSize{half, kCaptionHeight}});
        m_photoThumb->setFrame({CGPoint{w / 2 + kInset, kInset}, CGSize{half, picture}});
        m_photoLabel->setFrame({CGPoint{w / 2 + kInset, captionY}, CGSize{half, kCaptionHeight}});
        setDividerShown(true);
    } else if (street || photos) {
        LXLazyImageView& thumb = street ? *m_streetViewThumb : *m_photoThumb;
        UILabel& caption = street ? *m_streetViewLabel : *m_photoLabel;
        thumb.setFrame({CGPoint{kInset, kInset}, CGSize{w - 8, picture}});
        caption.setFrame({CGPoint{kInset, captionY}, CGSize{w - 8, kCaptionHeight}});
        setDividerShown(false);
    } else {
        setDividerShown(false);
        // A zero frame is the height that placeRows in the controller treats as taking no space
        // and getting no gap.
        setFrame(CGRectZero);
    }
}

void LXPlaceDetailsStreetViewPhotosView::setDividerShown(bool shown) {
    // The divider sits at the middle of the current frame, so it follows the frame set just
    // before.
    placeDivider(*m_divider, frame().size.width / 2, shown);
}
