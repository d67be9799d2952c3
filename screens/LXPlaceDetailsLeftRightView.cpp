/*
 * Builds a two-label row over a full-size button: a heavy heading in the left three tenths and a
 * right-aligned detail in the other seven tenths. The maker adds the row to its superview and
 * stacks the button beneath both labels. setLeftTitle fills the texts and wires or clears the tap
 * action. resizeForWidth, or resizeInCurrentSuperView with the row width, sizes the labels and
 * grows the row to the taller one. Call setLeftTitle before sizing, since the heights come from
 * the current text.
 */
#include "screens/LXPlaceDetailsLeftRightView.h"

#include <algorithm>

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<LXPlaceDetailsLeftRightView> LXPlaceDetailsLeftRightView::initWithSuperView(UIView& superview,
                                                                                            int tag) {
    auto row = std::make_shared<LXPlaceDetailsLeftRightView>(tag);
    superview.addSubview(row);
    // Added first, so it sits beneath both labels in the stacking order.
    row->addSubview(row->m_button);
    row->addSubview(row->m_leftLabel);
    row->addSubview(row->m_rightLabel);
    return row;
}

LXPlaceDetailsLeftRightView::LXPlaceDetailsLeftRightView(int tag) : LXPlaceDetailsRowView(tag) {
    setBackgroundColor(std::nullopt);
    m_button = UIButton::buttonWithType(UIButtonType::Custom);
    // Follows the row's size between resizes; resizeForWidth still sets it to the bounds
    // explicitly.
    m_button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.98, 1)), UIControlStateNormal);
    m_button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.94, 1)), UIControlStateHighlighted);

    m_leftLabel = std::make_shared<UILabel>();
    m_leftLabel->setFont(appWideHeavyFontWithSize(13));
    m_leftLabel->setTextColor(UIColor::colorWithWhite(0.2, 1));
    // Zero lines lets the label wrap as far as the fitting height in resizeForWidth allows.
    m_leftLabel->setNumberOfLines(0);
    m_leftLabel->setBackgroundColor(UIColor::clearColor());

    m_rightLabel = std::make_shared<UILabel>();
    m_rightLabel->setFont(appWideDefaultFontWithSize(12));
    m_rightLabel->setTextColor(UIColor::colorWithWhite(0.3, 1));
    m_rightLabel->setNumberOfLines(0);
    m_rightLabel->setBackgroundColor(UIColor::clearColor());
    m_rightLabel->setTextAlignment(NSTextAlignment::Right);
}

void LXPlaceDetailsLeftRightView::setLeftTitle(const std::string& title, const std::string& detail,
                                               std::function<void()> action) {
    m_leftLabel->setText(title);
    m_rightLabel->setText(detail);
    // Tested before the move, because the move leaves `action` unusable.
    const bool reacts = static_cast<bool>(action);
    setButtonAction(*m_button, std::move(action));
    // Without an action the labels take the button's normal grey, and the highlighted image below
    // is set to that same grey, so a touch changes nothing on screen. With an action, clear labels
    // let the darker highlight show through.
    const UIColor labelBackground = reacts ? UIColor::clearColor() : UIColor::colorWithWhite(0.98, 1);
    m_leftLabel->setBackgroundColor(labelBackground);
    m_rightLabel->setBackgroundColor(labelBackground);
    m_button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(reacts ? 0.94 : 0.98, 1)),
                                 UIControlStateHighlighted);
}

void LXPlaceDetailsLeftRightView::resizeInCurrentSuperView() {
    resizeForWidth(rowWidth());
}

void LXPlaceDetailsLeftRightView::resizeForWidth(double width) {
    // Example: width 300 gives a = 290, left 87 and right 203. The right label starts at 92 and
    // ends at 295, which leaves 5 on each side.
    const double a = width - kMargin;
    const double left = a * 3 / 10;
    const double right = a * 7 / 10;
    const double hl = m_leftLabel->sizeThatFits({left, 100}).height;
    const double hr = m_rightLabel->sizeThatFits({right, 100}).height;
    m_leftLabel->setFrame({CGPoint{5, 5}, CGSize{left, hl}});
    m_rightLabel->setFrame({CGPoint{left + 5, 5}, CGSize{right, hr}});
    // Keeps the origin the screen set and adds 5 above and 5 below the taller label.
    setFrame({frame().origin, CGSize{width, std::max(hl, hr) + 10}});
    m_button->setFrame(bounds());
}
