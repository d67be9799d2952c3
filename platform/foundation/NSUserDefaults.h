#pragma once
// The app's user defaults: a dictionary of values kept in memory and stored
// as an XML property list at Library/Preferences/<bundle identifier>.plist.
//
// A change marks the store dirty and schedules one write on the main run
// loop, however many changes follow before it runs; synchronize() writes at
// once. Writes replace the file atomically. A write that fails is logged and
// the values stay in memory; the next write tries again. A file that cannot
// be read at start is moved aside (<name>.corrupt-<unix seconds>, then -2,
// -3... within the same second) and the defaults start empty; neither it nor
// an earlier one is ever overwritten. A file read in part (something in it
// could not be taken as it stands: see PropertyList::parse) gives what was
// read, and a copy of it is kept under the same kind of name before the
// first write replaces it. A symbolic link at the path is left as it is
// (logged once): the defaults start empty, and the values stay in memory
// while it stands there.
//
// Getters answer stored values first, then registered ones; registered
// values are never written. After a change the store posts
// "NSUserDefaultsDidChangeNotification" (object: the store) on the calling
// thread once its lock is released.
//
// Threads: every member may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/files/KeptOriginal.h"

class NSUserDefaults {
public:
    static constexpr const char* kDidChangeNotification = "NSUserDefaultsDidChangeNotification";

    static NSUserDefaults& standardUserDefaults();
    // Tests (a simulated relaunch): writes pending changes, then forgets
    // everything; the next use reads the file again for the current device.
    // No other thread may be using the defaults meanwhile.
    static void resetStandardUserDefaults();

    std::optional<nlohmann::json> objectForKey(const std::string& key) const;
    // YES for true, non-zero numbers, and texts starting with Y, y, T or t
    // or whose number is not zero ("YES", "true", "1").
    bool boolForKey(const std::string& key) const;
    // Numbers truncated; texts read as numbers in the C locale; else 0.
    // Numbers past the int64 range answer its nearest end.
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // Numbers past float's range answer infinity of their sign.
    float floatForKey(const std::string& key) const;
    // Texts as stored, numbers as their text (booleans "1"/"0"); else nullopt.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Only when the value is of that kind.
    std::optional<nlohmann::json> arrayForKey(const std::string& key) const;
    std::optional<nlohmann::json> dictionaryForKey(const std::string& key) const;

    // A null value removes the key; nulls inside containers are left out, as
    // the file cannot hold them.
    void setObject(nlohmann::json value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void setInteger(int64_t value, const std::string& key);
    void setDouble(double value, const std::string& key);
    // Kept as the double that prints like the float (0.1f is kept as 0.1).
    void setFloat(float value, const std::string& key);
    void setString(const std::string& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Fallback values for keys that are not set (an object; merged over the
    // values registered before).
    void registerDefaults(const nlohmann::json& defaults);
    // Stored values over registered ones.
    nlohmann::json dictionaryRepresentation() const;

    // Writes now when there are unwritten changes; false when the write failed.
    bool synchronize();

    std::filesystem::path filePath() const;

private:
    NSUserDefaults() = default;

    std::optional<nlohmann::json> lookup(const std::string& key) const;
    void loadLocked() const;
    void change(const std::string& key, nlohmann::json value);
    void scheduleFlush();
    void forget();

    // Held across a whole write so that two writers cannot reorder their
    // renames; taken before m_mutex, never after.
    std::mutex m_writeMutex;
    mutable std::mutex m_mutex;
    // Loaded on first use; the members below are guarded by m_mutex.
    mutable bool m_loaded = false;
    mutable std::filesystem::path m_path;
    mutable nlohmann::json m_values = nlohmann::json::object();
    // What the first write owes the file as it was read (kept aside when it
    // was read in part, or could be neither read nor moved aside at start).
    mutable KeptOriginal m_original{{}, {}};
    nlohmann::json m_registered = nlohmann::json::object();
    bool m_dirty = false;
    uint64_t m_generation = 0;
};
