#pragma once
// A local notification: what to show, when to fire and what to hand back to
// the app. A value: the application keeps its own copy of what is scheduled,
// and two notifications with the same contents are the same notification.
// Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

inline constexpr const char* UILocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

class UILocalNotification {
public:
    // Seconds since 1970; none means "now" when scheduled.
    std::optional<double> fireDate() const { return m_fireDate; }
    void setFireDate(std::optional<double> date) { m_fireDate = date; }
    // An IANA zone name; none means the fire date is absolute (the only reading used here).
    std::optional<std::string> timeZone() const { return m_timeZone; }
    void setTimeZone(std::optional<std::string> zone) { m_timeZone = std::move(zone); }
    // Kept but not acted on: every notification fires once.
    int repeatInterval() const { return m_repeatInterval; }
    void setRepeatInterval(int interval) { m_repeatInterval = interval; }

    const std::string& alertBody() const { return m_alertBody; }
    void setAlertBody(std::string body) { m_alertBody = std::move(body); }
    const std::string& alertTitle() const { return m_alertTitle; }
    void setAlertTitle(std::string title) { m_alertTitle = std::move(title); }
    const std::string& alertAction() const { return m_alertAction; }
    void setAlertAction(std::string action) { m_alertAction = std::move(action); }
    bool hasAction() const { return m_hasAction; }
    void setHasAction(bool on) { m_hasAction = on; }
    // UILocalNotificationDefaultSoundName, a sound file's name, or none for silence.
    std::optional<std::string> soundName() const { return m_soundName; }
    void setSoundName(std::optional<std::string> name) { m_soundName = std::move(name); }
    // 0 leaves the badge as it is.
    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int number) { m_badge = number; }
    const nlohmann::json& userInfo() const { return m_userInfo; }
    void setUserInfo(nlohmann::json info) { m_userInfo = std::move(info); }
    const std::string& category() const { return m_category; }
    void setCategory(std::string category) { m_category = std::move(category); }
    bool regionTriggersOnce() const { return m_regionTriggersOnce; }
    void setRegionTriggersOnce(bool once) { m_regionTriggersOnce = once; }

    bool operator==(const UILocalNotification&) const = default;

    // For logs and host dumps.
    nlohmann::json toJSON() const;

private:
    std::optional<double> m_fireDate;
    std::optional<std::string> m_timeZone;
    int m_repeatInterval = 0;
    std::string m_alertBody;
    std::string m_alertTitle;
    std::string m_alertAction;
    bool m_hasAction = true;
    std::optional<std::string> m_soundName;
    int m_badge = 0;
    nlohmann::json m_userInfo;
    std::string m_category;
    bool m_regionTriggersOnce = true;
};
