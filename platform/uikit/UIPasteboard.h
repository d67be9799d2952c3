#pragma once
// The general pasteboard: items of typed values ("public.utf8-plain-text",
// "public.url"). The app writes to it; tests and the host read it back.
// Each change counts up changeCount and posts
// "UIPasteboardChangedNotification" (object: the pasteboard).
//
// Threads: any thread may read or write; the notification is posted on the
// writing thread.

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* UIPasteboardChangedNotification = "UIPasteboardChangedNotification";
inline constexpr const char* kUIPasteboardTypeText = "public.utf8-plain-text";
inline constexpr const char* kUIPasteboardTypeURL = "public.url";

class UIPasteboard {
public:
    static UIPasteboard& generalPasteboard();
    // Tests: an empty pasteboard.
    static void resetGeneralPasteboard();

    // The text of the first item that holds text.
    std::optional<std::string> string() const;
    void setString(const std::string& text);
    std::vector<std::string> strings() const;
    void setStrings(const std::vector<std::string>& texts);
    // The URL of the first item that holds one.
    std::optional<std::string> URL() const;
    void setURL(const std::string& url);

    // Every item: an object from type to value.
    nlohmann::json items() const;
    // Items that are not objects are left out.
    void setItems(const nlohmann::json& items);

    int64_t changeCount() const;

private:
    UIPasteboard() = default;
    std::optional<std::string> firstOfType(const char* type) const;
    void replace(nlohmann::json items);

    mutable std::mutex m_mutex;
    nlohmann::json m_items = nlohmann::json::array();
    int64_t m_changeCount = 0;
};
