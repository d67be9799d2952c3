#pragma once
// A slider over a float range. The value is always within
// [minimumValue, maximumValue]; a finger on the thumb drags it, sending
// ValueChanged as it goes (continuous) or once when released. Setting the
// value in code sends nothing. Main thread only.

#include <optional>

#include "platform/uikit/UIControl.h"

class UISlider : public UIControl {
public:
    // The platform's track height and thumb diameter.
    static constexpr double kHeight = 31;
    static constexpr double kThumbSize = 28;

    UISlider() = default;
    explicit UISlider(const CGRect& frame) : UIControl(frame) {}

    std::string className() const override { return "UISlider"; }
    std::string debugText() const override;

    float value() const { return m_value; }
    void setValue(float value) { setValue(value, false); }
    // Clamped into the range; a NaN leaves the value as it is.
    void setValue(float value, bool animated);
    float minimumValue() const { return m_minimumValue; }
    // Raising the minimum above the maximum raises the maximum with it.
    void setMinimumValue(float value);
    float maximumValue() const { return m_maximumValue; }
    // Lowering the maximum below the minimum lowers the minimum with it.
    void setMaximumValue(float value);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }

    std::optional<UIColor> minimumTrackTintColor() const { return m_minimumTrackTintColor; }
    void setMinimumTrackTintColor(std::optional<UIColor> color);
    std::optional<UIColor> maximumTrackTintColor() const { return m_maximumTrackTintColor; }
    void setMaximumTrackTintColor(std::optional<UIColor> color);
    std::optional<UIColor> thumbTintColor() const { return m_thumbTintColor; }
    void setThumbTintColor(std::optional<UIColor> color);

    // Where the thumb is drawn within the bounds for the current value.
    CGRect thumbRect() const;
    // The value a thumb centred at x (this view's coordinates) stands for.
    float valueForLocation(double x) const;

    // A finger that takes the thumb and lets go at `value` (clamped): touch
    // down, value changes as a drag would send them, touch up inside.
    void simulateSlide(float value);

    // Keeps the offered width; the height is the slider's own.
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override { return {-1, kHeight}; }

    bool beginTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    bool continueTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    void endTrackingWithTouch(const UITouch* touch, const UIEvent* event) override;

protected:
    void tapCompleted(const UIEvent* event) override;

private:
    // Moves the value as a finger does; sends ValueChanged when continuous and changed.
    void dragTo(float value, const UIEvent* event);

    float m_value = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 1;
    bool m_continuous = true;
    std::optional<UIColor> m_minimumTrackTintColor;
    std::optional<UIColor> m_maximumTrackTintColor;
    std::optional<UIColor> m_thumbTintColor;
    // The value when the finger went down and the offset of the finger from the thumb's centre.
    float m_valueAtTouchDown = 0;
    double m_grabOffset = 0;
    std::optional<float> m_simulatedTarget;
};
