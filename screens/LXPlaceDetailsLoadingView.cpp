/*
 * Shows a spinning grey activity indicator centred in a fixed-height row that always carries kTag.
 */
#include "screens/LXPlaceDetailsLoadingView.h"

#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIActivityIndicatorView.h"

std::shared_ptr<LXPlaceDetailsLoadingView> LXPlaceDetailsLoadingView::initWithSuperView(UIView& superview) {
    auto row = std::make_shared<LXPlaceDetailsLoadingView>();
    superview.addSubview(row);
    return row;
}

LXPlaceDetailsLoadingView::LXPlaceDetailsLoadingView() : LXPlaceDetailsRowView(kTag) {
    m_activityIndicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    m_activityIndicator->startAnimating();
}

void LXPlaceDetailsLoadingView::resizeInCurrentSuperView() {
    // The indicator is added on the first resize rather than by the maker; the check keeps it from
    // being added twice.
    if (m_activityIndicator->superview() != this) {
        addSubview(m_activityIndicator);
    }
    const double w = rowWidth();
    // Unlike most rows, this one also resets its origin to (0, 0).
    setFrame({CGPoint{0, 0}, CGSize{w, kRowHeight}});
    setCenterAndIntegralise(*m_activityIndicator, {w / 2, kRowHeight / 2});
}
