#pragma once
// Long presses: begins once the fingers have stayed down, within
// allowableMovement of where they landed, for minimumPressDuration seconds
// (on the run loop's clock); then changes with every move and ends when the
// fingers lift. Lifting or wandering earlier fails it. Main thread only.

#include "platform/uikit/UIGestureRecognizer.h"

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    std::string className() const override { return "UILongPressGestureRecognizer"; }

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = seconds; }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches < 1 ? 1 : touches; }

protected:
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void reset() override {}

private:
    double m_minimumPressDuration = 0.5;
    double m_allowableMovement = 10;
    int m_touchesRequired = 1;
    CGPoint m_start{};
};
