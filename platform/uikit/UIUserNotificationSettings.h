#pragma once
// The kinds of notification the user lets the app show. A value type, any thread.

#include <cstdint>
#include <set>
#include <string>

enum UIUserNotificationType : uint32_t {
    UIUserNotificationTypeNone = 0,
    UIUserNotificationTypeBadge = 1 << 0,
    UIUserNotificationTypeSound = 1 << 1,
    UIUserNotificationTypeAlert = 1 << 2,
};

struct UIUserNotificationSettings {
    uint32_t types = UIUserNotificationTypeNone;
    std::set<std::string> categories;  // category identifiers

    static UIUserNotificationSettings settingsForTypes(uint32_t types,
                                                       std::set<std::string> categories = {}) {
        return {types, std::move(categories)};
    }

    bool operator==(const UIUserNotificationSettings&) const = default;
};
