#include "host/VisibleViews.h"

#include <fmt/format.h>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

// Tells why a finger could not reach a view's middle, or returns nullopt when it could. Each
// ancestor in turn must contain that point in its own coordinates. The first one that doesn't
// decides the message: a scroll view, the window, or any other holder that leaves the point
// outside itself.
std::optional<std::string> outOfSight(const UIView& view) {
    const CGRect bounds = view.bounds();
    const CGPoint middle = {CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
    for (const UIView* holder = view.superview(); holder != nullptr; holder = holder->superview()) {
        if (holder->pointInside(view.convertPointToView(middle, holder), nullptr)) {
            continue;
        }
        if (dynamic_cast<const UIScrollView*>(holder) != nullptr) {
            return fmt::format("the {} is scrolled out of sight in the {} (scroll it into view first)",
                               view.className(), holder->className());
        }
        if (dynamic_cast<const UIWindow*>(holder) != nullptr) {
            return fmt::format("the {} is off the screen", view.className());
        }
        return fmt::format("the {} lies outside the {} that holds it, where no finger reaches",
                           view.className(), holder->className());
    }
    return std::nullopt;
}
