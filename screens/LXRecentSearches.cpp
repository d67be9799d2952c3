// The recent searches and their file.

#include "screens/LXRecentSearches.h"

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/Log.h"

namespace {

constexpr const char* kTitleKey = "title";
constexpr const char* kAsideSuffix = "unreadable";

bool isRecentSearch(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return false;
    }
    auto title = entry.find(kTitleKey);
    return title != entry.end() && title->is_string();
}

}  // namespace

LXRecentSearches::LXRecentSearches()
    : LXRecentSearches(DeviceProfile::current().documentsDir() / kFileName) {}

LXRecentSearches::LXRecentSearches(std::filesystem::path path)
    : m_path(std::move(path)), m_original(m_path, kAsideSuffix) {
    read();
}

void LXRecentSearches::read() {
    m_list = nlohmann::json::array();
    if (m_original.noteLink()) {
        LXLog("{} is a symbolic link, left as it is; no recent searches are read from it or saved to it",
              m_path.string());
        return;
    }
    std::string error;
    bool altered = false;
    std::optional<nlohmann::json> root = PropertyList::readFile(m_path, &error, &altered);
    if (!root) {
        if (error != "missing") {
            m_original.noteRead(KeptOriginal::Read::Not);
            LXLog("could not read {} ({}); starting with no recent searches", m_path.string(), error);
        }
        return;
    }
    if (!root->is_array()) {
        m_original.noteRead(KeptOriginal::Read::Not);
        LXLog("{} does not hold a list; starting with no recent searches", m_path.string());
        return;
    }
    size_t skipped = 0;
    bool shortened = false;  // a record held more than its title
    for (const auto& entry : *root) {
        if (!isRecentSearch(entry)) {
            ++skipped;
        } else if (m_list.size() < kMaximumCount) {
            shortened = shortened || entry.size() > 1;
            m_list.push_back({{kTitleKey, entry[kTitleKey]}});
        }
    }
    if (skipped > 0) {
        LXLog("skipped {} entries of {} without a text title", skipped, m_path.string());
    }
    // What the next save would not write back is kept aside before it.
    if (altered || skipped > 0 || shortened || root->size() - skipped > kMaximumCount) {
        m_original.noteRead(KeptOriginal::Read::InPart);
    }
}

void LXRecentSearches::addSearch(const std::string& title) {
    // Every entry with this title goes, so a file written by hand with
    // duplicates heals on the next search.
    nlohmann::json kept = nlohmann::json::array();
    for (auto& entry : m_list) {
        if (entry[kTitleKey] != title) {
            kept.push_back(std::move(entry));
        }
    }
    kept.insert(kept.begin(), nlohmann::json{{kTitleKey, title}});
    while (kept.size() > kMaximumCount) {
        kept.erase(kept.size() - 1);
    }
    m_list = std::move(kept);
    write();
}

void LXRecentSearches::removeAtIndex(size_t index) {
    if (index >= m_list.size()) {
        return;
    }
    m_list.erase(index);
    write();
}

void LXRecentSearches::write() {
    std::filesystem::path aside;
    if (FileStatus kept = m_original.keepBeforeWrite(&aside); !kept) {
        if (!m_original.isLink()) {  // a link was told of when it was found
            LXLog("not writing {}: it holds a file not read whole that could not be kept aside ({})",
                  m_path.string(), kept.message());
        }
        return;
    }
    if (!aside.empty()) {
        LXLog("kept the {} that was not read whole as {}", m_path.string(), aside.string());
    }
    std::string error;
    if (!PropertyList::writeFileAtomically(m_path, m_list, &error)) {
        LXLog("could not write {} recent searches to {}: {}", m_list.size(), m_path.string(), error);
    }
}
