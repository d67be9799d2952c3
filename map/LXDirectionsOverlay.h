#pragma once
// The directions strip across the top of the map screen. So far: its frame
// rule (56 points high, above the view while hidden), visibility, the selected
// step and a count of reloads; the route and step buttons follow with the
// strip itself. Main thread only.

#include <cstdint>
#include <memory>

#include "core/managers/LXDirectionsStrip.h"
#include "platform/uikit/UIView.h"

class UIViewController;

class LXDirectionsOverlay : public UIView, public LXDirectionsStrip {
public:
    static constexpr double kHeight = 56;

    // Made once by the map screen (`delegate`, which owns it through its view):
    // adds itself to the delegate's view, no step selected, not visible.
    static std::shared_ptr<LXDirectionsOverlay> overlayWithDelegate(UIViewController& delegate);

    explicit LXDirectionsOverlay(UIViewController& delegate) : m_delegate(&delegate) {}

    std::string className() const override { return "LXDirectionsOverlay"; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) override;
    // (0, 0, W, 56) while visible, (0, -56, W, 56) otherwise; W = the delegate's view width.
    void updateFrame();
    void reload() override { ++m_reloadCount; }
    int reloadCount() const { return m_reloadCount; }
    // -1: no step.
    void setCurrentStep(int64_t index) override;
    int64_t currentStep() const { return m_currentStep; }

private:
    UIViewController* m_delegate;
    bool m_visible = false;
    int64_t m_currentStep = -1;
    int m_reloadCount = 0;
};
