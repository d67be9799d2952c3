#include "core/ui/LXModalNavigationController.h"

CGSize LXModalNavigationController::preferredContentSize() const {
    UIViewController* top = topViewController();
    return top ? top->preferredContentSize() : CGSizeZero;
}

void LXModalNavigationController::preferredContentSizeDidChangeForChildContentContainer(
    UIViewController* child) {
    UINavigationController::preferredContentSizeDidChangeForChildContentContainer(child);
    if (child && child == topViewController()) {
        preferredContentSizeDidChange();
    }
}
