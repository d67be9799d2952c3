#pragma once
// The navigation controller the app wraps modal screens in: its preferred
// content size is always its top controller's, so a popover or sheet
// holding it takes the size of the screen shown. Main thread only.

#include <memory>

#include "platform/uikit/UINavigationController.h"

class LXModalNavigationController : public UINavigationController {
public:
    LXModalNavigationController() = default;
    explicit LXModalNavigationController(std::shared_ptr<UIViewController> rootViewController)
        : UINavigationController(std::move(rootViewController)) {}

    std::string className() const override { return "LXModalNavigationController"; }

    // The top controller's preferred content size; zero with an empty stack.
    CGSize preferredContentSize() const override;
    // A change of the top controller's size is a change of this one's: the
    // sheet or popover showing it follows.
    void preferredContentSizeDidChangeForChildContentContainer(UIViewController* child) override;
};
