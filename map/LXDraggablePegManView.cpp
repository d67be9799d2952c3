#include "map/LXDraggablePegManView.h"

#include <numbers>
#include <utility>

#include "map/LXDraggablePegManViewDelegate.h"
#include "platform/uikit/UIImage.h"

namespace {
constexpr double kCrossFadeDuration = 0.1;
constexpr double kFollowDuration = 0.02;
// Sideways jitter up to this many points leaves the lean alone.
constexpr double kLeanThreshold = 1;
}  // namespace

LXDraggablePegManView::LXDraggablePegManView(std::shared_ptr<UIImage> image) : UIImageView(std::move(image)) {
    setUserInteractionEnabled(true);
    setClipsToBounds(false);
    m_crossView = std::make_shared<UIImageView>(UIImage::imageNamed("street_view_cross"));
    m_crossView->setFrame(CGRectMake(0, 0, kCrossSize, kCrossSize));
    m_crossView->setAlpha(0);
}

void LXDraggablePegManView::setShowingCross(bool showing) {
    UIView::animateWithDuration(
        kCrossFadeDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [this, showing] { m_crossView->setAlpha(showing ? 1 : 0); }, nullptr);
    m_showingCross = showing;
}

void LXDraggablePegManView::setFrame(const CGRect& frame) {
    UIImageView::setFrame(frame);
    placeCross();
}

void LXDraggablePegManView::setCenter(const CGPoint& center) {
    UIImageView::setCenter(center);
    placeCross();
}

void LXDraggablePegManView::placeCross() {
    CGPoint c = center();
    m_crossView->setCenter({c.x, c.y + kCrossBelowCentre});
}

void LXDraggablePegManView::didMoveToSuperview() {
    UIImageView::didMoveToSuperview();
    if (superview() != nullptr && m_crossView->superview() == nullptr) {
        superview()->insertSubviewBelow(m_crossView, this);
        placeCross();
    }
}

LXDraggablePegManViewDelegate* LXDraggablePegManView::holder() const {
    return dynamic_cast<LXDraggablePegManViewDelegate*>(superview());
}

void LXDraggablePegManView::touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches,
                                         const UIEvent&) {
    if (touches.empty() || superview() == nullptr) {
        return;
    }
    if (auto* delegate = holder()) {
        delegate->beginTouches(touches.front()->locationInView(superview()));
    }
    setShowingCross(true);
}

void LXDraggablePegManView::touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches,
                                         const UIEvent&) {
    if (touches.empty() || superview() == nullptr) {
        return;
    }
    const UITouch& touch = *touches.front();
    CGPoint location = touch.locationInView(superview());
    UIView::animateWithDuration(
        kFollowDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [this, location] {
            setCenter({location.x, location.y - kFloatHeight});
        },
        nullptr);
    double previousX = convertPointFromView(touch.previousWindowLocation, nullptr).x;
    double currentX = touch.locationInView(this).x;
    const double lean = kLeanDegrees * std::numbers::pi / 180;
    if (currentX < previousX - kLeanThreshold) {
        setTransform(CGAffineTransformMakeRotation(-lean));
    } else if (currentX > previousX + kLeanThreshold) {
        setTransform(CGAffineTransformMakeRotation(lean));
    }
}

void LXDraggablePegManView::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches,
                                         const UIEvent&) {
    if (touches.empty() || superview() == nullptr) {
        return;
    }
    UIView* map = superview()->superview();
    auto* delegate = holder();
    if (delegate != nullptr && map != nullptr) {
        delegate->endTouches(touches.front()->locationInView(map));
    } else if (delegate != nullptr) {
        delegate->abortTouches();
    }
    setShowingCross(false);
}

void LXDraggablePegManView::touchesCancelled(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    if (auto* delegate = holder()) {
        delegate->abortTouches();
    }
    setShowingCross(false);
}
