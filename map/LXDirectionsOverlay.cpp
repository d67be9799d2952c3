#include "map/LXDirectionsOverlay.h"

#include "platform/uikit/UIViewController.h"

std::shared_ptr<LXDirectionsOverlay> LXDirectionsOverlay::overlayWithDelegate(UIViewController& delegate) {
    auto overlay = std::make_shared<LXDirectionsOverlay>(delegate);
    delegate.view()->addSubview(overlay);
    overlay->setCurrentStep(-1);
    overlay->setVisible(false);
    return overlay;
}

void LXDirectionsOverlay::setVisible(bool visible) {
    m_visible = visible;
    updateFrame();
}

void LXDirectionsOverlay::updateFrame() {
    double width = m_delegate->isViewLoaded() ? m_delegate->viewIfLoaded()->bounds().size.width : 0;
    setFrame({0, m_visible ? 0 : -kHeight, width, kHeight});
}

void LXDirectionsOverlay::setCurrentStep(int64_t index) {
    m_currentStep = index;
    setNeedsLayout();
}
