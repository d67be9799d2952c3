#pragma once
// Touch and motion delivery: hit testing, feeding gesture recognizers,
// arbitrating between them, and passing touches on to the views they began
// in (held back or cancelled as the recognizers ask). Also the injection
// helpers that tests and the host use to tap, press, swipe and pan; they move
// the virtual clock as a finger would take. Main thread only.
//
// Where the window is asked for, any root view will do: a UIWindow or a
// plain view tree outside a window (its root's space is "window space").

#include <memory>
#include <string>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIResponder.h"

class UIView;

// What became of an injected gesture: delivered, or refused before a touch
// landed, with the reason (interaction is off).
struct UITouchDelivery {
    bool delivered = true;
    std::string refusal;
    explicit operator bool() const { return delivered; }
};

class UIGestureEnvironment {
public:
    // Touch locations are in the window's coordinates. Began touches are hit
    // tested; the recognizers of the hit view and its ancestors (deepest
    // first) see each touch before the view does.
    static void deliverTouches(UIView& window, UIEvent& event);
    // Motion goes to the first responder, else to the window.
    static void deliverMotion(UIView& window, UIEventSubtype motion, bool ended);

    // Why a new touch is refused now (UIApplication: interaction is off while
    // an animated transition runs or the app ignores interaction events); ""
    // while touches are delivered. Touches already down carry on.
    static std::string refusalForNewTouches();

    // --- Injection (tests, host): through UIWindow::sendEvent when the root is a window ---
    // Each is refused, touching nothing, when a new touch would be.
    // Each tap lasts kTapPressSeconds; taps of a multiple tap are kTapGapSeconds apart.
    static UITouchDelivery tap(UIView& window, const CGPoint& point, int numberOfTaps = 1);
    static UITouchDelivery longPress(UIView& window, const CGPoint& point, double seconds);
    // A straight move from `from` to `to` in `seconds`, in a few steps.
    static UITouchDelivery swipe(UIView& window, const CGPoint& from, const CGPoint& to,
                                 double seconds = 0.1);
    static UITouchDelivery pan(UIView& window, const CGPoint& from, const CGPoint& to, double seconds = 0.5,
                               int steps = 10);
    // One finger at a time, for gestures the helpers above don't cover.
    static std::shared_ptr<UITouch> touchDown(UIView& window, const CGPoint& point);
    static void touchMove(UIView& window, const std::shared_ptr<UITouch>& touch, const CGPoint& point);
    static void touchUp(UIView& window, const std::shared_ptr<UITouch>& touch);
    static void touchCancel(UIView& window, const std::shared_ptr<UITouch>& touch);

    // Tests: forget every touch and recognizer in play (recognizers are reset).
    static void reset();

    static constexpr double kTapPressSeconds = 0.05;
    static constexpr double kTapGapSeconds = 0.1;
    // Two taps are one multiple tap when the second begins this soon after the first lifts...
    static constexpr double kMultipleTapInterval = 0.35;
    // ...and this close to it; also how far a finger may wander during a tap.
    static constexpr double kTapSlop = 45;

private:
    friend class UIGestureRecognizer;
    struct TouchRecord;
    struct State;

    // A recognizer asks for a new state (see UIGestureRecognizer.h).
    static void requestState(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);
    // A recognizer is disabled (`cancel`: an ongoing gesture is cancelled
    // with its actions) or leaves its view (silently); it drops out of play.
    static void recognizerWillStop(UIGestureRecognizer& recognizer, bool cancel);

    static State& state();
    static void beginTouch(UIView& window, const std::shared_ptr<UITouch>& touch, const UIEvent& event);
    static void feed(const UIEvent& event);
    static void tryStart(UIGestureRecognizer& recognizer);
    static void settle();
    static void flushRecords();
    static void deliver(TouchRecord& record, const UITouch& snapshot);
    static void cancelViewTouches(const UIGestureRecognizer& recognizer);
    static bool holds(const TouchRecord& record, bool ended);
    static bool isInPlay(const UIGestureRecognizer* recognizer);
    static bool receivesTouches(const UIGestureRecognizer& recognizer);
    static bool prevents(UIGestureRecognizer& winner, UIGestureRecognizer& loser);
    static bool controlOwnsTap(const UIGestureRecognizer& recognizer);
    static void fail(UIGestureRecognizer& recognizer);
    static UITouchDelivery drag(UIView& window, const CGPoint& from, const CGPoint& to, double seconds,
                                int steps);
};
