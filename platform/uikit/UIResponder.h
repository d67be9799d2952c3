#pragma once
// The responder chain: first responder status, touches and motion events.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"

class UIView;
class UIEvent;

enum class UIEventSubtype { None = 0, MotionShake = 1 };

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. Locations are in window coordinates.
struct UITouch {
    CGPoint windowLocation;
    CGPoint previousWindowLocation;
    UITouchPhase phase = UITouchPhase::Began;
    int tapCount = 1;
    double timestamp = 0;
    std::weak_ptr<UIView> view;  // the view hit when the touch began

    CGPoint locationInView(const UIView* view) const;
};

class UIEvent {
public:
    std::vector<std::shared_ptr<UITouch>> touches;
    UIEventSubtype subtype = UIEventSubtype::None;
    double timestamp = 0;
};

class UIResponder {
public:
    virtual ~UIResponder() = default;

    virtual UIResponder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The current first responder, or null.
    static UIResponder* currentFirstResponder();
    // Tests: forget the first responder without telling it.
    static void resetFirstResponder();

    // Default behaviour passes each event up the chain.
    virtual void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    virtual void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    virtual void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    virtual void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event);
    virtual void motionBegan(UIEventSubtype motion, const UIEvent& event);
    virtual void motionEnded(UIEventSubtype motion, const UIEvent& event);
    virtual void motionCancelled(UIEventSubtype motion, const UIEvent& event);

protected:
    // Called when first-responder status is gained or lost (after the change).
    virtual void firstResponderDidChange(bool /*isFirst*/) {}
    // A responder that dies while first gives the status up silently.
    void forgetIfFirstResponder();
};
