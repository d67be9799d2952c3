#pragma once
// One button of an alert controller: a title, a style and the handler run
// after the controller has been dismissed. Main thread only.

#include <functional>
#include <memory>
#include <string>

enum class UIAlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class UIAlertAction {
public:
    using Handler = std::function<void(UIAlertAction&)>;

    static std::shared_ptr<UIAlertAction> actionWithTitle(std::string title, UIAlertActionStyle style,
                                                          Handler handler = nullptr) {
        return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
    }

    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : m_title(std::move(title)), m_style(style), m_handler(std::move(handler)) {}

    const std::string& title() const { return m_title; }
    UIAlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const Handler& handler() const { return m_handler; }

private:
    std::string m_title;
    UIAlertActionStyle m_style;
    Handler m_handler;
    bool m_enabled = true;
};
