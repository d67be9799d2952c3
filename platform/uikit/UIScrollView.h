#pragma once
// A view whose bounds origin (the content offset) moves over a larger content
// area. The offset, insets, paging and bouncing follow UIKit; the delegate
// hears every movement. Dragging comes from the scroll view's pan gesture
// recognizer (a finger, delivered by UIGestureEnvironment) or from
// simulateDrag/simulateScroll; both run the same sequence of delegate
// calls: willBeginDragging, didScroll for each step, willEndDragging (which
// may move the target), didEndDragging, then, when the content still has to
// move (a page snap, a bounce back), willBeginDecelerating, didScroll steps
// and didEndDecelerating. Deceleration completes at once rather than over
// time, so the caller sees the resting offset when the drag returns.
//
// A drag that starts on a subview takes the touch from it only when
// canCancelContentTouches and touchesShouldCancelInContentView agree (by
// default not from controls). A touch that ends without a drag is a tap
// (a table selects its row).
//
// A scroll view clips its content to its bounds unless told otherwise.
//
// Animated offset changes apply the final offset at once (one didScroll) and
// report scrollViewDidEndScrollingAnimation 0.3 s later on the run loop.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"

class UIScrollView;
class UIPanGestureRecognizer;
class UIGestureRecognizerDelegate;

// Every member is optional, as in UIKit. The scroll view does not own its
// delegate: an owner that may die first clears it (setDelegate(nullptr)).
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(UIScrollView* /*scrollView*/) {}
    // Velocity in points per millisecond; the delegate may change *targetContentOffset.
    virtual void scrollViewWillEndDragging(UIScrollView* /*scrollView*/, CGPoint /*velocity*/,
                                           CGPoint* /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView* /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* /*scrollView*/) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView* /*scrollView*/) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView* /*scrollView*/) {}
    virtual UIView* viewForZoomingInScrollView(UIScrollView* /*scrollView*/) { return nullptr; }
    virtual void scrollViewDidZoom(UIScrollView* /*scrollView*/) {}
};

enum UIScrollViewIndicatorStyle {
    UIScrollViewIndicatorStyleDefault = 0,
    UIScrollViewIndicatorStyleBlack = 1,
    UIScrollViewIndicatorStyleWhite = 2,
};

enum UIScrollViewKeyboardDismissMode {
    UIScrollViewKeyboardDismissModeNone = 0,
    UIScrollViewKeyboardDismissModeOnDrag = 1,
    UIScrollViewKeyboardDismissModeInteractive = 2,
};

class UIScrollView : public UIView {
public:
    UIScrollView() : UIScrollView(CGRectZero) {}
    explicit UIScrollView(const CGRect& frame);
    ~UIScrollView() override;

    std::string className() const override { return "UIScrollView"; }

    UIScrollViewDelegate* delegate() const { return m_delegate; }
    virtual void setDelegate(UIScrollViewDelegate* delegate) { m_delegate = delegate; }

    // --- Content ---
    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(const CGSize& size);
    // The bounds origin.
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(const CGPoint& offset) { setContentOffset(offset, false); }
    void setContentOffset(const CGPoint& offset, bool animated);
    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const UIEdgeInsets& insets);
    UIEdgeInsets scrollIndicatorInsets() const { return m_scrollIndicatorInsets; }
    void setScrollIndicatorInsets(const UIEdgeInsets& insets) { m_scrollIndicatorInsets = insets; }
    // The offsets the content can rest at: from (-left, -top) to where the
    // content's far edge plus its inset meets the bounds' far edge.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    // --- Behaviour ---
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    // The recognizer that turns a finger's movement into scrolling.
    UIPanGestureRecognizer* panGestureRecognizer() const { return m_pan.get(); }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceVertical = on; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceHorizontal = on; }
    bool isDirectionalLockEnabled() const { return m_directionalLockEnabled; }
    void setDirectionalLockEnabled(bool on) { m_directionalLockEnabled = on; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool on) { m_scrollsToTop = on; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool on) { m_showsHorizontalIndicator = on; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool on) { m_showsVerticalIndicator = on; }
    UIScrollViewIndicatorStyle indicatorStyle() const { return m_indicatorStyle; }
    void setIndicatorStyle(UIScrollViewIndicatorStyle style) { m_indicatorStyle = style; }
    // Shows the indicators briefly; counted so tests can see the hint.
    void flashScrollIndicators() { ++m_flashCount; }
    int flashScrollIndicatorsCount() const { return m_flashCount; }
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate) { m_decelerationRate = rate; }
    UIScrollViewKeyboardDismissMode keyboardDismissMode() const { return m_keyboardDismissMode; }
    void setKeyboardDismissMode(UIScrollViewKeyboardDismissMode mode) { m_keyboardDismissMode = mode; }
    bool canCancelContentTouches() const { return m_canCancelContentTouches; }
    void setCanCancelContentTouches(bool on) { m_canCancelContentTouches = on; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool on) { m_delaysContentTouches = on; }
    // Whether a drag that starts on `view` (a subview) takes the touch from
    // it; UIKit's default: not from controls. Asked only when canCancelContentTouches.
    virtual bool touchesShouldCancelInContentView(UIView* view);

    // --- State of a drag ---
    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    // --- Zooming (the delegate names the view that scales) ---
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }

    // Moves the offset as little as possible so that `rect` (content
    // coordinates) lies inside the area the insets leave visible.
    void scrollRectToVisible(const CGRect& rect, bool animated);

    // --- Simulated user actions (tests and the host) ---
    // A finger dragging the content by `translation` (content follows the
    // finger: a drag to the right moves the offset left) and lifting with
    // `velocity` (points per millisecond, in the offset's direction).
    void simulateDrag(const CGPoint& translation, const CGPoint& velocity = {0, 0});
    // A drag that leaves the content at `offset` before lifting; with paging
    // the content then snaps to the nearest page (or the next one in the
    // velocity's direction).
    void simulateScroll(const CGPoint& offset, const CGPoint& velocity = {0, 0});
    // A tap on the status bar: scrolls to the top when scrollsToTop and the
    // delegate agree.
    void simulateStatusBarTap();

    // Seconds an animated offset change takes to settle.
    static constexpr double kScrollAnimationDuration = 0.3;
    // Simulated drags and decelerations move in steps of at most this many
    // points, each reported by didScroll.
    static constexpr double kDragStep = 20;

    void setBounds(const CGRect& bounds) override;
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches,
                          const UIEvent& event) override;

protected:
    // The visible part of the content changed (offset or size); subclasses
    // that place content by what is visible hook here. Runs before the delegate hears of it.
    virtual void visibleAreaDidChange() {}
    void boundsSizeDidChange(const CGSize& oldSize) override;
    // A touch that ended without becoming a drag (a table selects its row).
    virtual void touchTapped(const UITouch& /*touch*/) {}

    // The drag machinery, shared by the pan recognizer and the simulations.
    void beginDrag();
    void dragTo(const CGPoint& offset);
    void endDrag(const CGPoint& velocity);

private:
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    CGPoint clampOffset(const CGPoint& offset) const;
    // Where a drag that ended here with this velocity comes to rest.
    CGPoint restingOffset(const CGPoint& offset, const CGPoint& velocity) const;
    void moveInSteps(const CGPoint& target);
    void offsetDidChange();
    void cancelAnimationEnd();
    void scheduleAnimationEnd(bool scrolledToTop);
    void panned(UIPanGestureRecognizer& pan);

    UIScrollViewDelegate* m_delegate = nullptr;
    CGSize m_contentSize{};
    UIEdgeInsets m_contentInset{};
    UIEdgeInsets m_scrollIndicatorInsets{};
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_directionalLockEnabled = false;
    bool m_scrollsToTop = true;
    bool m_showsHorizontalIndicator = true;
    bool m_showsVerticalIndicator = true;
    UIScrollViewIndicatorStyle m_indicatorStyle = UIScrollViewIndicatorStyleDefault;
    int m_flashCount = 0;
    double m_decelerationRate = 0.998;
    UIScrollViewKeyboardDismissMode m_keyboardDismissMode = UIScrollViewKeyboardDismissModeNone;
    bool m_canCancelContentTouches = true;
    bool m_delaysContentTouches = true;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    double m_zoomScale = 1;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 1;
    RunLoop::ItemId m_animationEnd = 0;
    uint64_t m_animationLoop = 0;  // the loop m_animationEnd belongs to

    // The finger's drag.
    std::shared_ptr<UIPanGestureRecognizer> m_pan;
    std::shared_ptr<UIGestureRecognizerDelegate> m_panDelegate;
    CGPoint m_panStartOffset{};
    bool m_axisLocked = false;
    bool m_lockHorizontal = false;
};
