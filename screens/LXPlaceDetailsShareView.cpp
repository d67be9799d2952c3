/*
 * Builds the sharing row: five image buttons in equal columns, with four dividers between them.
 * The kShareButtons table pairs each position with its image name and the delegate method it
 * calls, so button i, the accessor for index i and table entry i correspond. Taps reach the
 * delegate through a weak pointer that is locked at tap time. resizeInCurrentSuperView lays out
 * the columns from the superview's width.
 */
#include "screens/LXPlaceDetailsShareView.h"

#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

namespace {

constexpr double kRowInset = 10;
constexpr double kButtonInset = 3;
constexpr double kButtonHeight = 26;
// Dividers are 28 high, 2 taller than the buttons.
constexpr double kDividerHeight = 28;
// The icon's inset within each button, on all four sides.
constexpr double kImageInset = 3;

// One table entry: the image resource name and the delegate member function that a tap calls.
struct ShareButton {
    const char* image;
    void (LXPlaceDetailsShareViewDelegate::*action)();
};

// The order sets the buttons from left to right and must match the indices the accessors read.
constexpr ShareButton kShareButtons[] = {
    {"facebook", &LXPlaceDetailsShareViewDelegate::shareFacebook},
    {"twitter", &LXPlaceDetailsShareViewDelegate::shareTwitter},
    {"email", &LXPlaceDetailsShareViewDelegate::shareEmail},
    {"sms", &LXPlaceDetailsShareViewDelegate::shareSMS},
    {"link", &LXPlaceDetailsShareViewDelegate::shareCopy},
};

}  // namespace

std::shared_ptr<LXPlaceDetailsShareView> LXPlaceDetailsShareView::initWithSuperView(
    UIView& superView, std::weak_ptr<LXPlaceDetailsShareViewDelegate> delegate) {
    auto row = std::make_shared<LXPlaceDetailsShareView>(std::move(delegate));
    superView.addSubview(row);
    return row;
}

LXPlaceDetailsShareView::LXPlaceDetailsShareView(std::weak_ptr<LXPlaceDetailsShareViewDelegate> delegate)
    : LXPlaceDetailsRowView(kTag), m_delegate(std::move(delegate)) {
    // m_buttons has five slots, the same count as kShareButtons, so index i stays within the
    // table.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.94)), UIControlStateNormal);
        button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.9)), UIControlStateHighlighted);
        // Copied out of the table so the closure captures only the member pointer.
        const auto action = kShareButtons[i].action;
        // The delegate is looked up at each tap: the row never keeps the screen alive.
        std::weak_ptr<LXPlaceDetailsShareViewDelegate> weakDelegate = m_delegate;
        button->addTarget(
            this,
            [weakDelegate, action](UIControl&, const UIEvent*) {
                // If the delegate is gone the tap does nothing; otherwise the member pointer is
                // invoked on the delegate.
                if (auto delegate = weakDelegate.lock()) {
                    ((*delegate).*action)();
                }
            },
            UIControlEventTouchUpInside);
        applyShadowForPlaceDetailsButton(*button);
        button->setImage(tintedImageNamed(kShareButtons[i].image), UIControlStateNormal);
        button->setImageEdgeInsets(UIEdgeInsets{kImageInset, kImageInset, kImageInset, kImageInset});
        // Keeps the icon's proportions inside the inset area.
        button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
        addSubview(button);
        m_buttons[i] = button;
    }
    for (auto& divider : m_dividers) {
        // Starts at zero size; resizeInCurrentSuperView gives each divider its frame.
        divider = std::make_shared<UIView>(CGRectZero);
        divider->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        divider->setBackgroundColor(UIColor::colorWithWhite(0.44, 0.2));
        addSubview(divider);
    }
}

std::shared_ptr<UIImage> LXPlaceDetailsShareView::tintedImageNamed(const std::string& name) {
    return tintedImageWithStartColor(UIImage::imageNamed(name), UIColor::colorWithWhite(0.3), std::nullopt);
}

void LXPlaceDetailsShareView::resizeInCurrentSuperView() {
    UIView* container = superview();
    // Without a container, the row keeps its current frame.
    if (!container) {
        return;
    }
    const double width = container->bounds().size.width - kRowInset;
    setFrame(CGRect{CGPoint{0, 0}, CGSize{width, kHeight}});
    // Example: a container 310 wide gives width 300 and column 60. The buttons start at 3, 63,
    // 123, 183 and 243 and are each 54 wide.
    const double column = width / static_cast<double>(m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setFrame(CGRect{CGPoint{column * static_cast<double>(i) + kButtonInset, kButtonInset},
                                      CGSize{column - 2 * kButtonInset, kButtonHeight}});
        // Rounds the frame to whole points, because column widths can be fractional.
        integraliseFrame(*m_buttons[i]);
    }
    for (size_t j = 0; j < m_dividers.size(); ++j) {
        m_dividers[j]->setFrame(CGRect{CGPoint{0, 0}, CGSize{1, kDividerHeight}});
        // Divider j sits on the boundary after column j, centred vertically; in the example that
        // is 60, 120, 180 and 240.
        setCenterAndIntegralise(*m_dividers[j], CGPoint{column * static_cast<double>(j + 1), kHeight / 2});
    }
}
