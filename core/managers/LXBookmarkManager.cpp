#include "core/managers/LXBookmarkManager.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/companion/Ratewick.h"
#include "platform/device/DeviceProfile.h"
#include "platform/files/FileSystem.h"
#include "platform/foundation/DistinctNames.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/Log.h"

namespace {

constexpr std::string_view kFileName = "Bookmarks";
constexpr std::string_view kAsideSuffix = "unreadable";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::unique_ptr<LXBookmarkManager>& slot() {
    static std::unique_ptr<LXBookmarkManager> manager;
    return manager;
}

// Length of the well-formed UTF-8 sequence at `at` (overlong forms,
// surrogates and values past U+10FFFF are not), 0 when there is none.
size_t decode(std::string_view s, size_t at, char32_t& codePoint) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(at);
    size_t length;
    char32_t min;
    if (c < 0x80) {
        codePoint = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2, min = 0x80, codePoint = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, min = 0x800, codePoint = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, codePoint = c & 0x07;
    } else {
        return 0;
    }
    if (at + length > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(at + k) & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Values nested deeper than this are not written back: the writer recurses
// once per level, and a hostile file must not be able to exhaust the stack.
constexpr int kMaxCarriedDepth = 64;

bool nestedDeeperThan(const nlohmann::json& value, int limit) {
    if (!value.is_structured()) {
        return false;
    }
    if (limit == 0) {
        return true;
    }
    for (const auto& item : value) {
        if (nestedDeeperThan(item, limit - 1)) {
            return true;
        }
    }
    return false;
}

bool allowedInXML(char32_t c) {
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\r';
    }
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

LXBookmarkManager& LXBookmarkManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXBookmarkManager>();
        slot()->readBookmarksFromFile();
    }
    return *slot();
}

void LXBookmarkManager::resetSharedManager() {
    slot().reset();
}

void LXBookmarkManager::addBookmarkWithTitle(std::string_view title, std::string_view latLngString) {
    std::string key = cleanedText(title);
    m_otherEntries.erase(key);
    m_bookmarks[key] = cleanedText(latLngString);
    syncBookMarks();
    Ratewick::userDidSignificantEvent(true);
}

void LXBookmarkManager::removeBookmarkWithTitle(std::string_view title) {
    m_bookmarks.erase(cleanedText(title));
    syncBookMarks();
    Ratewick::userDidSignificantEvent(true);
}

void LXBookmarkManager::readBookmarksFromFile() {
    m_bookmarks.clear();
    m_otherEntries = nlohmann::json::object();
    std::filesystem::path path = bookmarksPath();
    m_original = KeptOriginal(path, std::string(kAsideSuffix));
    if (m_original.noteLink()) {
        LXLog("{} is a symbolic link, left as it is; no bookmarks are read from it or saved to it",
              path.string());
        return;
    }
    std::string error;
    bool altered = false;
    std::optional<nlohmann::json> root = PropertyList::readFile(path, &error, &altered);
    if (!root && error == "missing") {
        return;
    }
    std::optional<Contents> contents = root ? contentsFromPropertyList(*root) : std::nullopt;
    if (contents) {
        m_bookmarks = std::move(contents->bookmarks);
        m_otherEntries = std::move(contents->otherEntries);
        if (!m_otherEntries.empty()) {
            LXLog("skipped {} bookmarks in {} whose value is not text", m_otherEntries.size(), path.string());
        }
        bool dropped = false;
        for (auto it = m_otherEntries.begin(); it != m_otherEntries.end();) {
            if (nestedDeeperThan(*it, kMaxCarriedDepth)) {
                it = m_otherEntries.erase(it);
                dropped = true;
            } else {
                ++it;
            }
        }
        if (altered || contents->changed || dropped) {
            m_original.noteRead(KeptOriginal::Read::InPart);
            LXLog(
                "{} was read in part ({}); it will be kept aside before the next save", path.string(),
                dropped ? "values nested too deeply to write back" : "texts cleaned or titles made distinct");
        }
        return;
    }
    if (root) {
        error = "the root is not a dictionary";
    }
    // The next change would write over the file; keep it for whoever can read it.
    std::filesystem::path aside;
    FileStatus moved = FileSystem::current().moveAside(path, kAsideSuffix, &aside);
    if (!moved) {
        m_original.noteRead(KeptOriginal::Read::Not);
        LXLog("could not read {} ({}) nor move it aside: {}; it is tried again before the next save",
              path.string(), error, moved.message());
        return;
    }
    LXLog("could not read {} ({}); moved it to {}", path.string(), error, aside.string());
}

void LXBookmarkManager::syncBookMarks() {
    std::filesystem::path path = bookmarksPath();
    std::filesystem::path aside;
    if (FileStatus kept = m_original.keepBeforeWrite(&aside); !kept) {
        if (!m_original.isLink()) {  // a link was told of when it was found
            LXLog("not writing {}: it holds a file not read whole that could not be kept aside ({})",
                  path.string(), kept.message());
        }
        return;
    }
    if (!aside.empty()) {
        LXLog("kept the {} that was not read whole as {}", path.string(), aside.string());
    }
    nlohmann::json root = m_otherEntries;
    for (const auto& [title, place] : m_bookmarks) {
        root[title] = place;
    }
    std::string error;
    if (!PropertyList::writeFileAtomically(path, root, &error)) {
        LXLog("could not write {} bookmarks to {}: {}", m_bookmarks.size(), path.string(), error);
    }
}

std::filesystem::path LXBookmarkManager::bookmarksPath() const {
    return DeviceProfile::current().documentsDir() / kFileName;
}

std::optional<LXBookmarkManager::Contents> LXBookmarkManager::contentsFromPropertyList(
    const nlohmann::json& root) {
    // A date reads as a one-key object; it is no dictionary of bookmarks.
    if (!root.is_object() || PropertyList::isDate(root)) {
        return std::nullopt;
    }
    Contents contents;
    std::vector<std::pair<std::string, std::string>> renamed;
    for (const auto& [key, value] : root.items()) {
        if (!value.is_string()) {
            contents.otherEntries[key] = value;
            continue;
        }
        const std::string& text = value.get_ref<const std::string&>();
        std::string title = cleanedText(key);
        std::string place = cleanedText(text);
        contents.changed = contents.changed || place != text;
        if (title == key) {
            contents.bookmarks[title] = std::move(place);
        } else {
            renamed.emplace_back(std::move(title), std::move(place));
        }
    }
    // Titles the file holds as they stand keep them; cleaned ones that meet
    // one of them (or each other) are told apart.
    DistinctNames names([&](const std::string& name) {
        return contents.bookmarks.count(name) || contents.otherEntries.contains(name);
    });
    for (auto& [title, place] : renamed) {
        contents.changed = true;
        contents.bookmarks[names.distinct(title)] = std::move(place);
    }
    return contents;
}

std::optional<LXBookmarkManager::Bookmarks> LXBookmarkManager::parseBookmarks(std::string_view bytes,
                                                                              std::string* error) {
    std::optional<nlohmann::json> root = PropertyList::parse(bytes, error);
    if (!root) {
        return std::nullopt;
    }
    std::optional<Contents> contents = contentsFromPropertyList(*root);
    if (!contents) {
        if (error) {
            *error = "the root is not a dictionary";
        }
        return std::nullopt;
    }
    return std::move(contents->bookmarks);
}

nlohmann::json LXBookmarkManager::propertyListFromBookmarks(const Bookmarks& bookmarks) {
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [title, place] : bookmarks) {
        root[title] = place;
    }
    return root;
}

std::string LXBookmarkManager::cleanedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        size_t n = decode(text, i, c);
        if (n == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        if (allowedInXML(c)) {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}
