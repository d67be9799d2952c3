/*
 * Turns a notification into JSON for logs. The fire date becomes an ISO 8601 string, and a missing
 * fire date or sound becomes null. Title and action appear only when they are non-empty.
 */
#include "platform/uikit/UILocalNotification.h"

#include "platform/intl/ISO8601.h"

nlohmann::json UILocalNotification::toJSON() const {
    nlohmann::json json = {
        {"fireDate", m_fireDate ? nlohmann::json(formatISO8601(*m_fireDate)) : nlohmann::json(nullptr)},
        {"alertBody", m_alertBody},
        {"soundName", m_soundName ? nlohmann::json(*m_soundName) : nlohmann::json(nullptr)},
        {"applicationIconBadgeNumber", m_badge},
        {"userInfo", m_userInfo},
    };
    if (!m_alertTitle.empty()) {
        json["alertTitle"] = m_alertTitle;
    }
    if (!m_alertAction.empty()) {
        json["alertAction"] = m_alertAction;
    }
    return json;
}
