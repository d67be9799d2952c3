#pragma once
// The user's bookmarks: title -> coordinate text ("51.507351,-0.127758"),
// kept as an XML property list named "Bookmarks" in the Documents folder. The
// file is read on first use and rewritten whole, atomically, after every
// change. Main thread only; the static readers and writers are pure and
// callable from any thread.

#include <cstddef>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/KeptOriginal.h"

class LXBookmarkManager {
public:
    using Bookmarks = std::map<std::string, std::string>;

    // The first call reads the file.
    static LXBookmarkManager& sharedManager();
    static void resetSharedManager();

    // Title -> coordinate text; titles are unique, the order means nothing.
    const Bookmarks& bookmarks() const { return m_bookmarks; }
    // An existing title gets the new coordinate. Both texts are cleaned first.
    void addBookmarkWithTitle(std::string_view title, std::string_view latLngString);
    // Rewrites the file and counts as a significant event even when the title is absent.
    void removeBookmarkWithTitle(std::string_view title);

    // Replaces the bookmarks by the file's. A file that exists but holds no
    // dictionary is moved aside ("<name>.unreadable", then "-2", "-3"...; never
    // over an earlier one) and gives no bookmarks. A file read in part (a
    // title or place cleaned, titles made distinct, values too deep to write
    // back left out) is copied aside under the same names before the next
    // write replaces it. A symbolic link at the path (or as Documents) is
    // left as it is and told of once: no bookmarks are read through it, and
    // no write goes through or replaces it while it stands there.
    void readBookmarksFromFile();
    // Writes the bookmarks; a failure is logged and the bookmarks stay in memory.
    void syncBookMarks();
    std::filesystem::path bookmarksPath() const;

    // What a bookmarks file holds.
    struct Contents {
        Bookmarks bookmarks;
        // Entries whose value is not text, as they are: carried through every
        // write, so that a newer app's data in the same file is not lost.
        nlohmann::json otherEntries = nlohmann::json::object();
        // A title or place was cleaned, or a title made distinct: titles that
        // come out the same once cleaned (or the same as another entry's key)
        // get " 2", " 3"... after the one the file holds as it stands.
        bool changed = false;
    };
    // nullopt when the root is not a dictionary.
    static std::optional<Contents> contentsFromPropertyList(const nlohmann::json& root);
    // The same from a file's bytes (XML or binary); nullopt with a reason when unreadable.
    static std::optional<Bookmarks> parseBookmarks(std::string_view bytes, std::string* error = nullptr);
    static nlohmann::json propertyListFromBookmarks(const Bookmarks& bookmarks);
    // `text` without what an XML file cannot hold: C0 controls other than tab,
    // line feed and carriage return, U+FFFE and U+FFFF go; each byte that is
    // not part of valid UTF-8 becomes U+FFFD.
    static std::string cleanedText(std::string_view text);

private:
    Bookmarks m_bookmarks;
    nlohmann::json m_otherEntries = nlohmann::json::object();
    // The file on disk, when it was not read whole: kept before the next write.
    KeptOriginal m_original{{}, {}};
};
