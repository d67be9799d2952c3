#include "core/ui/LXModalNavigationController.h"

CGSize LXModalNavigationController::preferredContentSize() const {
    UIViewController* top = topViewController();
    return top ? top->preferredContentSize() : CGSizeZero;
}
