#pragma once
// The classic alert: a title, a message and buttons, the cancel button at
// index 0 when there is one and the others after it in order. show() puts it
// on the list of visible alerts kept by AlertCenter (there is no window to
// draw it in); the newest visible alert is in front. While visible the alert
// keeps itself alive.
//
// A button press (pressButton, or AlertCenter::press) tells the delegate, in
// UIKit's order: alertViewClickedButtonAtIndex, willDismissWithButtonIndex
// (the alert leaves the visible list), then didDismissWithButtonIndex on the
// next run-loop turn, when the dismissal has finished. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIAlertView;

enum class UIAlertViewStyle {
    Default = 0,
    SecureTextInput = 1,
    PlainTextInput = 2,
    LoginAndPasswordInput = 3
};

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView& /*alertView*/, int /*buttonIndex*/) {}
    // The system cancelled the alert; it is then dismissed with the cancel button's index.
    virtual void alertViewCancel(UIAlertView& /*alertView*/) {}
    virtual void willPresentAlertView(UIAlertView& /*alertView*/) {}
    virtual void didPresentAlertView(UIAlertView& /*alertView*/) {}
    virtual void willDismissWithButtonIndex(UIAlertView& /*alertView*/, int /*buttonIndex*/) {}
    virtual void didDismissWithButtonIndex(UIAlertView& /*alertView*/, int /*buttonIndex*/) {}
};

class UIAlertView : public std::enable_shared_from_this<UIAlertView> {
public:
    UIAlertView() = default;
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                std::vector<std::string> otherButtonTitles = {});
    UIAlertView(const UIAlertView&) = delete;
    UIAlertView& operator=(const UIAlertView&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { m_delegate = std::move(delegate); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    UIAlertViewStyle alertViewStyle() const { return m_style; }
    void setAlertViewStyle(UIAlertViewStyle style) { m_style = style; }

    // Returns the new button's index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    // "" for an index without a button.
    std::string buttonTitleAtIndex(int index) const;
    const std::vector<std::string>& buttonTitles() const { return m_buttons; }
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index) { m_cancelIndex = index; }
    // -1 when there is no other button.
    int firstOtherButtonIndex() const;

    bool isVisible() const { return m_visible; }
    // Needs the alert to be owned by a std::shared_ptr (it keeps itself alive while shown).
    void show();
    // Dismisses without a click: the delegate hears willDismiss and didDismiss only
    // (didDismiss at once when not animated).
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // --- The user's side (tests, host, AlertCenter) ---
    // false when the alert is not visible or has no such button.
    bool pressButton(int buttonIndex);
    bool pressButtonWithTitle(const std::string& title);
    // The system cancels the alert (alertViewCancel, then dismissal with the cancel index).
    bool cancelBySystem();

private:
    void dismiss(int buttonIndex, bool animated);

    std::string m_title;
    std::string m_message;
    std::weak_ptr<UIAlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttons;
    int m_cancelIndex = -1;
    int m_tag = 0;
    UIAlertViewStyle m_style = UIAlertViewStyle::Default;
    bool m_visible = false;
};
