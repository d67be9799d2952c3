#pragma once
// The what's-new screen. So far it never has anything new to show; its
// feature pages and the version bookkeeping follow with the screen itself.
// Main thread only.

#include "platform/uikit/UIViewController.h"

class UINavigationController;

class LXWhatsNewViewController : public UIViewController {
public:
    explicit LXWhatsNewViewController(UINavigationController* delegate) : m_delegate(delegate) {}
    std::string className() const override { return "LXWhatsNewViewController"; }

    static bool newFeaturesAvaliable() { return false; }

    // The navigation controller the screen reports to (not owned).
    UINavigationController* delegate() const { return m_delegate; }

private:
    UINavigationController* m_delegate;
};
