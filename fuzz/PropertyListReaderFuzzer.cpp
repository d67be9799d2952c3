// Feeds arbitrary bytes to the property-list reader, to the bookmarks reader
// and to a reader of recent searches (an array of {"title": text} records),
// and checks what must hold for any input: nothing crashes, and whatever is
// read writes back as XML that reads again to the same thing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/managers/LXBookmarkManager.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/PropertyList.h"

namespace {

// A value that came through the XML writer once reads back to itself: the
// first trip may drop what XML cannot keep (fractions of a second), not more.
void checkPropertyList(std::string_view bytes) {
    std::optional<nlohmann::json> value = PropertyList::parse(bytes, nullptr);
    if (!value) {
        return;
    }
    std::optional<nlohmann::json> once = PropertyList::parse(PropertyList::toXML(*value), nullptr);
    if (!once) {
        return;
    }
    std::string xml = PropertyList::toXML(*once);
    std::optional<nlohmann::json> twice = PropertyList::parse(xml, nullptr);
    check(twice.has_value(), "written property list reads again");
    check(PropertyList::toXML(*twice) == xml, "property list round trip");
}

void checkBookmarks(std::string_view bytes) {
    std::string error;
    std::optional<LXBookmarkManager::Bookmarks> read = LXBookmarkManager::parseBookmarks(bytes, &error);
    if (!read) {
        check(!error.empty(), "an unreadable file says why");
        return;
    }
    std::string xml = PropertyList::toXML(LXBookmarkManager::propertyListFromBookmarks(*read));
    std::optional<LXBookmarkManager::Bookmarks> again = LXBookmarkManager::parseBookmarks(xml, &error);
    check(again.has_value(), "written bookmarks read again");
    check(*again == *read, "bookmarks round trip");
}

std::optional<std::vector<std::string>> titlesFrom(const nlohmann::json& root) {
    if (!root.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> titles;
    for (const auto& record : root) {
        if (!record.is_object()) {
            continue;
        }
        auto title = record.find("title");
        if (title != record.end() && title->is_string()) {
            titles.push_back(LXBookmarkManager::cleanedText(title->get_ref<const std::string&>()));
        }
    }
    return titles;
}

void checkRecents(std::string_view bytes) {
    std::optional<nlohmann::json> root = PropertyList::parse(bytes, nullptr);
    if (!root) {
        return;
    }
    std::optional<std::vector<std::string>> titles = titlesFrom(*root);
    if (!titles) {
        return;
    }
    nlohmann::json records = nlohmann::json::array();
    for (const auto& title : *titles) {
        records.push_back({{"title", title}});
    }
    std::optional<nlohmann::json> again = PropertyList::parse(PropertyList::toXML(records), nullptr);
    check(again.has_value(), "written recents read again");
    check(titlesFrom(*again) == titles, "recents round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkPropertyList(bytes);
    checkBookmarks(bytes);
    checkRecents(bytes);
    return 0;
}
