/*
 * Places a popover next to an anchor and decides when a tap outside dismisses it. The setters that
 * affect placement (source view, source rect, bar button item, arrow directions) store the value
 * and ask UIPresentationManager to lay the presented controller out again. frameInWindow finds the
 * anchor and tries the permitted arrow directions in a fixed order. It returns a frame and records
 * the chosen direction in m_arrowDirection. Source and passthrough views are held weakly, so a
 * destroyed view just drops out.
 */
#include "platform/uikit/UIPopoverPresentationController.h"

#include <algorithm>
#include <array>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIPresentationManager.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

UIModalPresentationStyle
UIPopoverPresentationControllerDelegate::adaptivePresentationStyleForPresentationController(
    UIPopoverPresentationController& controller, const UITraitCollection& traits) {
    // Only a compact horizontal size class defers to the one-argument overload; any other class
    // keeps the popover (None).
    if (traits.horizontalSizeClass == UIUserInterfaceSizeClass::Compact) {
        return adaptivePresentationStyleForPresentationController(controller);
    }
    return UIModalPresentationStyle::None;
}

UIModalPresentationStyle
UIPopoverPresentationControllerDelegate::adaptivePresentationStyleForPresentationController(
    UIPopoverPresentationController&) {
    return UIModalPresentationStyle::FullScreen;
}

UIPopoverPresentationController::UIPopoverPresentationController(UIViewController& presented)
    : m_presented(presented) {}

UIView* UIPopoverPresentationController::sourceView() const {
    return m_sourceView.lock().get();
}

void UIPopoverPresentationController::setSourceView(UIView* view) {
    m_sourceView = view ? view->weak_from_this() : std::weak_ptr<UIView>();
    UIPresentationManager::updateLayout(m_presented);
}

void UIPopoverPresentationController::setSourceRect(const CGRect& rect) {
    m_sourceRect = rect;
    UIPresentationManager::updateLayout(m_presented);
}

void UIPopoverPresentationController::setBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
    m_barButtonItem = std::move(item);
    UIPresentationManager::updateLayout(m_presented);
}

void UIPopoverPresentationController::setPermittedArrowDirections(uint32_t directions) {
    m_permittedArrowDirections = directions;
    UIPresentationManager::updateLayout(m_presented);
}

std::vector<UIView*> UIPopoverPresentationController::passthroughViews() const {
    std::vector<UIView*> views;
    for (const auto& weak : m_passthroughViews) {
        if (auto view = weak.lock()) {
            views.push_back(view.get());
        }
    }
    return views;
}

void UIPopoverPresentationController::setPassthroughViews(const std::vector<UIView*>& views) {
    m_passthroughViews.clear();
    for (UIView* view : views) {
        if (view) {
            m_passthroughViews.push_back(view->weak_from_this());
        }
    }
}

bool UIPopoverPresentationController::isPassthroughPoint(const CGPoint& windowPoint) const {
    // Views not in a window, and hidden views, never let a tap through; the rest are hit-tested in
    // their own coordinates.
    for (UIView* view : passthroughViews()) {
        if (!view->window() || view->isHidden()) {
            continue;
        }
        CGPoint local = view->convertPointFromView(windowPoint, nullptr);
        if (view->pointInside(local, nullptr)) {
            return true;
        }
    }
    return false;
}

void UIPopoverPresentationController::setBackgroundColor(std::optional<UIColor> color) {
    m_backgroundColor = color;
    // Applied to the container at once while the popover is shown; otherwise the color is only
    // stored.
    if (UIView* container = containerView()) {
        container->setBackgroundColor(color);
    }
}

void UIPopoverPresentationController::preferredContentSizeDidChangeForChildContentContainer(
    UIViewController*) {
    UIPresentationManager::updateLayout(m_presented);
}

UIView* UIPopoverPresentationController::containerView() const {
    UIView* view = m_presented.viewIfLoaded();
    // The presented view's superview counts as the container, but only while the controller's
    // presented style is not None and its view is loaded.
    return m_presented.presentedStyle() != UIModalPresentationStyle::None && view ? view->superview()
                                                                                  : nullptr;
}

CGSize UIPopoverPresentationController::contentSize() const {
    CGSize size = m_presented.preferredContentSize();
    // Each dimension falls back on its own, so a preferred size of (300, 0) becomes 300 wide with
    // the default height.
    if (size.width <= 0) {
        size.width = kDefaultContentSize.width;
    }
    if (size.height <= 0) {
        size.height = kDefaultContentSize.height;
    }
    return size;
}

std::optional<CGRect> UIPopoverPresentationController::anchorInWindow() const {
    // A bar button item takes priority over the source view, but only while its view is in a
    // window; otherwise the source view and rect anchor the popover.
    if (m_barButtonItem) {
        if (UIView* itemView = m_barButtonItem->itemView(); itemView && itemView->window()) {
            return itemView->convertRectToView(itemView->bounds(), nullptr);
        }
    }
    if (auto source = m_sourceView.lock()) {
        return source->convertRectToView(m_sourceRect, nullptr);
    }
    return std::nullopt;
}

CGRect UIPopoverPresentationController::frameInWindow(const UIWindow& window, CGSize size) {
    CGRect bounds = window.bounds();
    // The usable area keeps kWindowMargin from the sides and bottom, and at least the status bar
    // height from the top. With a margin of 10 and a status bar of 20, a 400 by 800 window gives x
    // 10 to 390 and y 20 to 790.
    double top = std::max(kWindowMargin, window.statusBarHeight());
    CGRect area{{bounds.origin.x + kWindowMargin, bounds.origin.y + top},
                {std::max(0.0, bounds.size.width - 2 * kWindowMargin),
                 std::max(0.0, bounds.size.height - top - kWindowMargin)}};
    // Shrinking the size first keeps CGRectGetMaxX(area) - w at or above the area's origin, as
    // std::clamp requires of its bounds.
    size.width = std::min(size.width, area.size.width);
    size.height = std::min(size.height, area.size.height);
    auto clampX = [&](double x, double w) { return std::clamp(x, area.origin.x, CGRectGetMaxX(area) - w); };
    auto clampY = [&](double y, double h) { return std::clamp(y, area.origin.y, CGRectGetMaxY(area) - h); };

    std::optional<CGRect> anchor = anchorInWindow();
    // Without an anchor the popover is centred in the whole window bounds, not the margined area,
    // and the arrow direction is Unknown.
    if (!anchor) {
        m_arrowDirection = UIPopoverArrowDirectionUnknown;
        return {{CGRectGetMidX(bounds) - size.width / 2, CGRectGetMidY(bounds) - size.height / 2}, size};
    }
    const CGRect a = *anchor;
    // Bits outside Any are ignored, and a mask with none of the four is treated as Any, so at
    // least one option is always permitted and chosen below cannot stay null.
    uint32_t permitted = m_permittedArrowDirections & UIPopoverArrowDirectionAny;
    if (permitted == 0) {
        permitted = UIPopoverArrowDirectionAny;
    }
    struct Option {
        UIPopoverArrowDirection direction;
        double room;  // along the axis the popover grows away from the anchor
        double needed;
    };
    // room is the distance from the anchor's edge plus the arrow to the far side of the area; it
    // is negative when the anchor lies beyond that side.
    const std::array<Option, 4> options{{
        {UIPopoverArrowDirectionUp, CGRectGetMaxY(area) - (CGRectGetMaxY(a) + kArrowHeight), size.height},
        {UIPopoverArrowDirectionDown, CGRectGetMinY(a) - kArrowHeight - CGRectGetMinY(area), size.height},
        {UIPopoverArrowDirectionLeft, CGRectGetMaxX(area) - (CGRectGetMaxX(a) + kArrowHeight), size.width},
        {UIPopoverArrowDirectionRight, CGRectGetMinX(a) - kArrowHeight - CGRectGetMinX(area), size.width},
    }};
    const Option* chosen = nullptr;
    // First pass: the first permitted direction, in the order Up, Down, Left, Right, whose room
    // fits the whole size.
    for (const Option& option : options) {
        if ((permitted & option.direction) && option.room >= option.needed) {
            chosen = &option;
            break;
        }
    }
    if (!chosen) {
        // Second pass: the permitted direction with the most room; on a tie the earlier one stays,
        // because the comparison is strict.
        for (const Option& option : options) {
            if ((permitted & option.direction) && (!chosen || option.room > chosen->room)) {
                chosen = &option;
            }
        }
    }
    m_arrowDirection = chosen->direction;
    // Negative room counts as zero, and the popover is cut to the room along its growth axis.
    // Example: Down with 120 points of room and a 200-tall popover gives height 120, ending
    // kArrowHeight above the anchor.
    double room = std::max(0.0, chosen->room);
    switch (chosen->direction) {
        case UIPopoverArrowDirectionUp: {
            double h = std::min(size.height, room);
            // Centred across the anchor, then clamped to stay inside the area; it starts
            // kArrowHeight below the anchor.
            return {{clampX(CGRectGetMidX(a) - size.width / 2, size.width), CGRectGetMaxY(a) + kArrowHeight},
                    {size.width, h}};
        }
        case UIPopoverArrowDirectionDown: {
            double h = std::min(size.height, room);
            return {
                {clampX(CGRectGetMidX(a) - size.width / 2, size.width), CGRectGetMinY(a) - kArrowHeight - h},
                {size.width, h}};
        }
        case UIPopoverArrowDirectionLeft: {
            double w = std::min(size.width, room);
            return {
                {CGRectGetMaxX(a) + kArrowHeight, clampY(CGRectGetMidY(a) - size.height / 2, size.height)},
                {w, size.height}};
        }
        // Reached only for Right: the popover ends kArrowHeight left of the anchor and is centred
        // on the anchor vertically.
        default: {
            double w = std::min(size.width, room);
            return {{CGRectGetMinX(a) - kArrowHeight - w,
                     clampY(CGRectGetMidY(a) - size.height / 2, size.height)},
                    {w, size.height}};
        }
    }
}

void UIPopoverPresentationController::handleTapOutside() {
    UIViewController* presenting = presentingViewController();
    // Acts only when this popover is the presenting controller's current presentation and is not
    // being presented or dismissed; the delegate may then still veto.
    if (!presenting || presenting->presentedViewController() != &m_presented ||
        m_presented.isBeingPresented() || m_presented.isBeingDismissed()) {
        return;
    }
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->popoverPresentationControllerShouldDismissPopover(*this)) {
        return;
    }
    // Kept alive (with this object) until the dismissal has ended and the delegate been told.
    std::weak_ptr<UIPopoverPresentationControllerDelegate> weakDelegate = m_delegate;
    auto keep = m_presented.weak_from_this().lock();
    presenting->dismissViewControllerAnimated(true, [weakDelegate, keep] {
        auto delegate = weakDelegate.lock();
        // The controller's popover presentation controller is looked up again after the dismissal.
        // The delegate is told only if the delegate and that controller both still exist.
        if (delegate && keep && keep->popoverPresentationController()) {
            delegate->popoverPresentationControllerDidDismissPopover(*keep->popoverPresentationController());
        }
    });
}
