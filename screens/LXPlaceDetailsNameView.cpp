/*
 * Shows the place's name in a centred, heavy label of at most two lines; the row's height follows
 * the label's fitted height.
 */
#include "screens/LXPlaceDetailsNameView.h"

#include "core/ui/UIFont_additions.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<LXPlaceDetailsNameView> LXPlaceDetailsNameView::initWithSuperView(UIView& superview) {
    auto row = std::make_shared<LXPlaceDetailsNameView>();
    superview.addSubview(row);
    // Copied from the superview once, at creation, so later changes to the superview's colour are
    // not followed.
    row->m_placeNameLabel->setBackgroundColor(superview.backgroundColor());
    row->addSubview(row->m_placeNameLabel);
    return row;
}

LXPlaceDetailsNameView::LXPlaceDetailsNameView() : LXPlaceDetailsRowView(kTag) {
    m_placeNameLabel = std::make_shared<UILabel>();
    m_placeNameLabel->setFont(appWideHeavyFontWithSize(16));
    m_placeNameLabel->setTextColor(UIColor::colorWithWhite(0.2, 1));
    m_placeNameLabel->setNumberOfLines(2);
    m_placeNameLabel->setTextAlignment(NSTextAlignment::Center);
}

void LXPlaceDetailsNameView::setPlaceName(const std::string& name) {
    m_placeNameLabel->setText(name);
}

void LXPlaceDetailsNameView::resizeInCurrentSuperView() {
    const double W = superview() ? superview()->bounds().size.width : 0;
    // The label is 20 narrower than the superview and inset 5 from the row's left. Example: a
    // superview 320 wide gives a row 310 wide and a label spanning 5 to 305.
    const double h = m_placeNameLabel->sizeThatFits({W - 20, 100}).height;
    m_placeNameLabel->setFrame({CGPoint{5, 5}, CGSize{W - 20, h}});
    // The row's height is the label's height plus 5 above and 5 below.
    setFrame({frame().origin, CGSize{rowWidth(), h + 10}});
}
