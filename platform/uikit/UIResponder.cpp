/*
 * Keeps one process-wide first responder and passes touch and motion events up the responder
 * chain. becomeFirstResponder and resignFirstResponder change that shared pointer only after the
 * candidate and the current holder agree, and tell each responder through firstResponderDidChange
 * after the change. The event methods all forward to nextResponder, so a subclass handles an event
 * by overriding the method and can still pass it on by calling the base.
 */
#include "platform/uikit/UIResponder.h"

#include "platform/uikit/UIView.h"

namespace {
// Non-owning. resignFirstResponder, resetFirstResponder and forgetIfFirstResponder clear it; only
// the first of these tells the responder.
UIResponder* g_firstResponder = nullptr;
}

CGPoint UITouch::locationInView(const UIView* target) const {
    // A null target means window coordinates, so the stored location is returned unchanged.
    if (!target) {
        return windowLocation;
    }
    return target->convertPointFromView(windowLocation, nullptr);
}

bool UIResponder::becomeFirstResponder() {
    // Already first: succeeds without notifying again.
    if (g_firstResponder == this) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    // The current holder must give up first; if it refuses, nothing changes. When it agrees, it
    // hears false before this responder hears true.
    if (g_firstResponder && !g_firstResponder->resignFirstResponder()) {
        return false;
    }
    g_firstResponder = this;
    // Runs after the assignment, so isFirstResponder inside the hook already reports true.
    firstResponderDidChange(true);
    return true;
}

bool UIResponder::resignFirstResponder() {
    // Resigning while not first succeeds and notifies no one.
    if (g_firstResponder != this) {
        return true;
    }
    if (!canResignFirstResponder()) {
        return false;
    }
    g_firstResponder = nullptr;
    firstResponderDidChange(false);
    return true;
}

bool UIResponder::isFirstResponder() const {
    return g_firstResponder == this;
}

UIResponder* UIResponder::currentFirstResponder() {
    return g_firstResponder;
}

void UIResponder::resetFirstResponder() {
    g_firstResponder = nullptr;
}

void UIResponder::forgetIfFirstResponder() {
    // Unlike resignFirstResponder, this skips canResignFirstResponder and calls no hook.
    if (g_firstResponder == this) {
        g_firstResponder = nullptr;
    }
}

void UIResponder::touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) {
    // The chain ends where nextResponder returns null (the base default), and the event is dropped
    // there.
    if (auto* next = nextResponder()) {
        next->touchesBegan(touches, event);
    }
}

void UIResponder::touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) {
    if (auto* next = nextResponder()) {
        next->touchesMoved(touches, event);
    }
}

void UIResponder::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) {
    if (auto* next = nextResponder()) {
        next->touchesEnded(touches, event);
    }
}

void UIResponder::touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches,
                                   const UIEvent& event) {
    if (auto* next = nextResponder()) {
        next->touchesCancelled(touches, event);
    }
}

void UIResponder::motionBegan(UIEventSubtype motion, const UIEvent& event) {
    if (auto* next = nextResponder()) {
        next->motionBegan(motion, event);
    }
}

void UIResponder::motionEnded(UIEventSubtype motion, const UIEvent& event) {
    if (auto* next = nextResponder()) {
        next->motionEnded(motion, event);
    }
}

void UIResponder::motionCancelled(UIEventSubtype motion, const UIEvent& event) {
    if (auto* next = nextResponder()) {
        next->motionCancelled(motion, event);
    }
}
