#pragma once
// The help screen. So far a titled screen that knows whether it was opened on
// first launch; its pages follow with the screen itself. Main thread only.

#include "platform/uikit/UIViewController.h"

class UINavigationController;

class LXHelpViewController : public UIViewController {
public:
    explicit LXHelpViewController(UINavigationController* delegate) : m_delegate(delegate) {}
    std::string className() const override { return "LXHelpViewController"; }
    void viewDidLoad() override;

    void setFirstLaunch(bool firstLaunch) { m_firstLaunch = firstLaunch; }
    bool firstLaunch() const { return m_firstLaunch; }
    // The close item: marks help as seen and dismisses the screen.
    void closeHelp();

    // The navigation controller the screen reports to (not owned).
    UINavigationController* delegate() const { return m_delegate; }

private:
    UINavigationController* m_delegate;
    bool m_firstLaunch = false;
};
