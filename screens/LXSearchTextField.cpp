// The search box: its look, its lock as first responder and its rectangles.

#include "screens/LXSearchTextField.h"

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"

// Sets the look once: the 15-point app font, black text, a dark gray tint, the search return key,
// and a black-tinted magnifier sized to its image as the left view.
LXSearchTextField::LXSearchTextField(const CGRect& frame) : UITextField(frame) {
    setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    setFont(appWideDefaultFontWithSize(15));
    setTextColor(UIColor::blackColor());
    setClearButtonMode(UITextFieldViewModeAlways);
    setReturnKeyType(UIReturnKeySearch);
    setTintColor(UIColor::darkGrayColor());
    auto magnifier = std::make_shared<UIImageView>(
        tintedImageWithStartColor(UIImage::imageNamed("mini_search"), UIColor::blackColor(), std::nullopt));
    magnifier->sizeToFit();
    setLeftView(magnifier);
    setLeftViewMode(UITextFieldViewModeAlways);
}

// Clearing the lock first makes canResignFirstResponder answer true, so the resign that follows
// can succeed.
bool LXSearchTextField::forceResignFirstResponder() {
    m_lockedAsFirstResponder = false;
    return resignFirstResponder();
}

CGRect LXSearchTextField::leftViewRectForBounds(const CGRect& bounds) const {
    // Under 30 points high, the icon sits at x 8 and is exactly centred; taller bounds use x 10
    // and one point lower. Height 44 with a 16-point icon gives y 15.
    const bool low = bounds.size.height < 30;
    const CGSize size = leftView() ? leftView()->frame().size : CGSizeZero;
    return {CGPoint{low ? 8.0 : 10.0, (low ? 0.0 : 1.0) + (bounds.size.height - size.height) * 0.5}, size};
}

CGRect LXSearchTextField::insetTextRect(const CGRect& rect, const CGRect& bounds) {
    // Bounds taller than 22 get a 6-point inset and 2 points more height; others get 4 and no
    // extra height. The width loses the inset.
    const bool tall = bounds.size.height > 22;
    const double inset = tall ? 6 : 4;
    return {CGPoint{rect.origin.x + inset, rect.origin.y},
            CGSize{rect.size.width - inset, rect.size.height + (tall ? 2 : 0)}};
}

CGRect LXSearchTextField::textRectForBounds(const CGRect& bounds) const {
    return insetTextRect(UITextField::textRectForBounds(bounds), bounds);
}

CGRect LXSearchTextField::editingRectForBounds(const CGRect& bounds) const {
    return insetTextRect(UITextField::editingRectForBounds(bounds), bounds);
}

CGRect LXSearchTextField::clearButtonRectForBounds(const CGRect& bounds) const {
    CGRect rect = UITextField::clearButtonRectForBounds(bounds);
    // Under 30 points high, the clear button moves 3 right and 1 down and shrinks by 2 each way.
    if (bounds.size.height < 30) {
        rect = {CGPoint{rect.origin.x + 3, rect.origin.y + 1},
                CGSize{rect.size.width - 2, rect.size.height - 2}};
    }
    return rect;
}

UIEdgeInsets LXSearchTextField::alignmentRectInsets() const {
    // A device without an idiom counts as a phone.
    const bool phone = UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad;
    // A phone with a screen scale above 2 gets 12 points on the right; any other device gets 8.
    return {0, 0, 0, phone && UIScreen::mainScreen().scale() > 2 ? 12.0 : 8.0};
}
