/*
 * Runs the street-level control: a dark background button that keeps the same shade when pressed,
 * with the draggable figure on top. A tap on either one shows the help alert. The figure reports
 * its drag here. beginTouches lifts and tilts it over the finger and shows coverage. abortTouches
 * puts it back and hides coverage. endTouches does the same and then reports the map coordinate
 * under the tip.
 */
#include "map/LXStreetViewButton.h"

#include <numbers>

#include "map/LXDraggablePegManView.h"
#include "map/LXMapView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {
constexpr double kSettleDuration = 0.1;
}  // namespace

LXStreetViewButton::LXStreetViewButton() : LXMapViewElement(CGRectMake(0, 0, kElementSize, kElementSize)) {
    // The figure is the icon here, so the button does not darken when pressed.
    m_mainButton = addBackgroundButton(0.14, 0.14, true, [this] { tapped(); });
    m_pegManView = std::make_shared<LXDraggablePegManView>(UIImage::imageNamed("pin_man_blue"));
    m_pegManView->setFrame(kRestingFigureFrame);
    m_pegManView->setContentMode(UIViewContentMode::ScaleAspectFit);
    // A tap that never became a drag cancels the figure's touches, so no drop is reported.
    m_pegManView->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer&) { tapped(); }));
    addSubview(m_pegManView);
}

void LXStreetViewButton::tapped() {
    auto alert = std::make_shared<UIAlertView>(
        NSLocalizedString("GENERIC_STREET_VIEW"), NSLocalizedString("STREET_VIEW_HELP_ALERT"),
        std::weak_ptr<UIAlertViewDelegate>(), NSLocalizedString("GENERIC_DONE"));
    alert->show();
}

void LXStreetViewButton::beginTouches(CGPoint point) {
    // Starting from the current state lets a quick begin followed by an abort animate from
    // wherever the figure is, instead of jumping.
    UIView::animateWithDuration(
        kSettleDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [this, point] {
            // A frame set on a turned view would only move it: stand the figure up first.
            m_pegManView->setTransform(CGAffineTransformIdentity);
            m_pegManView->setFrame(kDraggedFigureFrame);
            m_pegManView->setCenter({point.x, point.y - LXDraggablePegManView::kFloatHeight});
            m_pegManView->setTransform(
                CGAffineTransformMakeRotation(LXDraggablePegManView::kLeanDegrees * std::numbers::pi / 180));
        },
        nullptr);
    if (auto map = this->map()) {
        map->setStreetViewCoverageEnabled(true);
    }
}

void LXStreetViewButton::abortTouches() {
    UIView::animateWithDuration(
        kSettleDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [this] {
            m_pegManView->setTransform(CGAffineTransformIdentity);
            m_pegManView->setFrame(kRestingFigureFrame);
        },
        nullptr);
    if (auto map = this->map()) {
        map->setStreetViewCoverageEnabled(false);
    }
}

void LXStreetViewButton::endTouches(CGPoint point) {
    // Resetting first means the figure returns and coverage goes off even when the map is gone and
    // nothing is reported.
    abortTouches();
    if (auto map = this->map()) {
        // The point is already in map coordinates, so only the tip offset is applied: a drop at
        // (100, 200) asks about the coordinate at (100, 192).
        map->didDropStreetViewManAtCoordinate(
            map->projection().coordinateForPoint({point.x, point.y - kDropTipOffset}));
    }
}
