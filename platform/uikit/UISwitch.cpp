/*
 * Implements the switch's state change and fixed geometry: the frame and bounds setters replace
 * any requested size with kSize and keep only the origin, and a completed tap flips the state with
 * animation before sending ValueChanged with the triggering event.
 */
#include "platform/uikit/UISwitch.h"

UISwitch::UISwitch(const CGRect& frame) : UIControl(CGRect{frame.origin, kSize}) {}

void UISwitch::setOn(bool on, bool animated) {
    // Setting the current value returns here, so no redraw happens and nothing is animated.
    if (m_on == on) {
        return;
    }
    m_on = on;
    if (animated) {
        UIView::animateWithDuration(0.25, [] {});
    }
    setNeedsDisplay();
}

void UISwitch::setOnTintColor(std::optional<UIColor> color) {
    m_onTintColor = color;
    setNeedsDisplay();
}

void UISwitch::setThumbTintColor(std::optional<UIColor> color) {
    m_thumbTintColor = color;
    setNeedsDisplay();
}

void UISwitch::setFrame(const CGRect& frame) {
    UIControl::setFrame({CGRectStandardize(frame).origin, kSize});
}

void UISwitch::setBounds(const CGRect& bounds) {
    UIControl::setBounds({bounds.origin, kSize});
}

CGSize UISwitch::sizeThatFits(const CGSize& /*size*/) const {
    return kSize;
}

void UISwitch::tapCompleted(const UIEvent* event) {
    setOn(!m_on, true);
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}
