#include "platform/uikit/UITapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIGestureEnvironment.h"

namespace {
double distance(const CGPoint& a, const CGPoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
}  // namespace

void UITapGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    RunLoop::main().cancelTarget(this, "next tap");
    m_waiting = false;
    if (numberOfTouches() > static_cast<size_t>(m_touchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    CGPoint here = locationInView(nullptr);
    if (m_taps > 0 && distance(here, m_firstTap) > UIGestureEnvironment::kTapSlop) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    if (m_mostTouches == 0) {
        m_tapStart = here;
    }
    m_mostTouches = std::max(m_mostTouches, numberOfTouches());
}

void UITapGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    if (distance(locationInView(nullptr), m_tapStart) > UIGestureEnvironment::kTapSlop) {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UITapGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches,
                                          const UIEvent&) {
    if (touches.size() < numberOfTouches()) {
        return;  // some fingers are still down
    }
    if (m_mostTouches != static_cast<size_t>(m_touchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    if (++m_taps == 1) {
        m_firstTap = locationInView(nullptr);
    }
    m_mostTouches = 0;
    if (m_taps >= m_tapsRequired) {
        setState(UIGestureRecognizerState::Recognized);
        return;
    }
    m_waiting = true;
    RunLoop::main().postAfter(
        UIGestureEnvironment::kMultipleTapInterval,
        [this] {
            m_waiting = false;
            setState(UIGestureRecognizerState::Failed);
        },
        this, "next tap");
}

void UITapGestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::reset() {
    m_taps = 0;
    m_mostTouches = 0;
    m_waiting = false;
}
