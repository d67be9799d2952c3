#pragma once
// Gesture recognizers: the state machine shared by taps, long presses,
// swipes and pans, target-actions, the delegate, failure requirements and
// the bookkeeping UIGestureEnvironment needs to arbitrate between several
// recognizers that see the same touches. Recognizers are owned through
// std::shared_ptr (a view keeps the ones added to it). Main thread only.
//
// A subclass watches touches through the touches* hooks and reports with
// setState(). Whether a requested Began or Recognized actually happens is the
// environment's decision: it may hold the change until required recognizers
// have failed, ask the delegate, or fail the recognizer because another one
// won. Actions run once the change has happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIResponder.h"

class UIView;
class UIGestureRecognizer;

enum class UIGestureRecognizerState {
    Possible,
    Began,
    Changed,
    Ended,
    Cancelled,
    Failed,
    Recognized = Ended,
};

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }
    virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer& /*recognizer*/,
                                                                    UIGestureRecognizer& /*other*/) {
        return false;
    }
    virtual bool shouldReceiveTouch(UIGestureRecognizer& /*recognizer*/, const UITouch& /*touch*/) {
        return true;
    }
};

class UIGestureRecognizer {
public:
    using Action = std::function<void(UIGestureRecognizer&)>;
    using TargetId = uint64_t;

    UIGestureRecognizer() = default;
    explicit UIGestureRecognizer(Action action);
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    virtual std::string className() const { return "UIGestureRecognizer"; }

    // --- Target-actions, called in the order they were added ---
    TargetId addTarget(Action action);
    void removeTarget(TargetId id);
    void removeAllTargets();

    UIGestureRecognizerState state() const { return m_state; }

    // Disabling a recognizer in the middle of its gesture cancels it.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool on) { m_cancelsTouchesInView = on; }
    bool delaysTouchesBegan() const { return m_delaysTouchesBegan; }
    void setDelaysTouchesBegan(bool on) { m_delaysTouchesBegan = on; }
    bool delaysTouchesEnded() const { return m_delaysTouchesEnded; }
    void setDelaysTouchesEnded(bool on) { m_delaysTouchesEnded = on; }

    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // This recognizer recognises only once `other` has failed; it fails when `other` recognises.
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);
    std::vector<std::shared_ptr<UIGestureRecognizer>> requiredToFail() const;

    // The view the recognizer is attached to; UIView::addGestureRecognizer and
    // removeGestureRecognizer set it. Leaving a view ends any gesture in progress silently.
    UIView* view() const { return m_view; }
    void setView(UIView* view);

    // The centroid of the touches (the last one seen once they have lifted);
    // `view` null means window coordinates.
    CGPoint locationInView(const UIView* view) const;
    CGPoint locationOfTouch(size_t index, const UIView* view) const;
    // Touches down now.
    size_t numberOfTouches() const { return m_touches.size(); }

    // Overridable preferences for arbitration (both default to yes).
    virtual bool canPreventGestureRecognizer(const UIGestureRecognizer& /*other*/) const { return true; }
    virtual bool canBePreventedByGestureRecognizer(const UIGestureRecognizer& /*other*/) const {
        return true;
    }

protected:
    // --- For subclasses ---
    virtual void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    virtual void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    virtual void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    virtual void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    // Back to Possible, ready for the next gesture: forget per-gesture state and timers.
    virtual void reset() {}
    // True while a recognizer with no touches down still expects more (a
    // double tap between its taps); otherwise it fails once the touches lift.
    virtual bool isWaitingForMoreTouches() const { return false; }

    // Requests a state change; see the file comment.
    void setState(UIGestureRecognizerState state);

    // The touches this recognizer follows, in the order they began.
    const std::vector<std::shared_ptr<UITouch>>& trackedTouches() const { return m_touches; }

private:
    friend class UIGestureEnvironment;

    struct Target {
        TargetId id;
        Action action;
    };

    void sendActions();
    void updateLocation();
    void resetForNextGesture();
    bool isInProgress() const {
        return m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed;
    }

    UIGestureRecognizerState m_state = UIGestureRecognizerState::Possible;
    // A Began or Recognized change that waits for required recognizers to fail.
    std::optional<UIGestureRecognizerState> m_pending;
    std::vector<Target> m_targets;
    TargetId m_nextTarget = 1;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_delaysTouchesBegan = false;
    bool m_delaysTouchesEnded = true;
    std::weak_ptr<UIGestureRecognizerDelegate> m_delegate;
    std::vector<std::weak_ptr<UIGestureRecognizer>> m_requiredToFail;
    UIView* m_view = nullptr;
    std::vector<std::shared_ptr<UITouch>> m_touches;
    CGPoint m_location{};
};
