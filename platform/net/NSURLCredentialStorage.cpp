/*
 * Keeps logins in memory per normalised protection space and mirrors the ones kept on the device
 * to a JSON file. Every public call first runs syncWithLaunch, which calls load again when the
 * main run loop or the storage path has changed. load reads the file, parseFile and readSpace turn
 * it into the Spaces map, and a file that fails to read or parse goes to moveAside. Adding,
 * replacing or dropping an on-device credential, or changing a default, rewrites the whole file
 * with save, unless m_fileInTheWay marks a file that could neither be read nor moved.
 */
#include "platform/net/NSURLCredentialStorage.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/files/FileSystem.h"
#include "platform/json/JSONNesting.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"

namespace {

constexpr int kFileVersion = 1;
constexpr mode_t kFileMode = 0600;

// Each char is cast to unsigned char before std::tolower, which is undefined for negative values
// other than EOF.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Host names and schemes compare without case; realms and methods as
// written, but as the file keeps them (a server's Latin-1 realm has U+FFFD
// there), so that a space matches itself after a relaunch.
NSURLProtectionSpace normalised(NSURLProtectionSpace space) {
    space.host = lowered(repairedUTF8(space.host));
    space.protocol = lowered(repairedUTF8(space.protocol));
    space.realm = repairedUTF8(space.realm);
    space.authenticationMethod = repairedUTF8(space.authenticationMethod);
    return space;
}

// Permanent and Synchronizable are the persistences save writes; None and ForSession stay in
// memory only.
bool isKeptOnDevice(NSURLCredentialPersistence persistence) {
    return persistence == NSURLCredentialPersistence::Permanent ||
           persistence == NSURLCredentialPersistence::Synchronizable;
}

}  // namespace

// syncWithLaunch runs on every access, and each public method runs it again, so a reference kept
// across a new main run loop still reloads on its next call.
NSURLCredentialStorage& NSURLCredentialStorage::sharedCredentialStorage() {
    static NSURLCredentialStorage storage;
    storage.syncWithLaunch();
    return storage;
}

std::filesystem::path NSURLCredentialStorage::storageFile() {
    return DeviceProfile::current().libraryDir() / "Credentials.json";
}

void NSURLCredentialStorage::syncWithLaunch() {
    uint64_t launch = RunLoop::main().instanceId();
    // A new storage has m_launch 0 and an empty m_file, which never equals a path ending in
    // Credentials.json, so the first call always loads; later, a new main run loop or a moved
    // library folder reloads and drops the session credentials.
    if (launch == m_launch && m_file == storageFile()) {
        return;
    }
    m_launch = launch;
    load();
}

void NSURLCredentialStorage::load() {
    // State is cleared first, so every early return below leaves an empty storage with m_file set
    // to the current path.
    m_spaces.clear();
    m_fileInTheWay = false;
    m_file = storageFile();
    FileSystem& files = FileSystem::current();
    FileInfo info;
    FileStatus found = files.info(m_file, &info);
    // A missing file is an ordinary first launch: the storage starts empty and save may create the
    // file. Any other stat failure sets m_fileInTheWay, so save never replaces a file it could not
    // inspect.
    if (!found) {
        if (!found.isMissing()) {
            LXLog("could not read credentials: {}", found.message());
            m_fileInTheWay = true;
        }
        return;
    }
    // Tightened before anything else, so that a copy moved aside is private too.
    if (info.type == FileType::File && info.mode != kFileMode) {
        // Only a regular file is tightened; a failure is logged and loading goes on.
        FileStatus tightened = files.setMode(m_file, kFileMode);
        if (tightened) {
            LXLog("credentials {} were readable by others (mode {:o}); now {:o}", m_file.string(), info.mode,
                  kFileMode);
        } else {
            LXLog("could not restrict credentials to mode {:o}: {}", kFileMode, tightened.message());
        }
    }
    std::string bytes;
    FileStatus read = files.readFile(m_file, &bytes);
    // A file that cannot be read is moved aside and the storage stays empty.
    if (!read) {
        moveAside(read.message());
        return;
    }
    std::string why;
    std::optional<Spaces> spaces = parseFile(bytes, &why);
    if (!spaces) {
        // The text names the field, never a value.
        moveAside(why);
        return;
    }
    m_spaces = std::move(*spaces);
}

std::optional<NSURLCredentialStorage::Spaces> NSURLCredentialStorage::parseFile(std::string_view bytes,
                                                                                std::string* why) {
    nlohmann::json document = parseBoundedJSON(bytes);
    // Rejects a document that is not an object, has a missing or different version, or lacks a
    // "spaces" list; "not JSON" is chosen only when parsing gave a discarded value.
    if (!document.is_object() ||
        jsonNumber<int>(document.value("version", nlohmann::json())) != kFileVersion ||
        !document.contains("spaces") || !document["spaces"].is_array()) {
        *why = document.is_discarded() ? "not JSON" : "not a credentials document";
        return std::nullopt;
    }
    Spaces spaces;
    for (const auto& item : document["spaces"]) {
        // One bad space rejects the whole file, which load then moves aside; no part of it is
        // kept.
        if (!readSpace(item, spaces, why)) {
            return std::nullopt;
        }
    }
    return spaces;
}

bool NSURLCredentialStorage::readSpace(const nlohmann::json& item, Spaces& spaces, std::string* why) {
    // Reads a required text field; a holder that is not an object, a missing key or a value that
    // is not a string puts the key's name into why and fails.
    auto text = [&](const nlohmann::json& object, const char* key, std::string* out) {
        auto it = object.is_object() ? object.find(key) : object.end();
        if (!object.is_object() || it == object.end() || !it->is_string()) {
            *why = fmt::format("\"{}\" is missing or not a text", key);
            return false;
        }
        *out = it->get<std::string>();
        return true;
    };
    NSURLProtectionSpace space;
    if (!text(item, "host", &space.host) || !text(item, "protocol", &space.protocol) ||
        !text(item, "realm", &space.realm) ||
        !text(item, "authenticationMethod", &space.authenticationMethod)) {
        return false;
    }
    std::optional<int> port = jsonNumber<int>(item.value("port", nlohmann::json()), 0, 65535);
    if (!port) {
        *why = "\"port\" is not a number from 0 to 65535";
        return false;
    }
    space.port = *port;
    auto credentials = item.find("credentials");
    if (credentials == item.end() || !credentials->is_array()) {
        *why = "\"credentials\" is not a list";
        return false;
    }
    // Entries are keyed by the normalised space, so stored items that differ only in host or
    // scheme case merge into one entry; a later item's credentials replace earlier ones of the
    // same user, and its "default" replaces the earlier one.
    Space& entry = spaces[normalised(space)];
    for (const auto& stored : *credentials) {
        NSURLCredential credential;
        if (!text(stored, "user", &credential.user) || !text(stored, "password", &credential.password)) {
            return false;
        }
        std::optional<int> persistence = jsonNumber<int>(stored.value("persistence", nlohmann::json()), 0, 3);
        if (!persistence) {
            *why = "\"persistence\" is not a number from 0 to 3";
            return false;
        }
        credential.persistence = static_cast<NSURLCredentialPersistence>(*persistence);
        // The file holds only on-device credentials, so a stored 0 or 1 is read as Permanent;
        // keeping None or ForSession would make the next save drop it.
        if (!isKeptOnDevice(credential.persistence)) {
            credential.persistence = NSURLCredentialPersistence::Permanent;
        }
        entry.byUser[credential.user] = credential;
    }
    nlohmann::json defaultUser = item.value("default", nlohmann::json());
    // A default that names no stored user is dropped: "default": "bob" with only "amy" stored
    // leaves defaultUser empty, so there is no default until the next setCredential picks one.
    entry.defaultUser = defaultUser.is_string() && entry.byUser.count(defaultUser.get<std::string>())
                            ? defaultUser.get<std::string>()
                            : std::string();
    return true;
}

bool NSURLCredentialStorage::moveAside(const std::string& why) {
    // The copy is named by whole seconds of the main loop's clock, rounded down: 12.7 gives
    // "corrupt-12".
    auto seconds = static_cast<int64_t>(std::floor(RunLoop::main().now()));
    std::filesystem::path aside;
    FileStatus moved = FileSystem::current().moveAside(m_file, "corrupt-" + std::to_string(seconds), &aside);
    if (!moved) {
        LXLog("could not read credentials {} ({}) nor move it aside: {}; new logins are kept until quit",
              m_file.string(), why, moved.message());
        // Marks the file so save never overwrites what could not be read or kept aside.
        m_fileInTheWay = true;
        return false;
    }
    LXLog("could not read credentials {} ({}); moved it aside to {} and started with none", m_file.string(),
          why, aside.string());
    return true;
}

void NSURLCredentialStorage::save() {
    if (m_fileInTheWay) {
        return;
    }
    nlohmann::json spaces = nlohmann::json::array();
    // Session credentials are skipped, and so is a space left with none, so the file holds exactly
    // what a relaunch should restore.
    for (const auto& [space, entry] : m_spaces) {
        nlohmann::json credentials = nlohmann::json::array();
        for (const auto& [user, credential] : entry.byUser) {
            if (isKeptOnDevice(credential.persistence)) {
                credentials.push_back({{"user", credential.user},
                                       {"password", credential.password},
                                       {"persistence", static_cast<int>(credential.persistence)}});
            }
        }
        if (credentials.empty()) {
            continue;
        }
        nlohmann::json item = {{"host", space.host},
                               {"port", space.port},
                               {"protocol", space.protocol},
                               {"realm", space.realm},
                               {"authenticationMethod", space.authenticationMethod},
                               {"credentials", credentials}};
        // The default is written only when it names an on-device credential; a session default is
        // left out and reads back as no default.
        auto def = entry.byUser.find(entry.defaultUser);
        if (def != entry.byUser.end() && isKeptOnDevice(def->second.persistence)) {
            item["default"] = entry.defaultUser;
        }
        spaces.push_back(std::move(item));
    }
    // A server's realm or a user name may be anything but UTF-8; the file keeps U+FFFD for such bytes.
    std::string bytes = jsonText(nlohmann::json{{"version", kFileVersion}, {"spaces", spaces}}, 2) + "\n";
    // The whole file is rewritten at mode 0600 each time; on failure the logins in memory stay as
    // they are.
    FileStatus written = FileSystem::current().writeAtomically(m_file, bytes, WriteOptions{kFileMode});
    if (!written) {
        LXLog("could not save credentials; they are kept until quit: {}", written.message());
    }
}

NSURLCredentialStorage::Space* NSURLCredentialStorage::find(const NSURLProtectionSpace& space) {
    // The query is normalised too, so a lookup for "Example.COM" finds the entry stored under
    // "example.com".
    auto it = m_spaces.find(normalised(space));
    return it == m_spaces.end() ? nullptr : &it->second;
}

std::map<std::string, NSURLCredential> NSURLCredentialStorage::credentialsForProtectionSpace(
    const NSURLProtectionSpace& space) {
    syncWithLaunch();
    Space* entry = find(space);
    // Returns the user map by value; an unknown space gives an empty map.
    return entry ? entry->byUser : std::map<std::string, NSURLCredential>{};
}

std::map<NSURLProtectionSpace, std::map<std::string, NSURLCredential>>
NSURLCredentialStorage::allCredentials() {
    syncWithLaunch();
    std::map<NSURLProtectionSpace, std::map<std::string, NSURLCredential>> out;
    for (const auto& [space, entry] : m_spaces) {
        // An item with an empty credentials list in the file leaves an empty entry, which is left
        // out here.
        if (!entry.byUser.empty()) {
            out[space] = entry.byUser;
        }
    }
    return out;
}

void NSURLCredentialStorage::setCredential(const NSURLCredential& credential,
                                           const NSURLProtectionSpace& space) {
    syncWithLaunch();
    // None is ignored outright: it neither stores a credential nor replaces one of the same user.
    if (credential.persistence == NSURLCredentialPersistence::None) {
        return;
    }
    Space& entry = m_spaces[normalised(space)];
    auto previous = entry.byUser.find(credential.user);
    // Computed before the replace: the file is rewritten when the new credential is on-device or
    // replaces an on-device one, e.g. Permanent "amy" replaced by ForSession "amy" must leave the
    // file.
    bool touchesFile = isKeptOnDevice(credential.persistence) ||
                       (previous != entry.byUser.end() && isKeptOnDevice(previous->second.persistence));
    // An identical credential changes nothing and skips the write.
    if (previous != entry.byUser.end() && previous->second == credential) {
        return;
    }
    entry.byUser[credential.user] = credential;
    // The first credential set for a space becomes its default.
    if (entry.defaultUser.empty()) {
        entry.defaultUser = credential.user;
    }
    if (touchesFile) {
        save();
    }
}

void NSURLCredentialStorage::removeCredential(const NSURLCredential& credential,
                                              const NSURLProtectionSpace& space) {
    syncWithLaunch();
    Space* entry = find(space);
    if (!entry) {
        return;
    }
    auto it = entry->byUser.find(credential.user);
    if (it == entry->byUser.end()) {
        return;
    }
    bool touchesFile = isKeptOnDevice(it->second.persistence);
    entry->byUser.erase(it);
    // When the default is removed, the next default is the first remaining user in the map's
    // sorted order: removing default "amy" from "amy" and "bob" makes "bob" the default.
    if (entry->defaultUser == credential.user) {
        entry->defaultUser = entry->byUser.empty() ? std::string() : entry->byUser.begin()->first;
    }
    // A space with no credentials left is dropped, so find no longer returns it.
    if (entry->byUser.empty()) {
        m_spaces.erase(normalised(space));
    }
    // Only removing an on-device credential rewrites the file; a session one was never written
    // there.
    if (touchesFile) {
        save();
    }
}

std::optional<NSURLCredential> NSURLCredentialStorage::defaultCredentialForProtectionSpace(
    const NSURLProtectionSpace& space) {
    syncWithLaunch();
    Space* entry = find(space);
    if (!entry) {
        return std::nullopt;
    }
    auto it = entry->byUser.find(entry->defaultUser);
    if (it == entry->byUser.end()) {
        return std::nullopt;
    }
    return it->second;
}

void NSURLCredentialStorage::setDefaultCredential(const NSURLCredential& credential,
                                                  const NSURLProtectionSpace& space) {
    syncWithLaunch();
    // None is turned away here too, so it never becomes a default without being stored.
    if (credential.persistence == NSURLCredentialPersistence::None) {
        return;
    }
    setCredential(credential, space);
    // setCredential has already created the entry, so operator[] only looks it up.
    Space& entry = m_spaces[normalised(space)];
    if (entry.defaultUser != credential.user) {
        entry.defaultUser = credential.user;
        // Saves whenever the default moves, even when setCredential above has just saved.
        save();
    }
}
