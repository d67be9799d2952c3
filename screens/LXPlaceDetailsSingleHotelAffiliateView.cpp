/*
 * Builds a tappable affiliate row: a logo at the left, a right-aligned promotional label and a
 * disclosure arrow at the right, all over a button that fills the row. The logo comes from a
 * bundled image when the given name passes isResourceImageName and the image exists; otherwise it
 * is loaded lazily from the URL. A tap calls the stored action with the row itself. layoutSubviews
 * places the logo at a fixed spot and pins the arrow and label to the right edge.
 */
#include "screens/LXPlaceDetailsSingleHotelAffiliateView.h"

#include <algorithm>

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "screens/LXLazyImageView.h"

namespace {

constexpr double kLogoX = 10;
constexpr double kLogoY = 2;
constexpr double kArrowWidth = 12;
constexpr double kArrowHeight = 15;
constexpr double kArrowRightInset = 10;
constexpr double kTextRightInset = 30;

}  // namespace

bool LXPlaceDetailsSingleHotelAffiliateView::isResourceImageName(const std::string& name) {
    // Rejects empty names and names made only of dots, such as "." or "..".
    if (name.empty() || std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) {
        return false;
    }
    // Only letters, digits, dot, underscore and hyphen pass: "hotel_logo-2.png" is accepted, while
    // "a/b.png" or a name with a space is not.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

LXPlaceDetailsSingleHotelAffiliateView::LXPlaceDetailsSingleHotelAffiliateView(
    const std::optional<std::string>& imageURL, const std::optional<std::string>& imageName,
    std::optional<std::string> affiliateLink, const std::string& promoText, Action action)
    : m_affiliateLink(std::move(affiliateLink)), m_action(std::move(action)) {
    m_button = UIButton::buttonWithType(UIButtonType::Custom);
    // Takes the bounds at construction; the autoresizing mask keeps the button covering the row as
    // the row's size changes.
    m_button->setFrame(bounds());
    m_button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.98)), UIControlStateNormal);
    m_button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.94)), UIControlStateHighlighted);
    // The button lives inside the row, so the row outlives every tap it sends.
    m_button->addTarget(
        this, [this](UIControl&, const UIEvent*) { buttonTapped(); }, UIControlEventTouchUpInside);

    // One view shows the logo whichever way it comes, so it is fitted the same way.
    m_imageView = std::make_shared<LXLazyImageView>();
    m_imageView->setAutoresizingMask(UIViewAutoresizingNone);
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    std::shared_ptr<UIImage> bundled;
    // An absent or unacceptable name skips the bundle lookup and falls through to the URL.
    if (imageName && isResourceImageName(*imageName)) {
        bundled = UIImage::imageNamedIfPresent(*imageName);
    }
    if (bundled) {
        m_imageView->setImage(bundled);
    } else if (imageURL) {
        // Stored only when the logo is loaded from the URL.
        m_logoURL = imageURL;
        m_imageView->loadImageAtURL(*imageURL);
    }

    m_callToActionLabel = std::make_shared<UILabel>();
    m_callToActionLabel->setText(promoText);
    m_callToActionLabel->setTextAlignment(NSTextAlignment::Right);
    m_callToActionLabel->setFont(appWideMediumFontWithSize(12));
    m_callToActionLabel->setTextColor(UIColor::colorWithWhite(0.3));

    m_disclosureImageView = std::make_shared<UIImageView>(tintedImageWithStartColor(
        UIImage::imageNamed("next_route_step"), UIColor::colorWithWhite(0.3), std::nullopt));
    // Stretched to exactly the 12 × 15 frame set in layoutSubviews.
    m_disclosureImageView->setContentMode(UIViewContentMode::ScaleToFill);

    // The button is added first, so the logo, label and arrow sit above it.
    addSubview(m_button);
    addSubview(m_imageView);
    addSubview(m_callToActionLabel);
    addSubview(m_disclosureImageView);
}

void LXPlaceDetailsSingleHotelAffiliateView::buttonTapped() {
    if (m_action) {
        // A copy: the action may remove this row.
        Action action = m_action;
        action(*this);
    }
}

void LXPlaceDetailsSingleHotelAffiliateView::layoutSubviews() {
    // The base layout runs first; the frames below are then set explicitly.
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    m_imageView->setFrame(CGRect{CGPoint{kLogoX, kLogoY}, CGSize{kLogoWidth, kLogoHeight}});
    // Example: a 300 × 40 row puts the arrow at x 278, y 12.5.
    m_disclosureImageView->setFrame(
        CGRect{CGPoint{size.width - kArrowRightInset - kArrowWidth, (size.height - kArrowHeight) * 0.5},
               CGSize{kArrowWidth, kArrowHeight}});
    // The label is first sized to its text so its right edge can be pinned 30 from the row's
    // right, to the left of the arrow. In the example, a label 80 wide starts at x 190.
    m_callToActionLabel->sizeToFit();
    const CGSize text = m_callToActionLabel->frame().size;
    m_callToActionLabel->setFrame(
        CGRect{CGPoint{size.width - kTextRightInset - text.width, (size.height - text.height) * 0.5}, text});
}
