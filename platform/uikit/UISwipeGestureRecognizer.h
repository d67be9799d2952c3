#pragma once
// Swipes: recognised once the fingers have travelled kMinimumDistance mostly
// along one of the permitted directions within kMaximumDuration of landing.
// A move that goes the wrong way, too slowly or too far sideways fails it.
// Main thread only.

#include <cstdint>

#include "platform/uikit/UIGestureRecognizer.h"

enum UISwipeGestureRecognizerDirection : uint32_t {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;
    // Sideways travel allowed, as a share of the travel along the direction.
    static constexpr double kMaximumDrift = 0.5;

    std::string className() const override { return "UISwipeGestureRecognizer"; }

    uint32_t direction() const { return m_direction; }
    void setDirection(uint32_t directions) { m_direction = directions; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches < 1 ? 1 : touches; }

protected:
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;

private:
    void evaluate();

    uint32_t m_direction = UISwipeGestureRecognizerDirectionRight;
    int m_touchesRequired = 1;
    CGPoint m_start{};
    double m_startTime = 0;
};
