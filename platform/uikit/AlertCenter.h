#pragma once
// The one place where tests and the host see and answer alerts: the alert
// views shown and the alert controllers presented anywhere, oldest first,
// the last one in front; and a record of every alert shown since the last
// reset. Main thread only.

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class UIAlertView;
class UIAlertController;

struct AlertInfo {
    enum class Kind { AlertView, Alert, ActionSheet };
    Kind kind = Kind::AlertView;
    std::string title;
    std::string message;
    // In index order: an alert view's cancel button first, a controller's actions as added.
    std::vector<std::string> buttons;
    int tag = 0;  // alert views only
    double shownAt = 0;

    nlohmann::json toJSON() const;
};

class AlertCenter {
public:
    static std::vector<AlertInfo> visibleAlerts();
    static std::optional<AlertInfo> frontmost();
    // Presses a button of the frontmost alert; false when there is no alert or no such button.
    static bool press(const std::string& buttonTitle);
    static bool press(size_t buttonIndex);
    static std::vector<AlertInfo> history();
    // Tests: forgets the visible alert views (without telling their delegates) and the history.
    static void reset();

    // --- Kept up to date by the alerts themselves ---
    static void alertViewShown(std::shared_ptr<UIAlertView> alert);
    static void alertViewHidden(const UIAlertView* alert);
    static void alertControllerCreated(UIAlertController* controller);
    static void alertControllerDestroyed(UIAlertController* controller);
    static void alertControllerPresented(UIAlertController* controller);
};
