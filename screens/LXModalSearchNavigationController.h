#pragma once
// The container of the search screen and the delegate of its popover: the
// popover stays a popover only while both size classes are regular, and
// otherwise the search screen shows full screen with its own field in the
// bar. A tap outside the popover does not dismiss it directly: the search
// screen closes itself a moment later, so its fields give up the keyboard in
// its own order. Holds no state of its own. Main thread only.

#include "core/ui/LXModalNavigationController.h"
#include "platform/uikit/UIPopoverPresentationController.h"

class LXSearchAutocompleteViewController;

class LXModalSearchNavigationController : public LXModalNavigationController,
                                          public UIPopoverPresentationControllerDelegate {
public:
    static constexpr double kOutsideTapDismissDelay = 0.01;

    using LXModalNavigationController::LXModalNavigationController;
    std::string className() const override { return "LXModalSearchNavigationController"; }

    // --- The popover's delegate ---
    UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        UIPopoverPresentationController& controller, const UITraitCollection& traits) override;
    UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        UIPopoverPresentationController& controller) override;
    UIViewController* viewControllerForAdaptivePresentationStyle(UIPopoverPresentationController& controller,
                                                                 UIModalPresentationStyle style) override;
    void prepareForPopoverPresentation(UIPopoverPresentationController& controller) override;
    bool popoverPresentationControllerShouldDismissPopover(
        UIPopoverPresentationController& controller) override;

private:
    LXSearchAutocompleteViewController* searchScreen() const;
};
