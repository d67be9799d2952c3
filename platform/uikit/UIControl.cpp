#include "platform/uikit/UIControl.h"

#include <algorithm>

uint32_t UIControl::state() const {
    uint32_t bits = UIControlStateNormal;
    if (m_highlighted) {
        bits |= UIControlStateHighlighted;
    }
    if (!m_enabled) {
        bits |= UIControlStateDisabled;
    }
    if (m_selected) {
        bits |= UIControlStateSelected;
    }
    return bits;
}

void UIControl::setEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    if (!enabled) {
        cancelTouch(nullptr);
    }
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted) {
        return;
    }
    m_highlighted = highlighted;
    stateDidChange();
    setNeedsDisplay();
    // Copied: an observer may remove itself (or another) while being told.
    auto observers = m_highlightObservers;
    for (const auto& observer : observers) {
        observer.fn(highlighted);
    }
}

UIControl::Token UIControl::addHighlightedObserver(std::function<void(bool)> observer) {
    Token token = m_nextToken++;
    m_highlightObservers.push_back({token, std::move(observer)});
    return token;
}

void UIControl::removeHighlightedObserver(Token token) {
    std::erase_if(m_highlightObservers, [token](const HighlightObserver& o) { return o.token == token; });
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
    m_horizontalAlignment = alignment;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
    m_verticalAlignment = alignment;
    setNeedsLayout();
}

UIControl::Token UIControl::addTarget(const void* target, Action action, uint32_t controlEvents) {
    if (!action || controlEvents == 0) {
        return 0;
    }
    Token token = m_nextToken++;
    m_registrations.push_back({token, target, std::move(action), controlEvents});
    return token;
}

void UIControl::removeTarget(const void* target, uint32_t controlEvents) {
    for (auto& registration : m_registrations) {
        if (!target || registration.target == target) {
            registration.events &= ~controlEvents;
        }
    }
    std::erase_if(m_registrations, [](const Registration& r) { return r.events == 0; });
}

void UIControl::removeAction(Token token) {
    std::erase_if(m_registrations, [token](const Registration& r) { return r.token == token; });
}

std::vector<const void*> UIControl::allTargets() const {
    std::vector<const void*> targets;
    for (const auto& registration : m_registrations) {
        if (std::find(targets.begin(), targets.end(), registration.target) == targets.end()) {
            targets.push_back(registration.target);
        }
    }
    return targets;
}

uint32_t UIControl::allControlEvents() const {
    uint32_t events = 0;
    for (const auto& registration : m_registrations) {
        events |= registration.events;
    }
    return events;
}

void UIControl::sendActionsForControlEvents(uint32_t controlEvents, const UIEvent* event) {
    // An action may remove targets or drop the last owner of this control
    // (closing a screen from its button): work from a copy and keep the control alive.
    std::vector<Action> actions;
    for (const auto& registration : m_registrations) {
        if (registration.events & controlEvents) {
            actions.push_back(registration.action);
        }
    }
    if (actions.empty()) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    for (auto& action : actions) {
        action(*this, event);
    }
}

bool UIControl::isInsideWithSlop(const CGPoint& point) const {
    return CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlop, -kTouchSlop), point);
}

bool UIControl::beginTrackingWithTouch(const UITouch& /*touch*/, const UIEvent* /*event*/) {
    return true;
}

bool UIControl::continueTrackingWithTouch(const UITouch& /*touch*/, const UIEvent* /*event*/) {
    return true;
}

void UIControl::endTrackingWithTouch(const UITouch* /*touch*/, const UIEvent* /*event*/) {}

void UIControl::cancelTrackingWithEvent(const UIEvent* /*event*/) {}

void UIControl::cancelTouch(const UIEvent* event) {
    if (!m_touchActive) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    if (m_tracking) {
        cancelTrackingWithEvent(event);
    }
    m_touchActive = false;
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel, event);
}

void UIControl::beginTouch(const UITouch* touch, const UIEvent* event) {
    auto keepAlive = weak_from_this().lock();
    m_touchActive = true;
    m_touchInside = true;
    m_tracking = touch ? beginTrackingWithTouch(*touch, event) : false;
    setHighlighted(true);
    uint32_t events = UIControlEventTouchDown;
    if (touch && touch->tapCount > 1) {
        events |= UIControlEventTouchDownRepeat;
    }
    sendActionsForControlEvents(events, event);
}

void UIControl::moveTouch(const UITouch& touch, const UIEvent* event) {
    auto keepAlive = weak_from_this().lock();
    bool inside = isInsideWithSlop(touch.locationInView(this));
    if (m_tracking) {
        m_tracking = continueTrackingWithTouch(touch, event);
    }
    bool crossed = inside != m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    // Crossing the edge is told first, then where the finger now is.
    if (crossed) {
        sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit,
                                    event);
    }
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside,
                                event);
}

void UIControl::endTouch(const UITouch* touch, bool inside, const UIEvent* event) {
    auto keepAlive = weak_from_this().lock();
    // Everything sent on release sees the control no longer pressed.
    m_touchActive = false;
    m_touchInside = inside;
    setHighlighted(false);
    if (m_tracking) {
        m_tracking = false;
        endTrackingWithTouch(touch, event);
    }
    if (inside) {
        tapCompleted(event);
    }
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
    m_touchInside = false;
}

void UIControl::simulateTap() {
    if (!m_enabled || isHidden() || !isUserInteractionEnabled() || m_touchActive) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    beginTouch(nullptr, nullptr);
    if (m_touchActive) {
        endTouch(nullptr, true, nullptr);
    }
}

void UIControl::touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) {
    if (!m_enabled || touches.empty()) {
        // A disabled control lets the touch go on up the chain, as UIKit's do.
        UIView::touchesBegan(touches, event);
        return;
    }
    beginTouch(touches.front().get(), &event);
}

void UIControl::touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) {
    if (!m_touchActive || touches.empty()) {
        UIView::touchesMoved(touches, event);
        return;
    }
    moveTouch(*touches.front(), &event);
}

void UIControl::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) {
    if (!m_touchActive || touches.empty()) {
        UIView::touchesEnded(touches, event);
        return;
    }
    const UITouch& touch = *touches.front();
    endTouch(&touch, isInsideWithSlop(touch.locationInView(this)), &event);
}

void UIControl::touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) {
    if (!m_touchActive) {
        UIView::touchesCancelled(touches, event);
        return;
    }
    cancelTouch(&event);
}
