#pragma once
// The recent searches behind the search screen's first list: the query of
// each text search and the title of each place chosen from the suggestions,
// newest first, at most ten, each an LXRecentSearch record {"title": text}.
// They live in the XML property list "Recents" in Documents, written whole
// and atomically after every change and read once, when the search screen is
// made.
//
// Reading is lenient: a missing file gives an empty list; so does a file that
// is not an array, entries without a text "title" are left out (and records
// keep only their title); a longer list is cut to the newest ten. A file that cannot be
// read, or was read only in part, stays where it is until the next save,
// which first keeps it aside ("Recents.unreadable", then "-2"...): nothing
// the user had is written over. A symbolic link at the path (or as
// Documents) is none of ours: told of once, the list starts empty and no
// save goes through or replaces the link. A failed write is logged and the
// list in memory is kept. Main thread only.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/files/KeptOriginal.h"

class LXRecentSearches {
public:
    static constexpr size_t kMaximumCount = 10;
    static constexpr const char* kFileName = "Recents";

    // Reads the file in the current device's Documents folder.
    LXRecentSearches();
    explicit LXRecentSearches(std::filesystem::path path);

    // The LXRecentSearch records, newest first.
    const nlohmann::json& list() const { return m_list; }
    // Puts `title` first: an entry already holding it leaves its old place;
    // the oldest goes beyond ten. Then writes the file.
    void addSearch(const std::string& title);
    // Removes the entry at `index` (nothing for an index out of range), then writes the file.
    void removeAtIndex(size_t index);

    const std::filesystem::path& path() const { return m_path; }

private:
    void read();
    void write();

    std::filesystem::path m_path;
    nlohmann::json m_list = nlohmann::json::array();
    // The file on disk, when it was not read whole: kept before the first write.
    KeptOriginal m_original;
};
