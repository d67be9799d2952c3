// Feeds arbitrary bytes to the property-list reader, to the bookmarks reader
// and to a reader of recent searches (an array of {"title": text} records),
// and checks what must hold for any input: nothing crashes, the nesting
// found before libplist reads the bytes is never less than what it read,
// whatever is read writes back as XML that reads again to the same thing,
// and a read that doesn't say it was altered writes back as it was read.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/managers/LXBookmarkManager.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListShape.h"

namespace {

// How deeply the arrays and dictionaries read nest; a date or a UID stands
// as an object of its own but is no container in the list.
size_t nestingRead(const nlohmann::json& value) {
    size_t deepest = 0;
    std::vector<std::pair<const nlohmann::json*, size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        if (!item->is_structured() || PropertyList::isDate(*item) ||
            (item->size() == 1 && item->contains("CF$UID"))) {
            continue;
        }
        deepest = std::max(deepest, depth + 1);
        for (const nlohmann::json& member : *item) {
            pending.emplace_back(&member, depth + 1);
        }
    }
    return deepest;
}

// A value that came through the XML writer once reads back to itself: the
// first trip may change what XML cannot keep as read (texts it can't carry,
// keys told apart), not more.
void checkPropertyList(std::string_view bytes) {
    bool altered = false;
    std::optional<nlohmann::json> value = PropertyList::parse(bytes, nullptr, &altered);
    if (!value) {
        return;
    }
    check(nestingRead(*value) <= propertyListNesting(bytes), "the scan finds all the nesting read");
    const std::string written = PropertyList::toXML(*value);
    bool writtenAltered = false;
    std::optional<nlohmann::json> once = PropertyList::parse(written, nullptr, &writtenAltered);
    if (!altered) {
        // Compared as written: a NaN is not equal to itself.
        check(once && !writtenAltered && PropertyList::toXML(*once) == written,
              "a read not marked altered writes back as it was read");
    }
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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkPropertyList(bytes);
    checkBookmarks(bytes);
    checkRecents(bytes);
    return 0;
}
