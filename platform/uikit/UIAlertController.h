#pragma once
// Alerts and action sheets as a view controller: presented with
// presentViewController like any other, listed by AlertCenter while
// presented. Pressing an action dismisses the controller and runs the
// action's handler once the dismissal has completed, as UIKit does.
//
// On a pad an action sheet is shown as a popover and needs an anchor (a
// source view or a bar button item on its popoverPresentationController);
// without one the presentation is refused with a log line. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIViewController.h"

enum class UIAlertControllerStyle { ActionSheet = 0, Alert = 1 };

class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(std::string title, std::string message,
                                                                       UIAlertControllerStyle preferredStyle);

    UIAlertController(std::string title, std::string message, UIAlertControllerStyle preferredStyle);
    ~UIAlertController() override;

    std::string className() const override { return "UIAlertController"; }

    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }
    UIAlertControllerStyle preferredStyle() const { return m_style; }

    // A second cancel-style action is refused with a log line (UIKit allows one).
    void addAction(std::shared_ptr<UIAlertAction> action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return m_actions; }

    // Presented and not on its way out.
    bool isShown() const;

    // --- The user's side (tests, host, AlertCenter) ---
    // false when the controller is not shown, or the action is missing or disabled.
    bool pressAction(size_t index);
    bool pressAction(const std::string& title);

    void viewWillAppear(bool animated) override;

protected:
    void appearanceTransitionWillBegin(bool appearing) override;

private:
    static constexpr double kWithdrawRetrySeconds = 0.05;

    bool lacksPopoverAnchor() const;
    void withdraw();

    std::string m_message;
    UIAlertControllerStyle m_style;
    std::vector<std::shared_ptr<UIAlertAction>> m_actions;
    bool m_dismissing = false;
    bool m_refused = false;  // an anchorless action sheet on its way back out
};
