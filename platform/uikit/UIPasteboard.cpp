/*
 * Keeps the pasteboard's items as a JSON array of objects from type string to value, guarded by a
 * per-instance mutex, plus one process-wide instance guarded by its own mutex. Readers scan the
 * items under the lock. Each writer first builds a whole new array, then hands it to replace.
 * replace swaps the array in and counts up changeCount under the lock, then posts the change
 * notification after releasing it.
 */
#include "platform/uikit/UIPasteboard.h"

#include <memory>

#include "platform/foundation/NSNotificationCenter.h"

namespace {
// Guards only the creation and reset of g_general; reads and writes on the instance lock its own
// m_mutex.
std::mutex g_sharedMutex;
std::unique_ptr<UIPasteboard> g_general;

nlohmann::json itemWith(const char* type, const std::string& value) {
    auto item = nlohmann::json::object();
    item[type] = value;
    return item;
}
}  // namespace

UIPasteboard& UIPasteboard::generalPasteboard() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_general) {
        // Plain new because the constructor is private and std::make_unique could not call it.
        g_general.reset(new UIPasteboard);
    }
    return *g_general;
}

// References from earlier generalPasteboard calls name the destroyed instance; callers must fetch
// the pasteboard again.
void UIPasteboard::resetGeneralPasteboard() {
    std::lock_guard lock(g_sharedMutex);
    g_general.reset();
}

std::optional<std::string> UIPasteboard::firstOfType(const char* type) const {
    std::lock_guard lock(m_mutex);
    for (const auto& item : m_items) {
        // An item whose value for this type is not a string is skipped, and the search goes on to
        // later items.
        if (auto it = item.find(type); it != item.end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return std::nullopt;
}

std::optional<std::string> UIPasteboard::string() const {
    return firstOfType(kUIPasteboardTypeText);
}

// Replaces every item, of every type, with a single text item.
void UIPasteboard::setString(const std::string& text) {
    setStrings({text});
}

std::vector<std::string> UIPasteboard::strings() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& item : m_items) {
        if (auto it = item.find(kUIPasteboardTypeText); it != item.end() && it->is_string()) {
            out.push_back(it->get<std::string>());
        }
    }
    return out;
}

void UIPasteboard::setStrings(const std::vector<std::string>& texts) {
    auto items = nlohmann::json::array();
    for (const auto& text : texts) {
        items.push_back(itemWith(kUIPasteboardTypeText, text));
    }
    replace(std::move(items));
}

std::optional<std::string> UIPasteboard::URL() const {
    return firstOfType(kUIPasteboardTypeURL);
}

void UIPasteboard::setURL(const std::string& url) {
    auto items = nlohmann::json::array();
    items.push_back(itemWith(kUIPasteboardTypeURL, url));
    replace(std::move(items));
}

nlohmann::json UIPasteboard::items() const {
    std::lock_guard lock(m_mutex);
    return m_items;
}

// Input that is not an array leaves the pasteboard empty, and that still counts as a change and
// posts the notification.
void UIPasteboard::setItems(const nlohmann::json& items) {
    auto kept = nlohmann::json::array();
    if (items.is_array()) {
        for (const auto& item : items) {
            if (item.is_object()) {
                kept.push_back(item);
            }
        }
    }
    replace(std::move(kept));
}

int64_t UIPasteboard::changeCount() const {
    std::lock_guard lock(m_mutex);
    return m_changeCount;
}

void UIPasteboard::replace(nlohmann::json items) {
    {
        std::lock_guard lock(m_mutex);
        m_items = std::move(items);
        ++m_changeCount;
    }
    // Posted outside the lock, so an observer can read the pasteboard from its callback without
    // blocking on m_mutex, which is not recursive.
    NSNotificationCenter::defaultCenter().postNotificationName(UIPasteboardChangedNotification, this);
}
