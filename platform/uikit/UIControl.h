#pragma once
// Controls: state (enabled, selected, highlighted), content alignment and
// target-action. Touch tracking turns the responder's touches into control
// events the way UIKit does (down, drag inside/outside, up inside/outside
// with a 70-point slop around the bounds). Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/uikit/UIView.h"

enum UIControlState : uint32_t {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum UIControlEvents : uint32_t {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum class UIControlContentHorizontalAlignment { Center, Left, Right, Fill };
enum class UIControlContentVerticalAlignment { Center, Top, Bottom, Fill };

class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl&, const UIEvent*)>;
    using Token = uint64_t;

    UIControl() = default;
    explicit UIControl(const CGRect& frame) : UIView(frame) {}

    std::string className() const override { return "UIControl"; }

    // --- State ---
    // The current state bits (Highlighted | Disabled | Selected); Normal is 0.
    uint32_t state() const;
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    // Whether a touch that began in the control is still down.
    bool isTracking() const { return m_touchActive; }
    bool isTouchInside() const { return m_touchInside; }

    // Key-value observing of "highlighted": the observer runs after each
    // change with the new value (setting the same value again does not notify).
    Token addHighlightedObserver(std::function<void(bool)> observer);
    void removeHighlightedObserver(Token token);

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);

    // --- Target-action ---
    // `target` identifies the registration for removeTarget (it may be null);
    // the action runs for every event bit in `controlEvents`.
    Token addTarget(const void* target, Action action, uint32_t controlEvents);
    // Drops the target's registrations for these events (a null target: every target's).
    void removeTarget(const void* target, uint32_t controlEvents);
    void removeAction(Token token);
    // Every registered target, once each, in registration order.
    std::vector<const void*> allTargets() const;
    uint32_t allControlEvents() const;
    // Runs every action registered for any bit in `controlEvents`, in registration order.
    void sendActionsForControlEvents(uint32_t controlEvents, const UIEvent* event = nullptr);

    // A finger going down and up inside the control, without touches: the
    // same events and highlight changes as a real tap. Does nothing when the
    // control is disabled, hidden, not interactive or already being touched.
    virtual void simulateTap();

    // Slop: a touch that ends this far outside the bounds still counts as inside.
    static constexpr double kTouchSlop = 70;

    // --- Tracking hooks (UIKit's), for controls that follow the finger (a slider) ---
    virtual bool beginTrackingWithTouch(const UITouch& touch, const UIEvent* event);
    virtual bool continueTrackingWithTouch(const UITouch& touch, const UIEvent* event);
    virtual void endTrackingWithTouch(const UITouch* touch, const UIEvent* event);
    virtual void cancelTrackingWithEvent(const UIEvent* event);

    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches,
                          const UIEvent& event) override;

protected:
    // Subclasses redraw on any state change (title colour, images...).
    virtual void stateDidChange() {}
    // Whether a point (in this view's coordinates) is within the bounds grown by the slop.
    bool isInsideWithSlop(const CGPoint& point) const;
    // What a completed tap does besides the touch events (a switch toggles, a
    // segment selects): runs once the highlight is off, before TouchUpInside.
    virtual void tapCompleted(const UIEvent* /*event*/) {}

private:
    struct Registration {
        Token token;
        const void* target;
        Action action;
        uint32_t events;
    };
    struct HighlightObserver {
        Token token;
        std::function<void(bool)> fn;
    };

    void beginTouch(const UITouch* touch, const UIEvent* event);
    void moveTouch(const UITouch& touch, const UIEvent* event);
    void endTouch(const UITouch* touch, bool inside, const UIEvent* event);
    void cancelTouch(const UIEvent* event);

    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_touchActive = false;
    // Whether the tracking hooks still want the touch (continueTracking said yes).
    bool m_tracking = false;
    bool m_touchInside = false;
    UIControlContentHorizontalAlignment m_horizontalAlignment = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment m_verticalAlignment = UIControlContentVerticalAlignment::Center;
    std::vector<Registration> m_registrations;
    std::vector<HighlightObserver> m_highlightObservers;
    Token m_nextToken = 1;
};
