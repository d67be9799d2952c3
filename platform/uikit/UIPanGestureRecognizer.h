#pragma once
// Pans: begins once the fingers have moved kHysteresis points, changes with
// every move, ends when they lift. Translation and velocity are reported in
// any view's coordinates. Main thread only.

#include <cstddef>

#include "platform/uikit/UIGestureRecognizer.h"

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    static constexpr double kHysteresis = 10;

    std::string className() const override { return "UIPanGestureRecognizer"; }

    size_t minimumNumberOfTouches() const { return m_minimumTouches; }
    void setMinimumNumberOfTouches(size_t touches) { m_minimumTouches = touches; }
    size_t maximumNumberOfTouches() const { return m_maximumTouches; }
    void setMaximumNumberOfTouches(size_t touches) { m_maximumTouches = touches; }

    // `view` null means window coordinates.
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(const CGPoint& translation, const UIView* view);
    // Points per second, from the latest move.
    CGPoint velocityInView(const UIView* view) const;

protected:
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void reset() override;

private:
    size_t m_minimumTouches = 1;
    size_t m_maximumTouches = static_cast<size_t>(-1);
    CGPoint m_start{};  // window coordinates of zero translation
    CGPoint m_last{};
    double m_lastTime = 0;
    CGPoint m_velocity{};
};
