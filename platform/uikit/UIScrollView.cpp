/*
 * Implements a scroll view whose content offset is the view's bounds origin. setBounds notices
 * origin changes and reports them to visibleAreaDidChange and then the delegate's didScroll.
 * Finger drags (through the pan recognizer and panned) and simulated drags share beginDrag, a run
 * of dragTo steps and endDrag. endDrag works out the resting offset, lets the delegate move it,
 * and then steps there synchronously. Animated offset changes and status-bar taps post a single
 * delayed run-loop item, whose id is kept so that a later change or the destructor can cancel it.
 * PanGate decides whether a pan that starts on a subview may take the touch.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIPanGestureRecognizer.h"

namespace {

// False for NaN or infinity on either axis.
bool isFinite(const CGPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Lets the pan begin only where UIKit's scroll view would take the touch
// from the content it began in.
class PanGate : public UIGestureRecognizerDelegate {
public:
    explicit PanGate(UIScrollView* owner) : m_owner(owner) {}

    bool shouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) override {
        // Remembers which view the touch hit, weakly, for gestureRecognizerShouldBegin; the touch
        // itself is always accepted.
        m_touchView = touch.view;
        return true;
    }
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override {
        auto view = m_touchView.lock();
        // The pan begins freely if the touched view is gone, is the scroll view itself, or lies
        // outside it, or if the recognizer sits on another view. Only a touch inside a subview
        // consults the two cancel rules.
        if (!view || view.get() == m_owner || recognizer.view() != m_owner ||
            !view->isDescendantOfView(m_owner)) {
            return true;
        }
        return m_owner->canCancelContentTouches() && m_owner->touchesShouldCancelInContentView(view.get());
    }

private:
    UIScrollView* m_owner;
    std::weak_ptr<UIView> m_touchView;
};

}  // namespace

UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) {
    // Content past the edges is not drawn, as UIKit's scroll views clip by default.
    setClipsToBounds(true);
    // The callback holds this without ownership; the view check below stops it from acting for a
    // scroll view it is no longer attached to.
    m_pan = std::make_shared<UIPanGestureRecognizer>([this](UIGestureRecognizer& recognizer) {
        // A recognizer that outlives its scroll view mid-gesture has no view left to move.
        if (recognizer.view() == this) {
            panned(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    // Kept in m_panDelegate so the gate lives as long as the scroll view.
    m_panDelegate = std::make_shared<PanGate>(this);
    m_pan->setDelegate(m_panDelegate);
    addGestureRecognizer(m_pan);
}

UIScrollView::~UIScrollView() {
    cancelAnimationEnd();
}

void UIScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    // Disabling also stops a finger from starting a pan; simulateDrag checks m_scrollEnabled
    // itself.
    m_pan->setEnabled(enabled);
}

// --- Content ---

void UIScrollView::setContentSize(const CGSize& size) {
    // A NaN or infinite size is logged and the old size kept; negative sizes pass.
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
        LXLog("ignoring a content size that is not a number");
        return;
    }
    m_contentSize = size;
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
    if (!isFinite(offset)) {
        LXLog("ignoring a content offset that is not a number");
        return;
    }
    // Only the latest animated change can report its end; a non-animated change cancels any
    // pending report.
    cancelAnimationEnd();
    // Compared before moving, so an animated call to the current offset schedules nothing.
    bool moves = !(offset == contentOffset());
    setBounds({offset, bounds().size});
    if (animated && moves) {
        scheduleAnimationEnd(false);
    }
}

void UIScrollView::setContentInset(const UIEdgeInsets& insets) {
    m_contentInset = insets;
}

CGPoint UIScrollView::minimumContentOffset() const {
    return {-m_contentInset.left, -m_contentInset.top};
}

CGPoint UIScrollView::maximumContentOffset() const {
    CGPoint lowest = minimumContentOffset();
    CGSize size = bounds().size;
    // For example, content height 1000, bottom inset 0 and bounds height 568 give a maximum y of
    // 432; content shorter than the bounds leaves the maximum at the minimum.
    return {std::max(lowest.x, m_contentSize.width + m_contentInset.right - size.width),
            std::max(lowest.y, m_contentSize.height + m_contentInset.bottom - size.height)};
}

void UIScrollView::setBounds(const CGRect& newBounds) {
    CGPoint old = contentOffset();
    UIView::setBounds(newBounds);
    // Only an origin change counts as scrolling; size changes arrive through boundsSizeDidChange.
    if (!(old == newBounds.origin)) {
        offsetDidChange();
    }
}

void UIScrollView::boundsSizeDidChange(const CGSize&) {
    visibleAreaDidChange();
}

void UIScrollView::offsetDidChange() {
    // Subclasses update their visible content before the delegate hears the scroll.
    visibleAreaDidChange();
    if (m_delegate) {
        m_delegate->scrollViewDidScroll(this);
    }
}

bool UIScrollView::touchesShouldCancelInContentView(UIView* view) {
    // Controls keep their touches; any other view lets the drag take the touch.
    return !dynamic_cast<UIControl*>(view);
}

// --- Zooming ---

void UIScrollView::setZoomScale(double scale, bool) {
    if (!std::isfinite(scale)) {
        return;
    }
    // The bounds are ordered first, so swapped minimum and maximum still clamp; with 1 and 4, a
    // scale of 10 becomes 4.
    double lowest = std::min(m_minimumZoomScale, m_maximumZoomScale);
    scale = std::clamp(scale, lowest, std::max(m_minimumZoomScale, m_maximumZoomScale));
    UIView* zoomed = m_delegate ? m_delegate->viewForZoomingInScrollView(this) : nullptr;
    // Without a view to scale, or when the clamped scale is unchanged, no delegate call is made.
    if (!zoomed || scale == m_zoomScale) {
        return;  // without a view to scale, UIKit does not zoom
    }
    m_zoomScale = scale;
    zoomed->setTransform(CGAffineTransformMakeScale(scale, scale));
    CGRect f = zoomed->frame();
    // Centring at half the frame size puts the frame's origin at (0, 0), and the content size
    // follows the frame.
    zoomed->setCenter(
        {f.size.width / 2, f.size.height / 2});  // the zoomed view keeps its origin at the content's
    setContentSize(f.size);
    if (m_delegate) {
        m_delegate->scrollViewDidZoom(this);
    }
}

// --- Programmatic scrolling ---

CGPoint UIScrollView::clampOffset(const CGPoint& offset) const {
    CGPoint lo = minimumContentOffset();
    CGPoint hi = maximumContentOffset();
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    if (!isFinite(rect.origin) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)) {
        return;
    }
    CGRect target = CGRectStandardize(rect);
    // The visible area is the bounds minus the insets, in content coordinates, because the bounds
    // origin is the offset.
    CGRect visible = UIEdgeInsetsInsetRect(bounds(), m_contentInset);
    CGPoint offset = contentOffset();
    auto axis = [](double& origin, double lo, double hi, double visLo, double visHi) {
        // For example, with visible y 0..500, a target at 600..650 moves the offset by 150, and a
        // 600-tall target at 600..1200 moves it by 600 to show its start.
        if (lo < visLo || hi - lo > visHi - visLo) {
            origin += lo - visLo;  // too high, or too big to fit: show its start
        } else if (hi > visHi) {
            origin += hi - visHi;
        }
    };
    axis(offset.x, CGRectGetMinX(target), CGRectGetMaxX(target), CGRectGetMinX(visible),
         CGRectGetMaxX(visible));
    axis(offset.y, CGRectGetMinY(target), CGRectGetMaxY(target), CGRectGetMinY(visible),
         CGRectGetMaxY(visible));
    // Clamping keeps a rect past the content's end from scrolling beyond the maximum offset.
    offset = clampOffset(offset);
    if (!(offset == contentOffset())) {
        setContentOffset(offset, animated);
    }
}

void UIScrollView::cancelAnimationEnd() {
    // The id is cancelled only on the loop instance that issued it; the field is cleared either
    // way.
    if (m_animationEnd && m_animationLoop == RunLoop::main().instanceId()) {
        RunLoop::main().cancel(m_animationEnd);
    }
    m_animationEnd = 0;
}

void UIScrollView::scheduleAnimationEnd(bool scrolledToTop) {
    // The delayed closure holds a weak pointer, so it neither keeps the view alive nor runs for a
    // destroyed one.
    std::weak_ptr<UIView> weak = weak_from_this();
    m_animationLoop = RunLoop::main().instanceId();
    m_animationEnd = RunLoop::main().postAfter(kScrollAnimationDuration, [weak, scrolledToTop] {
        auto view = weak.lock();
        if (!view) {
            return;
        }
        auto* self = static_cast<UIScrollView*>(view.get());
        // Cleared before the delegate runs, so a cancel triggered by the delegate does not target
        // this finished item.
        self->m_animationEnd = 0;
        if (!self->m_delegate) {
            return;
        }
        if (scrolledToTop) {
            self->m_delegate->scrollViewDidScrollToTop(self);
        } else {
            self->m_delegate->scrollViewDidEndScrollingAnimation(self);
        }
    });
}

void UIScrollView::simulateStatusBarTap() {
    if (!m_scrollsToTop || (m_delegate && !m_delegate->scrollViewShouldScrollToTop(this))) {
        return;
    }
    auto keep = weak_from_this().lock();
    // Keeps x and moves y to the minimum, -top inset. It uses setBounds rather than
    // setContentOffset so that the top notice, not the animation-end notice, is scheduled.
    CGPoint top{contentOffset().x, -m_contentInset.top};
    cancelAnimationEnd();
    setBounds({top, bounds().size});
    scheduleAnimationEnd(true);
}

// --- Dragging ---

bool UIScrollView::canScrollHorizontally() const {
    return m_scrollEnabled &&
           (m_alwaysBounceHorizontal ||
            m_contentSize.width + m_contentInset.left + m_contentInset.right > bounds().size.width);
}

bool UIScrollView::canScrollVertically() const {
    return m_scrollEnabled &&
           (m_alwaysBounceVertical ||
            m_contentSize.height + m_contentInset.top + m_contentInset.bottom > bounds().size.height);
}

void UIScrollView::beginDrag() {
    cancelAnimationEnd();
    m_tracking = true;
    m_dragging = true;
    m_decelerating = false;
    // Any mode other than None, including Interactive, resigns a first responder inside this view
    // when the drag starts.
    if (m_keyboardDismissMode != UIScrollViewKeyboardDismissModeNone) {
        auto* first = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
        if (first && first->isDescendantOfView(this)) {
            first->resignFirstResponder();
        }
    }
    if (m_delegate) {
        m_delegate->scrollViewWillBeginDragging(this);
    }
}

void UIScrollView::dragTo(const CGPoint& wanted) {
    CGPoint offset = contentOffset();
    // An axis that cannot scroll keeps its current value; without bounces the offset is also
    // clamped, and with bounces it may overshoot.
    if (canScrollHorizontally()) {
        offset.x = wanted.x;
    }
    if (canScrollVertically()) {
        offset.y = wanted.y;
    }
    if (!m_bounces) {
        offset = clampOffset(offset);
    }
    // Past the edges the content follows the finger one to one; UIKit damps
    // the overshoot, which no caller here measures.
    if (!(offset == contentOffset())) {
        setBounds({offset, bounds().size});
    }
}

CGPoint UIScrollView::restingOffset(const CGPoint& offset, const CGPoint& velocity) const {
    CGPoint target = offset;
    if (m_pagingEnabled) {
        auto snap = [](double value, double page, double speed) {
            // For example, with a 320-point page and an offset of 400 (index 1.25), positive speed
            // snaps to 640, negative to 320, and zero rounds to 320. A page of zero or less leaves
            // the value as it is.
            if (page <= 0) {
                return value;
            }
            double index = value / page;
            index = speed > 0 ? std::ceil(index) : speed < 0 ? std::floor(index) : std::round(index);
            return index * page;
        };
        target.x = snap(offset.x, bounds().size.width, velocity.x);
        target.y = snap(offset.y, bounds().size.height, velocity.y);
    } else {
        // UIKit's projection: the rate is per millisecond, the velocity in points per millisecond.
        double rate = std::clamp(m_decelerationRate, 0.0, 0.9999);
        target.x += velocity.x * rate / (1 - rate);
        target.y += velocity.y * rate / (1 - rate);
    }
    CGPoint result = clampOffset(target);
    // An axis that cannot scroll keeps the drag's offset, overriding both paging and clamping.
    if (!canScrollHorizontally()) {
        result.x = offset.x;
    }
    if (!canScrollVertically()) {
        result.y = offset.y;
    }
    return result;
}

void UIScrollView::moveInSteps(const CGPoint& target) {
    CGPoint start = contentOffset();
    double distance = std::max(std::abs(target.x - start.x), std::abs(target.y - start.y));
    // For example, 50 points take ceil(2.5) = 3 steps; zero distance still takes 1 step; the count
    // is capped at 1000.
    int steps = std::clamp(static_cast<int>(std::ceil(distance / kDragStep)), 1, 1000);
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        // The last step lands exactly on the target, so rounding in t never leaves a gap.
        CGPoint p = i == steps
                        ? target
                        : CGPoint{start.x + (target.x - start.x) * t, start.y + (target.y - start.y) * t};
        if (!(p == contentOffset())) {
            setBounds({p, bounds().size});
        }
    }
}

void UIScrollView::endDrag(const CGPoint& velocity) {
    m_tracking = false;
    CGPoint target = restingOffset(contentOffset(), velocity);
    if (m_delegate) {
        m_delegate->scrollViewWillEndDragging(this, velocity, &target);
        // The delegate's target is clamped, and a non-finite one is replaced by the current
        // offset, which means no deceleration.
        target = isFinite(target) ? clampOffset(target) : contentOffset();
    }
    m_dragging = false;
    bool decelerate = !(target == contentOffset());
    if (m_delegate) {
        m_delegate->scrollViewDidEndDragging(this, decelerate);
    }
    if (!decelerate) {
        return;
    }
    m_decelerating = true;
    if (m_delegate) {
        m_delegate->scrollViewWillBeginDecelerating(this);
    }
    // Deceleration runs synchronously, so the drag returns at rest.
    moveInSteps(target);
    m_decelerating = false;
    if (m_delegate) {
        m_delegate->scrollViewDidEndDecelerating(this);
    }
}

void UIScrollView::simulateDrag(const CGPoint& translation, const CGPoint& velocity) {
    if (!isFinite(translation) || !isFinite(velocity)) {
        LXLog("ignoring a drag that is not a number");
        return;
    }
    if (!m_scrollEnabled) {
        return;
    }
    auto keep = weak_from_this().lock();  // a delegate may drop the last owner mid-drag
    CGPoint move = translation;
    if (m_directionalLockEnabled) {
        (std::abs(move.x) >= std::abs(move.y) ? move.y : move.x) = 0;
    }
    beginDrag();
    CGPoint start = contentOffset();
    // The offset moves against the finger.
    CGPoint goal{start.x - move.x, start.y - move.y};
    double distance = std::max(std::abs(move.x), std::abs(move.y));
    int steps = std::clamp(static_cast<int>(std::ceil(distance / kDragStep)), 1, 1000);
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        // Each step goes through dragTo, so the axis and bounce rules apply at every step.
        dragTo({start.x + (goal.x - start.x) * t, start.y + (goal.y - start.y) * t});
    }
    endDrag(velocity);
}

void UIScrollView::simulateScroll(const CGPoint& offset, const CGPoint& velocity) {
    CGPoint current = contentOffset();
    // The translation is chosen so that the drag's goal equals the requested offset.
    simulateDrag({current.x - offset.x, current.y - offset.y}, velocity);
}

// --- Touches ---

void UIScrollView::panned(UIPanGestureRecognizer& pan) {
    auto keep = weak_from_this().lock();
    switch (pan.state()) {
        case UIGestureRecognizerState::Began: {
            m_panStartOffset = contentOffset();
            // The translation is cumulative, so each Changed step is measured from
            // m_panStartOffset, and the lock axis chosen here holds for the whole gesture.
            CGPoint t = pan.translationInView(nullptr);
            m_axisLocked = m_directionalLockEnabled;
            m_lockHorizontal = std::abs(t.x) >= std::abs(t.y);
            beginDrag();
            // Falls through so the translation already present at Began is applied too.
            [[fallthrough]];
        }
        case UIGestureRecognizerState::Changed: {
            CGPoint t = pan.translationInView(nullptr);
            if (m_axisLocked) {
                (m_lockHorizontal ? t.y : t.x) = 0;
            }
            dragTo({m_panStartOffset.x - t.x, m_panStartOffset.y - t.y});
            break;
        }
        case UIGestureRecognizerState::Ended: {
            // The recognizer reports the finger in points per second; the
            // delegate hears the content's speed in points per millisecond.
            CGPoint v = pan.velocityInView(nullptr);
            if (m_axisLocked) {
                (m_lockHorizontal ? v.y : v.x) = 0;
            }
            // For example, a finger moving up at 500 points per second gives a content velocity of
            // +0.5 points per millisecond in y.
            endDrag({-v.x / 1000, -v.y / 1000});
            break;
        }
        case UIGestureRecognizerState::Cancelled:
            // A cancelled pan still settles, with zero velocity: paging snaps and an overshoot is
            // pulled back within bounds.
            endDrag({0, 0});
            break;
        default:
            break;
    }
}

void UIScrollView::touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    m_tracking = true;
}

void UIScrollView::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent&) {
    // A tap is a touch that began and ended while no drag was running; only the first touch is
    // reported.
    bool tapped = m_tracking && !m_dragging && !touches.empty();
    // Tracking stays on while a drag is still in progress.
    m_tracking = m_dragging;
    if (tapped) {
        auto keep = weak_from_this().lock();
        touchTapped(*touches.front());
    }
}

void UIScrollView::touchesCancelled(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    m_tracking = m_dragging;
}
