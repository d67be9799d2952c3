/*
 * Keeps a float value clamped between a minimum and a maximum and maps it to a thumb position
 * across the bounds; valueForLocation does the reverse mapping. Tracking starts only when the
 * finger lands near the thumb. Each move then goes through dragTo, which sends ValueChanged right
 * away when continuous; endTrackingWithTouch sends it once, against the touch-down value, when
 * not. simulateSlide runs the same path through tapCompleted by setting m_simulatedTarget around
 * simulateTap.
 */
#include "platform/uikit/UISlider.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

std::string UISlider::debugText() const {
    return fmt::format("{:g}", m_value);
}

void UISlider::setValue(float value, bool animated) {
    if (std::isnan(value)) {
        return;
    }
    float clamped = std::clamp(value, m_minimumValue, m_maximumValue);
    // An unchanged value returns early, with no redraw.
    if (clamped == m_value) {
        return;
    }
    m_value = clamped;
    if (animated) {
        UIView::animateWithDuration(0.2, [] {});
    }
    setNeedsDisplay();
}

void UISlider::setMinimumValue(float value) {
    if (std::isnan(value)) {
        return;
    }
    m_minimumValue = value;
    // The other bound moves first so that min <= max holds, since std::clamp needs that. Example:
    // with range 0..1 and value 0.5, setMinimumValue(2) gives 2..2 and value 2.
    m_maximumValue = std::max(m_maximumValue, value);
    m_value = std::clamp(m_value, m_minimumValue, m_maximumValue);
    setNeedsDisplay();
}

void UISlider::setMaximumValue(float value) {
    if (std::isnan(value)) {
        return;
    }
    m_maximumValue = value;
    m_minimumValue = std::min(m_minimumValue, value);
    m_value = std::clamp(m_value, m_minimumValue, m_maximumValue);
    setNeedsDisplay();
}

void UISlider::setMinimumTrackTintColor(std::optional<UIColor> color) {
    m_minimumTrackTintColor = color;
    setNeedsDisplay();
}

void UISlider::setMaximumTrackTintColor(std::optional<UIColor> color) {
    m_maximumTrackTintColor = color;
    setNeedsDisplay();
}

void UISlider::setThumbTintColor(std::optional<UIColor> color) {
    m_thumbTintColor = color;
    setNeedsDisplay();
}

CGRect UISlider::thumbRect() const {
    CGRect b = bounds();
    // Example: a width of 228 gives 200 points of travel. Value 0.25 in range 0..1 puts the
    // thumb's left edge at origin + 50, centred vertically. An empty range pins the thumb to the
    // left.
    double travel = std::max(0.0, b.size.width - kThumbSize);
    double range = double(m_maximumValue) - double(m_minimumValue);
    double fraction = range > 0 ? (double(m_value) - double(m_minimumValue)) / range : 0;
    return {{b.origin.x + travel * fraction, b.origin.y + (b.size.height - kThumbSize) / 2},
            {kThumbSize, kThumbSize}};
}

float UISlider::valueForLocation(double x) const {
    CGRect b = bounds();
    double travel = b.size.width - kThumbSize;
    if (travel <= 0) {
        return m_minimumValue;
    }
    // x is the thumb's centre, so the first half-thumb is subtracted. Example: travel 200 and x =
    // origin + 114 give 0.5. The final clamp keeps float rounding inside the range.
    double fraction = std::clamp((x - b.origin.x - kThumbSize / 2) / travel, 0.0, 1.0);
    double range = double(m_maximumValue) - double(m_minimumValue);
    return std::clamp(float(double(m_minimumValue) + fraction * range), m_minimumValue, m_maximumValue);
}

void UISlider::dragTo(float value, const UIEvent* event) {
    float before = m_value;
    setValue(value, false);
    if (m_continuous && m_value != before) {
        sendActionsForControlEvents(UIControlEventValueChanged, event);
    }
}

bool UISlider::beginTrackingWithTouch(const UITouch& touch, const UIEvent* /*event*/) {
    // Only a finger on the thumb (with a little room around it) moves the slider.
    CGPoint p = touch.locationInView(this);
    // The grab area reaches 10 points past each side of the thumb, so it is 48 points square.
    CGRect grab = CGRectInset(thumbRect(), -10, -10);
    if (!CGRectContainsPoint(grab, p)) {
        return false;
    }
    m_valueAtTouchDown = m_value;
    // Storing the finger's offset from the thumb's centre keeps the thumb from jumping under the
    // finger on the first move.
    m_grabOffset = p.x - CGRectGetMidX(thumbRect());
    return true;
}

bool UISlider::continueTrackingWithTouch(const UITouch& touch, const UIEvent* event) {
    dragTo(valueForLocation(touch.locationInView(this).x - m_grabOffset), event);
    return true;
}

void UISlider::endTrackingWithTouch(const UITouch* /*touch*/, const UIEvent* event) {
    // A non-continuous slider reports once, and only when the value at release differs from the
    // value at touch-down.
    if (!m_continuous && m_value != m_valueAtTouchDown) {
        sendActionsForControlEvents(UIControlEventValueChanged, event);
    }
}

void UISlider::simulateSlide(float value) {
    if (std::isnan(value)) {
        return;
    }
    m_simulatedTarget = value;
    // This sets up the same touch-down baseline that beginTrackingWithTouch records.
    m_valueAtTouchDown = m_value;
    simulateTap();
    m_simulatedTarget.reset();
}

void UISlider::tapCompleted(const UIEvent* event) {
    // Without a simulated target, a completed tap changes nothing.
    if (!m_simulatedTarget) {
        return;
    }
    float before = m_valueAtTouchDown;
    dragTo(*m_simulatedTarget, event);
    // Compares against the touch-down value so that a non-continuous slider sends exactly once,
    // the way endTrackingWithTouch does.
    if (!m_continuous && m_value != before) {
        sendActionsForControlEvents(UIControlEventValueChanged, event);
    }
}

CGSize UISlider::sizeThatFits(const CGSize& size) const {
    return {size.width, kHeight};
}
