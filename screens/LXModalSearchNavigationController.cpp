// The search screen's container: how its popover adapts and closes.

#include "screens/LXModalSearchNavigationController.h"

#include "platform/dispatch/RunLoop.h"
#include "screens/LXSearchAutocompleteViewController.h"

// The search screen is expected at the bottom of the navigation stack. An empty stack, or another
// controller there, gives null, and every caller then does nothing.
LXSearchAutocompleteViewController* LXModalSearchNavigationController::searchScreen() const {
    const auto& stack = viewControllers();
    return stack.empty() ? nullptr : dynamic_cast<LXSearchAutocompleteViewController*>(stack.front().get());
}

UIModalPresentationStyle
LXModalSearchNavigationController::adaptivePresentationStyleForPresentationController(
    UIPopoverPresentationController&, const UITraitCollection& traits) {
    // Example: regular width with compact height gives FullScreen; only regular in both keeps the
    // popover (None).
    const bool regular = traits.horizontalSizeClass == UIUserInterfaceSizeClass::Regular &&
                         traits.verticalSizeClass == UIUserInterfaceSizeClass::Regular;
    return regular ? UIModalPresentationStyle::None : UIModalPresentationStyle::FullScreen;
}

UIModalPresentationStyle
LXModalSearchNavigationController::adaptivePresentationStyleForPresentationController(
    UIPopoverPresentationController&) {
    // Without traits to judge, the popover always adapts to full screen.
    return UIModalPresentationStyle::FullScreen;
}

UIViewController* LXModalSearchNavigationController::viewControllerForAdaptivePresentationStyle(
    UIPopoverPresentationController&, UIModalPresentationStyle style) {
    // Returning null keeps this container as the controller shown. For a non-popover style, only
    // the search screen's own layout changes.
    if (style != UIModalPresentationStyle::Popover) {
        if (auto* screen = searchScreen()) {
            screen->prepareForFullScreen();
        }
    }
    return nullptr;
}

void LXModalSearchNavigationController::prepareForPopoverPresentation(UIPopoverPresentationController&) {
    if (auto* screen = searchScreen()) {
        screen->prepareForPopover();
    }
}

bool LXModalSearchNavigationController::popoverPresentationControllerShouldDismissPopover(
    UIPopoverPresentationController&) {
    // Returning false stops UIKit from dismissing now. The posted task holds only a weak pointer
    // and asks the search screen to dismiss after kOutsideTapDismissDelay; it does nothing if this
    // container is gone by then.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RunLoop::main().postAfter(
        kOutsideTapDismissDelay,
        [weak] {
            auto alive = weak.lock();
            if (auto* screen = alive ? static_cast<LXModalSearchNavigationController&>(*alive).searchScreen()
                                     : nullptr) {
                screen->dismiss();
            }
        },
        this);
    return false;
}
