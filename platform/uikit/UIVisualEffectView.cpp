#include "platform/uikit/UIVisualEffectView.h"

UIVisualEffectView::UIVisualEffectView(std::optional<UIBlurEffect> effect)
    : m_effect(effect), m_contentView(std::make_shared<UIView>()) {
    // Sized by hand on every bounds change rather than autoresized, so that it
    // fills the view even when the view starts with a zero size.
    addSubview(m_contentView);
}

void UIVisualEffectView::setEffect(std::optional<UIBlurEffect> effect) {
    m_effect = effect;
    setNeedsDisplay();
}

void UIVisualEffectView::layoutSubviews() {
    m_contentView->setFrame(bounds());
}

void UIVisualEffectView::boundsSizeDidChange(const CGSize& /*oldSize*/) {
    m_contentView->setFrame(bounds());
}
