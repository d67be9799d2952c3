/*
 * Tracks a pan in window coordinates. touchesBegan records the start, time and a zero velocity.
 * touchesMoved updates the last point, time and velocity, and leaves Possible for Began once
 * enough fingers are down and they are more than kHysteresis from the start; later moves report
 * Changed. touchesEnded ends the pan, or fails it if it never began. Translation is the current
 * location minus m_start, so setTranslation works by moving m_start, and each query converts
 * window points into the given view.
 */
#include "platform/uikit/UIPanGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"

namespace {
CGPoint toView(const CGPoint& windowPoint, const UIView* view) {
    return view ? view->convertPointFromView(windowPoint, nullptr) : windowPoint;
}
}  // namespace

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
    CGPoint here = toView(locationInView(nullptr), view);
    CGPoint start = toView(m_start, view);
    return {here.x - start.x, here.y - start.y};
}

void UIPanGestureRecognizer::setTranslation(const CGPoint& translation, const UIView* view) {
    CGPoint here = toView(locationInView(nullptr), view);
    // Example: at current point (50, 80), a requested translation of (10, 0) puts the start at
    // (40, 80), so the next translationInView in that view reports (10, 0). The start is then
    // converted back, because m_start is kept in window coordinates.
    CGPoint start{here.x - translation.x, here.y - translation.y};
    m_start = view ? view->convertPointToView(start, nullptr) : start;
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const {
    // A vector, not a point: convert both of its ends.
    CGPoint here = locationInView(nullptr);
    CGPoint a = toView(here, view);
    CGPoint b = toView({here.x + m_velocity.x, here.y + m_velocity.y}, view);
    return {b.x - a.x, b.y - a.y};
}

void UIPanGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    if (state() != UIGestureRecognizerState::Possible) {
        return;
    }
    // Too many fingers at touch-down fail the pan at once; the minimum is checked only when the
    // fingers move.
    if (numberOfTouches() > m_maximumTouches) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    m_start = locationInView(nullptr);
    m_last = m_start;
    m_lastTime = RunLoop::main().now();
    m_velocity = {};
}

void UIPanGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    CGPoint here = locationInView(nullptr);
    double now = RunLoop::main().now();
    // Velocity comes from the latest step alone: 6 points in 0.02 s gives 300 points per second. A
    // step with no time elapsed keeps the previous velocity instead of dividing by zero.
    if (now > m_lastTime) {
        m_velocity = {(here.x - m_last.x) / (now - m_lastTime), (here.y - m_last.y) / (now - m_lastTime)};
    }
    m_last = here;
    m_lastTime = now;
    if (state() == UIGestureRecognizerState::Possible) {
        if (numberOfTouches() >= m_minimumTouches &&
            std::hypot(here.x - m_start.x, here.y - m_start.y) > kHysteresis) {
            setState(UIGestureRecognizerState::Began);
        }
        return;
    }
    setState(UIGestureRecognizerState::Changed);
}

void UIPanGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches,
                                          const UIEvent&) {
    // The pan finishes only when the lifting touches are all the touches still down; lifting some
    // of several fingers changes nothing.
    if (touches.size() < numberOfTouches()) {
        return;
    }
    setState(state() == UIGestureRecognizerState::Possible ? UIGestureRecognizerState::Failed
                                                           : UIGestureRecognizerState::Ended);
}

void UIPanGestureRecognizer::reset() {
    m_start = {};
    m_last = {};
    m_velocity = {};
}
