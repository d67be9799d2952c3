#include "platform/uikit/UIGestureEnvironment.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

using GState = UIGestureRecognizerState;

// One finger as its view sees it: the calls it has had and the ones held back.
struct UIGestureEnvironment::TouchRecord {
    std::shared_ptr<UITouch> touch;
    std::weak_ptr<UIView> view;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers;  // the ones that saw this touch
    std::deque<UITouch> held;                                     // phases not yet passed to the view
    CGPoint start;
    bool beganDelivered = false;
    bool done = false;  // the view has had its last call for this touch
};

struct UIGestureEnvironment::State {
    // Recognizers involved in the current gesture, in the order they first saw a touch.
    std::vector<std::shared_ptr<UIGestureRecognizer>> inPlay;
    std::vector<std::unique_ptr<TouchRecord>> records;
    std::vector<std::shared_ptr<UITouch>> down;
    CGPoint lastTapLocation;
    double lastTapTime = 0;
    int lastTapCount = 0;
    int feeding = 0;
    bool settling = false;
    bool settleAgain = false;
};

namespace {

// Injected touches enter where the platform's do: through the window's sendEvent, which a window may
// override.
void send(UIView& window, UIEvent& event) {
    if (UIWindow* asWindow = window.asWindow()) {
        asWindow->sendEvent(event);
    } else {
        UIGestureEnvironment::deliverTouches(window, event);
    }
}

double distance(const CGPoint& a, const CGPoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool isTerminal(GState s) {
    return s == GState::Ended || s == GState::Cancelled || s == GState::Failed;
}

template <typename T>
bool containsWeak(const std::vector<std::weak_ptr<T>>& list, const T* item) {
    return std::any_of(list.begin(), list.end(), [&](const auto& weak) { return weak.lock().get() == item; });
}

}  // namespace

UIGestureEnvironment::State& UIGestureEnvironment::state() {
    // Never destroyed: recognizers still in play at exit must not outlive the run loop they touch.
    static State* s = new State;
    return *s;
}

// --- Delivery ---

std::string UIGestureEnvironment::refusalForNewTouches() {
    return UIApplication::sharedApplication().interactionOffReason();
}

void UIGestureEnvironment::deliverTouches(UIView& window, UIEvent& event) {
    auto& s = state();
    double now = RunLoop::main().now();
    event.timestamp = now;
    // A touch that lands while interaction is off goes nowhere: no view or
    // recognizer ever hears of it, nor of its later phases.
    const std::string refusal = refusalForNewTouches();
    for (const auto& touch : event.touches) {
        if (!touch) {
            continue;
        }
        touch->timestamp = now;
        if (touch->phase == UITouchPhase::Began) {
            if (!refusal.empty()) {
                LXLog("a touch refused: {}", refusal);
                continue;
            }
            beginTouch(window, touch, event);
        }
        for (auto& record : s.records) {
            if (record->touch == touch && !record->done) {
                record->held.push_back(*touch);
            }
        }
    }

    feed(event);

    for (const auto& touch : event.touches) {
        if (!touch || (touch->phase != UITouchPhase::Ended && touch->phase != UITouchPhase::Cancelled)) {
            continue;
        }
        for (auto& recognizer : s.inPlay) {
            auto& mine = recognizer->m_touches;
            if (std::find(mine.begin(), mine.end(), touch) != mine.end()) {
                recognizer->updateLocation();
                std::erase(mine, touch);
            }
        }
        std::erase(s.down, touch);
        s.lastTapCount = 0;
        if (touch->phase == UITouchPhase::Ended) {
            for (auto& record : s.records) {
                if (record->touch == touch && distance(record->start, touch->windowLocation) <= kTapSlop) {
                    s.lastTapLocation = touch->windowLocation;
                    s.lastTapTime = now;
                    s.lastTapCount = touch->tapCount;
                }
            }
        }
    }
    settle();
}

void UIGestureEnvironment::beginTouch(UIView& window, const std::shared_ptr<UITouch>& touch,
                                      const UIEvent& event) {
    auto& s = state();
    double now = touch->timestamp;
    bool continuesTaps = s.lastTapCount > 0 && now - s.lastTapTime <= kMultipleTapInterval &&
                         distance(touch->windowLocation, s.lastTapLocation) <= kTapSlop;
    touch->tapCount = continuesTaps ? s.lastTapCount + 1 : 1;

    auto record = std::make_unique<TouchRecord>();
    record->touch = touch;
    record->start = touch->windowLocation;
    UIView* hit = window.hitTest(window.convertPointFromView(touch->windowLocation, nullptr), &event);
    touch->view.reset();
    if (hit) {
        record->view = hit->weak_from_this();
        touch->view = record->view;
        for (UIView* v = hit; v; v = v->superview()) {
            auto recognizers = v->gestureRecognizers();
            for (auto& recognizer : recognizers) {
                if (!receivesTouches(*recognizer)) {
                    continue;
                }
                if (auto delegate = recognizer->delegate();
                    delegate && !delegate->shouldReceiveTouch(*recognizer, *touch)) {
                    continue;
                }
                if (!isInPlay(recognizer.get())) {
                    s.inPlay.push_back(recognizer);
                }
                recognizer->m_touches.push_back(touch);
                record->recognizers.push_back(recognizer);
            }
        }
    }
    s.down.push_back(touch);
    s.records.push_back(std::move(record));
}

void UIGestureEnvironment::feed(const UIEvent& event) {
    auto& s = state();
    ++s.feeding;
    const std::vector<std::vector<UITouchPhase>> groups = {
        {UITouchPhase::Began},
        {UITouchPhase::Moved, UITouchPhase::Stationary},
        {UITouchPhase::Ended},
        {UITouchPhase::Cancelled},
    };
    for (const auto& phases : groups) {
        auto players = s.inPlay;
        for (auto& recognizer : players) {
            if (!receivesTouches(*recognizer)) {
                continue;
            }
            std::vector<std::shared_ptr<UITouch>> mine;
            for (const auto& touch : event.touches) {
                if (touch && std::find(phases.begin(), phases.end(), touch->phase) != phases.end() &&
                    std::find(recognizer->m_touches.begin(), recognizer->m_touches.end(), touch) !=
                        recognizer->m_touches.end()) {
                    mine.push_back(touch);
                }
            }
            if (mine.empty()) {
                continue;
            }
            recognizer->updateLocation();
            switch (phases.front()) {
                case UITouchPhase::Began:
                    recognizer->touchesBegan(mine, event);
                    break;
                case UITouchPhase::Moved:
                    recognizer->touchesMoved(mine, event);
                    break;
                case UITouchPhase::Ended:
                    recognizer->touchesEnded(mine, event);
                    break;
                default:
                    recognizer->touchesCancelled(mine, event);
                    break;
            }
        }
    }
    --s.feeding;
}

void UIGestureEnvironment::deliverMotion(UIView& window, UIEventSubtype motion, bool ended) {
    UIEvent event;
    event.subtype = motion;
    event.timestamp = RunLoop::main().now();
    UIResponder* target = UIResponder::currentFirstResponder();
    if (!target) {
        target = &window;
    }
    if (ended) {
        target->motionEnded(motion, event);
    } else {
        target->motionBegan(motion, event);
    }
}

// --- Arbitration ---

void UIGestureEnvironment::requestState(UIGestureRecognizer& recognizer, UIGestureRecognizerState requested) {
    auto& s = state();
    bool stopping = requested == GState::Failed || requested == GState::Cancelled;
    if (!recognizer.m_view && !stopping) {
        return;
    }
    if (!isInPlay(&recognizer) && recognizer.m_view) {
        // A change requested outside any touch (a timer, a test): the recognizer joins the play so it is
        // reset later.
        for (const auto& candidate : recognizer.m_view->gestureRecognizers()) {
            if (candidate.get() == &recognizer) {
                s.inPlay.push_back(candidate);
            }
        }
    }
    if (recognizer.m_state == GState::Possible) {
        if (requested == GState::Began || requested == GState::Ended) {
            recognizer.m_pending = requested;
            tryStart(recognizer);
        } else if (stopping) {
            fail(recognizer);
        }
    } else if (recognizer.isInProgress()) {
        if (requested == GState::Changed || requested == GState::Ended || stopping) {
            // A gesture under way cannot fail any more; it is cancelled.
            recognizer.m_state = requested == GState::Failed ? GState::Cancelled : requested;
            recognizer.sendActions();
        }
    }
    settle();
}

void UIGestureEnvironment::tryStart(UIGestureRecognizer& recognizer) {
    if (!recognizer.m_pending) {
        return;
    }
    for (const auto& required : recognizer.requiredToFail()) {
        if (!isInPlay(required.get())) {
            continue;  // not part of this gesture: it cannot recognise it
        }
        if (required->isInProgress() || required->m_state == GState::Ended) {
            fail(recognizer);
            return;
        }
        if (required->m_state == GState::Possible) {
            return;  // still deciding
        }
    }
    GState target = *recognizer.m_pending;
    recognizer.m_pending.reset();
    if (auto delegate = recognizer.delegate();
        delegate && !delegate->gestureRecognizerShouldBegin(recognizer)) {
        fail(recognizer);
        return;
    }
    if (controlOwnsTap(recognizer)) {
        fail(recognizer);
        return;
    }
    auto players = state().inPlay;
    for (auto& other : players) {
        if (other.get() != &recognizer && other->isInProgress() && prevents(*other, recognizer)) {
            fail(recognizer);
            return;
        }
    }
    recognizer.m_state = target;
    for (auto& other : players) {
        if (other.get() != &recognizer && other->m_state == GState::Possible &&
            prevents(recognizer, *other)) {
            fail(*other);
        }
    }
    if (recognizer.m_cancelsTouchesInView) {
        cancelViewTouches(recognizer);
    }
    recognizer.sendActions();
}

void UIGestureEnvironment::settle() {
    auto& s = state();
    if (s.feeding > 0 || s.settling) {
        s.settleAgain = true;
        return;
    }
    s.settling = true;
    do {
        s.settleAgain = false;
        auto players = s.inPlay;
        for (auto& recognizer : players) {
            tryStart(*recognizer);
        }
        flushRecords();
        if (!s.down.empty()) {
            continue;
        }
        // Every finger has lifted: whoever has not decided and expects nothing more has failed.
        for (auto& recognizer : players) {
            if (recognizer->m_state == GState::Possible && !recognizer->m_pending &&
                !recognizer->isWaitingForMoreTouches()) {
                fail(*recognizer);
                s.settleAgain = true;
            }
        }
        if (s.settleAgain) {
            continue;
        }
        std::vector<std::shared_ptr<UIGestureRecognizer>> finished;
        std::erase_if(s.inPlay, [&](const auto& recognizer) {
            if (isTerminal(recognizer->m_state)) {
                finished.push_back(recognizer);
                return true;
            }
            return false;
        });
        for (auto& recognizer : finished) {
            recognizer->resetForNextGesture();
        }
        if (!finished.empty()) {
            flushRecords();
        }
    } while (s.settleAgain);
    s.settling = false;
}

void UIGestureEnvironment::recognizerWillStop(UIGestureRecognizer& recognizer, bool cancel) {
    auto& s = state();
    if (cancel && recognizer.isInProgress()) {
        recognizer.m_state = GState::Cancelled;
        recognizer.sendActions();
    }
    std::shared_ptr<UIGestureRecognizer> keep;
    std::erase_if(s.inPlay, [&](const auto& candidate) {
        if (candidate.get() == &recognizer) {
            keep = candidate;
            return true;
        }
        return false;
    });
    if (!keep) {
        recognizer.reset();  // out of play: no timers, nothing to settle
        return;
    }
    recognizer.resetForNextGesture();
    // Not at once: a view that dies takes its recognizers with it, and others' actions must not run inside
    // its destructor.
    RunLoop::main().cancelTarget(&s, "settle");
    RunLoop::main().post([] { settle(); }, &s, "settle");
}

bool UIGestureEnvironment::prevents(UIGestureRecognizer& winner, UIGestureRecognizer& loser) {
    auto winnerDelegate = winner.delegate();
    auto loserDelegate = loser.delegate();
    bool together =
        (winnerDelegate &&
         winnerDelegate->shouldRecognizeSimultaneouslyWithGestureRecognizer(winner, loser)) ||
        (loserDelegate && loserDelegate->shouldRecognizeSimultaneouslyWithGestureRecognizer(loser, winner));
    return !together && winner.canPreventGestureRecognizer(loser) &&
           loser.canBePreventedByGestureRecognizer(winner);
}

// A single tap on a button, switch or segmented control belongs to the control,
// not to a tap recognizer of a view around it.
bool UIGestureEnvironment::controlOwnsTap(const UIGestureRecognizer& recognizer) {
    auto* tap = dynamic_cast<const UITapGestureRecognizer*>(&recognizer);
    if (!tap || tap->numberOfTapsRequired() != 1 || tap->numberOfTouchesRequired() != 1) {
        return false;
    }
    for (const auto& record : state().records) {
        if (!containsWeak(record->recognizers, &recognizer)) {
            continue;
        }
        auto view = record->view.lock();
        if (view && view.get() != recognizer.m_view &&
            (dynamic_cast<UIButton*>(view.get()) || dynamic_cast<UISwitch*>(view.get()) ||
             dynamic_cast<UISegmentedControl*>(view.get()))) {
            return true;
        }
    }
    return false;
}

void UIGestureEnvironment::fail(UIGestureRecognizer& recognizer) {
    recognizer.m_pending.reset();
    if (recognizer.m_state == GState::Possible) {
        recognizer.m_state = GState::Failed;
    }
}

bool UIGestureEnvironment::isInPlay(const UIGestureRecognizer* recognizer) {
    const auto& players = state().inPlay;
    return std::any_of(players.begin(), players.end(), [&](const auto& p) { return p.get() == recognizer; });
}

bool UIGestureEnvironment::receivesTouches(const UIGestureRecognizer& recognizer) {
    return recognizer.m_view && recognizer.m_enabled && !recognizer.m_pending &&
           (recognizer.m_state == GState::Possible || recognizer.isInProgress());
}

// --- The views' share of the touches ---

bool UIGestureEnvironment::holds(const TouchRecord& record, bool ended) {
    for (const auto& weak : record.recognizers) {
        auto recognizer = weak.lock();
        if (!recognizer || !isInPlay(recognizer.get()) || recognizer->m_state != GState::Possible) {
            continue;
        }
        if (recognizer->m_delaysTouchesBegan || (ended && recognizer->m_delaysTouchesEnded)) {
            return true;
        }
    }
    return false;
}

void UIGestureEnvironment::flushRecords() {
    auto& s = state();
    for (size_t i = 0; i < s.records.size(); ++i) {
        TouchRecord* record = s.records[i].get();
        while (!record->done && !record->held.empty()) {
            const UITouch& next = record->held.front();
            bool ends = next.phase == UITouchPhase::Ended || next.phase == UITouchPhase::Cancelled;
            if (holds(*record, ends)) {
                break;
            }
            UITouch snapshot = next;
            record->held.pop_front();
            record->done = ends;
            deliver(*record, snapshot);
            record = s.records[i].get();  // a view's handler may have added touches
        }
    }
    std::erase_if(s.records, [](const auto& record) { return record->done; });
}

void UIGestureEnvironment::deliver(TouchRecord& record, const UITouch& snapshot) {
    auto view = record.view.lock();
    if (!view) {
        record.done = true;
        record.held.clear();
        return;
    }
    // The view sees the touch as it was when this phase happened, under the touch's own identity.
    std::shared_ptr<UITouch> touch = record.touch;
    UITouch live = *touch;
    *touch = snapshot;
    UIEvent event;
    event.touches = {touch};
    event.timestamp = snapshot.timestamp;
    switch (snapshot.phase) {
        case UITouchPhase::Began:
            record.beganDelivered = true;
            view->touchesBegan(event.touches, event);
            break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary:
            view->touchesMoved(event.touches, event);
            break;
        case UITouchPhase::Ended:
            view->touchesEnded(event.touches, event);
            break;
        case UITouchPhase::Cancelled:
            view->touchesCancelled(event.touches, event);
            break;
    }
    *touch = live;
}

void UIGestureEnvironment::cancelViewTouches(const UIGestureRecognizer& recognizer) {
    auto& s = state();
    for (size_t i = 0; i < s.records.size(); ++i) {
        TouchRecord& record = *s.records[i];
        if (record.done || !containsWeak(record.recognizers, &recognizer)) {
            continue;
        }
        record.done = true;
        record.held.clear();
        if (record.beganDelivered) {
            UITouch snapshot = *record.touch;
            snapshot.phase = UITouchPhase::Cancelled;
            deliver(record, snapshot);
        }
    }
}

// --- Injection ---

std::shared_ptr<UITouch> UIGestureEnvironment::touchDown(UIView& window, const CGPoint& point) {
    auto touch = std::make_shared<UITouch>();
    touch->windowLocation = point;
    touch->previousWindowLocation = point;
    touch->phase = UITouchPhase::Began;
    UIEvent event;
    event.touches = {touch};
    send(window, event);
    return touch;
}

void UIGestureEnvironment::touchMove(UIView& window, const std::shared_ptr<UITouch>& touch,
                                     const CGPoint& point) {
    touch->previousWindowLocation = touch->windowLocation;
    touch->windowLocation = point;
    touch->phase = UITouchPhase::Moved;
    UIEvent event;
    event.touches = {touch};
    send(window, event);
}

void UIGestureEnvironment::touchUp(UIView& window, const std::shared_ptr<UITouch>& touch) {
    touch->previousWindowLocation = touch->windowLocation;
    touch->phase = UITouchPhase::Ended;
    UIEvent event;
    event.touches = {touch};
    send(window, event);
}

void UIGestureEnvironment::touchCancel(UIView& window, const std::shared_ptr<UITouch>& touch) {
    touch->previousWindowLocation = touch->windowLocation;
    touch->phase = UITouchPhase::Cancelled;
    UIEvent event;
    event.touches = {touch};
    send(window, event);
}

UITouchDelivery UIGestureEnvironment::tap(UIView& window, const CGPoint& point, int numberOfTaps) {
    auto& loop = RunLoop::main();
    for (int i = 0; i < numberOfTaps; ++i) {
        if (i > 0) {
            loop.runFor(kTapGapSeconds);
        }
        if (std::string why = refusalForNewTouches(); !why.empty()) {
            return {false, std::move(why)};
        }
        auto touch = touchDown(window, point);
        loop.runFor(kTapPressSeconds);
        touchUp(window, touch);
    }
    loop.runUntilIdle();
    return {};
}

UITouchDelivery UIGestureEnvironment::longPress(UIView& window, const CGPoint& point, double seconds) {
    if (std::string why = refusalForNewTouches(); !why.empty()) {
        return {false, std::move(why)};
    }
    auto& loop = RunLoop::main();
    auto touch = touchDown(window, point);
    loop.runFor(seconds);
    touchUp(window, touch);
    loop.runUntilIdle();
    return {};
}

UITouchDelivery UIGestureEnvironment::swipe(UIView& window, const CGPoint& from, const CGPoint& to,
                                            double seconds) {
    return drag(window, from, to, seconds, 5);
}

UITouchDelivery UIGestureEnvironment::pan(UIView& window, const CGPoint& from, const CGPoint& to,
                                          double seconds, int steps) {
    return drag(window, from, to, seconds, steps);
}

UITouchDelivery UIGestureEnvironment::drag(UIView& window, const CGPoint& from, const CGPoint& to,
                                           double seconds, int steps) {
    if (std::string why = refusalForNewTouches(); !why.empty()) {
        return {false, std::move(why)};
    }
    auto& loop = RunLoop::main();
    steps = std::max(steps, 1);
    auto touch = touchDown(window, from);
    for (int i = 1; i <= steps; ++i) {
        loop.runFor(seconds / steps);
        double f = static_cast<double>(i) / steps;
        touchMove(window, touch, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    touchUp(window, touch);
    loop.runUntilIdle();
    return {};
}

void UIGestureEnvironment::reset() {
    auto& s = state();
    auto players = std::move(s.inPlay);
    s = State{};
    for (auto& recognizer : players) {
        recognizer->resetForNextGesture();
    }
}
