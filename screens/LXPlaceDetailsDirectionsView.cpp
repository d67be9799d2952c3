/*
 * Builds a fixed label and two buttons whose titles never change. setTarget wires up the taps, and
 * resizeInCurrentSuperView places a 130-point label column followed by two equal buttons.
 */
#include "screens/LXPlaceDetailsDirectionsView.h"

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<LXPlaceDetailsDirectionsView> LXPlaceDetailsDirectionsView::initWithSuperView(
    UIView& superview) {
    auto row = std::make_shared<LXPlaceDetailsDirectionsView>();
    superview.addSubview(row);
    row->addSubview(row->m_directionsLabel);
    row->addSubview(row->m_fromButton);
    row->addSubview(row->m_toButton);
    row->addSubview(row->m_divider);
    return row;
}

LXPlaceDetailsDirectionsView::LXPlaceDetailsDirectionsView() : LXPlaceDetailsRowView(kTag) {
    m_directionsLabel = std::make_shared<UILabel>();
    m_directionsLabel->setText(NSLocalizedString("PLACE_DETAILS_HEADING_DIRECTIONS"));
    m_directionsLabel->setFont(appWideHeavyFontWithSize(14));
    m_directionsLabel->setTextColor(UIColor::colorWithWhite(0.2, 1));
    m_directionsLabel->setBackgroundColor(rowBackground());
    m_fromButton = makeActionButton();
    m_fromButton->setTitle(NSLocalizedString("PLACE_DETAILS_HEADING_FROM_HERE"), UIControlStateNormal);
    m_toButton = makeActionButton();
    m_toButton->setTitle(NSLocalizedString("PLACE_DETAILS_HEADING_TO_HERE"), UIControlStateNormal);
    m_divider = makeDivider();
}

// Calling this again replaces both actions.
void LXPlaceDetailsDirectionsView::setTarget(std::function<void()> from, std::function<void()> to) {
    setButtonAction(*m_fromButton, std::move(from));
    setButtonAction(*m_toButton, std::move(to));
}

void LXPlaceDetailsDirectionsView::resizeInCurrentSuperView() {
    m_directionsLabel->setFrame({CGPoint{0, 0}, CGSize{120, kRowHeight}});
    // The label first gets a box 120 wide and one row high, so that sizeThatFits measures its
    // wrapped height. It is then cut to that height and centred at x 65, inside the 130-point
    // column.
    const double fitting = m_directionsLabel->sizeThatFits({120, kRowHeight}).height;
    m_directionsLabel->setFrame({CGPoint{0, 0}, CGSize{120, fitting}});
    setCenterAndIntegralise(*m_directionsLabel, {65, kRowHeight / 2});
    const double w = rowWidth();
    setFrame({CGPoint{0, 0}, CGSize{w, kRowHeight}});
    // Each button gets half of what remains after the 130-point column and a 10-point margin. A
    // 320-wide row gives b = (320 - 140) / 2 = 90, so the from button spans 130 to 220 and the to
    // button starts at 225.
    const double b = (w - 130 - 10) / 2;
    m_fromButton->setFrame({CGPoint{130, kButtonInset}, CGSize{b, kButtonHeight}});
    m_toButton->setFrame({CGPoint{135 + b, kButtonInset}, CGSize{b, kButtonHeight}});
    // For the same 320-wide row the divider goes at (320 - 135) / 2 + 130 = 222.5, inside the
    // 5-point gap between the buttons.
    placeDivider(*m_divider, (w - 135) / 2 + 130, true);
}
