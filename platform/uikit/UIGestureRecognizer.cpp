/*
 * Implements the recognizer's own bookkeeping: its target list, enabling, failure requirements,
 * view attachment, location queries and the reset between gestures. State changes never apply
 * here. setState passes each request to UIGestureEnvironment, which is also told when the
 * recognizer is disabled or leaves its view so that it drops out of play. Failure requirements are
 * held weakly, so a required recognizer that has been destroyed silently stops counting.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIView.h"

UIGestureRecognizer::UIGestureRecognizer(Action action) {
    if (action) {
        addTarget(std::move(action));
    }
}

// Timers only run while the recognizer is in play, where the environment
// keeps it alive, and resetting cancels them: nothing to cancel here.
UIGestureRecognizer::~UIGestureRecognizer() = default;

UIGestureRecognizer::TargetId UIGestureRecognizer::addTarget(Action action) {
    // Ids start at 1 and only grow, so an id removed from this recognizer is never handed out
    // again.
    TargetId id = m_nextTarget++;
    m_targets.push_back({id, std::move(action)});
    return id;
}

void UIGestureRecognizer::removeTarget(TargetId id) {
    std::erase_if(m_targets, [id](const Target& t) { return t.id == id; });
}

void UIGestureRecognizer::removeAllTargets() {
    m_targets.clear();
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    if (!enabled) {
        // Called before m_enabled flips, so the environment still sees an enabled recognizer while
        // it cancels the ongoing gesture and runs its actions.
        UIGestureEnvironment::recognizerWillStop(*this, true);
    }
    m_enabled = enabled;
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
    if (!other || other.get() == this) {
        return;
    }
    for (const auto& weak : m_requiredToFail) {
        // This is the duplicate check. An expired entry locks to null and never equals the
        // non-null `other`.
        if (weak.lock() == other) {
            return;
        }
    }
    m_requiredToFail.push_back(other);
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UIGestureRecognizer::requiredToFail() const {
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    for (const auto& weak : m_requiredToFail) {
        if (auto other = weak.lock()) {
            out.push_back(std::move(other));
        }
    }
    return out;
}

void UIGestureRecognizer::setView(UIView* view) {
    if (m_view == view) {
        return;
    }
    if (m_view) {
        // Runs only when leaving a view, before m_view changes. Attaching to a first view does
        // nothing here.
        UIGestureEnvironment::recognizerWillStop(*this, false);
    }
    m_view = view;
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    // m_location is kept in window coordinates, so it is converted from the window (null source
    // view).
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

CGPoint UIGestureRecognizer::locationOfTouch(size_t index, const UIView* view) const {
    if (index >= m_touches.size()) {
        // An index past the touches now down falls back to the centroid. After the touches lift,
        // that is the last centroid seen.
        return locationInView(view);
    }
    return m_touches[index]->locationInView(view);
}

void UIGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {}
void UIGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {}
void UIGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {}
void UIGestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    // By default, cancelled touches cancel a gesture in Began or Changed and fail a recognizer in
    // any other state.
    setState(isInProgress() ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    UIGestureEnvironment::requestState(*this, state);
}

void UIGestureRecognizer::sendActions() {
    // An action may add or remove targets; this delivery goes to the ones present now.
    auto targets = m_targets;
    for (auto& target : targets) {
        if (target.action) {
            target.action(*this);
        }
    }
}

void UIGestureRecognizer::updateLocation() {
    if (m_touches.empty()) {
        // With no touches, m_location keeps the previous centroid, which locationInView keeps
        // reporting.
        return;
    }
    CGPoint sum{};
    for (const auto& touch : m_touches) {
        sum.x += touch->windowLocation.x;
        sum.y += touch->windowLocation.y;
    }
    // Example: touches at (0,0) and (10,20) give a centroid of (5,10).
    m_location = {sum.x / m_touches.size(), sum.y / m_touches.size()};
}

void UIGestureRecognizer::resetForNextGesture() {
    m_state = UIGestureRecognizerState::Possible;
    m_pending.reset();
    m_touches.clear();
    // Drops any main run loop timers targeting this recognizer before the subclass reset hook
    // runs.
    RunLoop::main().cancelTarget(this);
    reset();
}
