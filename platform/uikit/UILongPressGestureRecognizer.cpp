#include "platform/uikit/UILongPressGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"

void UILongPressGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<UITouch>>&,
                                                const UIEvent&) {
    if (state() != UIGestureRecognizerState::Possible) {
        return;
    }
    RunLoop::main().cancelTarget(this, "press");
    if (numberOfTouches() > static_cast<size_t>(m_touchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    m_start = locationInView(nullptr);
    if (numberOfTouches() == static_cast<size_t>(m_touchesRequired)) {
        RunLoop::main().postAfter(
            m_minimumPressDuration,
            [this] {
                if (state() == UIGestureRecognizerState::Possible) {
                    setState(UIGestureRecognizerState::Began);
                }
            },
            this, "press");
    }
}

void UILongPressGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<UITouch>>&,
                                                const UIEvent&) {
    if (state() == UIGestureRecognizerState::Possible) {
        CGPoint here = locationInView(nullptr);
        if (std::hypot(here.x - m_start.x, here.y - m_start.y) > m_allowableMovement) {
            setState(UIGestureRecognizerState::Failed);
        }
        return;
    }
    setState(UIGestureRecognizerState::Changed);
}

void UILongPressGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches,
                                                const UIEvent&) {
    if (state() == UIGestureRecognizerState::Possible) {
        setState(UIGestureRecognizerState::Failed);
    } else if (touches.size() >= numberOfTouches()) {
        setState(UIGestureRecognizerState::Ended);
    }
}
