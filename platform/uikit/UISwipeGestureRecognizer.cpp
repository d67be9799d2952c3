/*
 * Recognizes a swipe of exactly m_touchesRequired fingers in one of the directions allowed by the
 * m_direction bits. touchesBegan records the start point and time, each move re-runs evaluate, and
 * lifting a finger while the state is still Possible fails the gesture. evaluate settles the state
 * only once the time runs out or the movement reaches kMinimumDistance along its main axis.
 */
#include "platform/uikit/UISwipeGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"

void UISwipeGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    // An extra finger fails the gesture outright; fewer fingers than required are let through so
    // more can land.
    if (numberOfTouches() > static_cast<size_t>(m_touchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    // The swipe is measured from where the last required finger landed.
    m_start = locationInView(nullptr);
    m_startTime = RunLoop::main().now();
}

void UISwipeGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    evaluate();
}

void UISwipeGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    evaluate();
    if (state() == UIGestureRecognizerState::Possible) {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UISwipeGestureRecognizer::evaluate() {
    if (state() != UIGestureRecognizerState::Possible) {
        return;
    }
    CGPoint here = locationInView(nullptr);
    double dx = here.x - m_start.x;
    double dy = here.y - m_start.y;
    // A tie between the two axes counts as horizontal.
    bool horizontal = std::fabs(dx) >= std::fabs(dy);
    double along = horizontal ? std::fabs(dx) : std::fabs(dy);
    double drift = horizontal ? std::fabs(dy) : std::fabs(dx);
    // The time limit is checked before distance, so a slow swipe fails even if it would otherwise
    // qualify.
    if (RunLoop::main().now() - m_startTime > kMaximumDuration) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    if (along < kMinimumDistance) {
        return;
    }
    uint32_t moved =
        horizontal ? (dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft)
                   : (dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp);
    // Moving in a direction that isn't allowed, drifting sideways by more than kMaximumDrift times
    // the distance travelled, or having the wrong finger count at this point all fail the gesture
    // rather than waiting.
    bool permitted = (m_direction & moved) != 0 && drift <= along * kMaximumDrift &&
                     numberOfTouches() == static_cast<size_t>(m_touchesRequired);
    setState(permitted ? UIGestureRecognizerState::Recognized : UIGestureRecognizerState::Failed);
}
