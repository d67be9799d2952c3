// Touches as a finger makes them on the glass.
#pragma once

#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

// Taps the middle of `view` in `window`; false (with the refusal) when the touch was refused.
inline UITouchDelivery tapMiddle(UIView& view, UIWindow& window) {
    const CGRect bounds = view.bounds();
    const CGPoint centre = view.convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, &window);
    return UIGestureEnvironment::tap(window, centre);
}
