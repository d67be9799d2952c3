/*
 * Holds what every place-details row shares: the constructor's tag and background, the width rule,
 * and helpers that make and place action buttons and thin dividers and attach tap actions.
 * Subclasses call the layout helpers after setting their own frame, because each helper reads the
 * row's current frame.
 */
#include "screens/LXPlaceDetailsRowView.h"

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

LXPlaceDetailsRowView::LXPlaceDetailsRowView(int tag) {
    setTag(tag);
    setBackgroundColor(rowBackground());
    // Rows are not stretched by their superview; each row gets its size only from
    // resizeInCurrentSuperView.
    setAutoresizingMask(UIViewAutoresizingNone);
}

double LXPlaceDetailsRowView::rowWidth() const {
    // Zero while the row has no superview.
    return superview() ? superview()->bounds().size.width - kMargin : 0;
}

std::shared_ptr<UIButton> LXPlaceDetailsRowView::makeActionButton() {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.94, 1)), UIControlStateNormal);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.9, 1)), UIControlStateHighlighted);
    button->titleLabel()->setFont(appWideDefaultFontWithSize(12));
    button->setTitleColor(UIColor::colorWithWhite(0.3, 1), UIControlStateNormal);
    applyShadowForPlaceDetailsButton(*button);
    return button;
}

std::shared_ptr<UIView> LXPlaceDetailsRowView::makeDivider() {
    auto divider = std::make_shared<UIView>();
    divider->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    // A grey at 20% opacity.
    divider->setBackgroundColor(UIColor::colorWithWhite(0.44, 0.2));
    return divider;
}

void LXPlaceDetailsRowView::placeDivider(UIView& divider, double x, bool shown) const {
    const double height = frame().size.height;
    // One point wide and 4 shorter than the row, so once centred it leaves 2 clear above and
    // below.
    divider.setFrame({CGPoint{0, 0}, CGSize{1, height - 4}});
    setCenterAndIntegralise(divider, {x, height / 2});
    divider.setHidden(!shown);
}

void LXPlaceDetailsRowView::layoutTwoButtons(UIButton& left, UIButton& right, UIView& divider) const {
    const double w = frame().size.width;
    // Example: width 300 gives half 144. The left button spans 3 to 147, the right spans 153 to
    // 297, and the divider sits at 150 in the 6-point gap.
    const double half = (w - 12) / 2;
    left.setFrame({CGPoint{kButtonInset, kButtonInset}, CGSize{half, kButtonHeight}});
    right.setFrame({CGPoint{half + 9, kButtonInset}, CGSize{half, kButtonHeight}});
    placeDivider(divider, w / 2, true);
}

void LXPlaceDetailsRowView::layoutOneButton(UIButton& button, UIView& divider) const {
    const double w = frame().size.width;
    // Inset 3 on both sides across the full width; the divider is hidden because there is no gap.
    button.setFrame({CGPoint{kButtonInset, kButtonInset}, CGSize{w - 2 * kButtonInset, kButtonHeight}});
    divider.setHidden(true);
}

void LXPlaceDetailsRowView::setButtonAction(UIButton& button, std::function<void()> action) {
    // Drops what this row attached for touch-up-inside before adding the new action, so repeated
    // calls never stack actions; a null action leaves the button with none.
    button.removeTarget(this, UIControlEventTouchUpInside);
    if (action) {
        button.addTarget(
            this, [action = std::move(action)](UIControl&, const UIEvent*) { action(); },
            UIControlEventTouchUpInside);
    }
}
