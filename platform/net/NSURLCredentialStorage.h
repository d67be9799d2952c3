#pragma once
// The app's logins, per protection space. Credentials with session
// persistence last until the app quits; permanent ones are also written to
// Library/Credentials.json (mode 0600, readable by this user only) and read
// back at the next launch. A file that cannot be read is moved aside
// (Credentials.json.corrupt-<unix seconds>, never over an earlier one) with a
// log line and the storage starts empty. A write that fails keeps the file as
// it was and the logins in memory until quit. Passwords never reach the log.
//
// Each space has a default credential: the one named by setDefaultCredential,
// else the first one set for it. URL loading answers a server's login request
// with the default credential of exactly the space the server names.
//
// Main thread only. A fresh main run loop counts as a new launch: session
// credentials are gone and the file is read again.

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/NSURLCredential.h"
#include "platform/net/NSURLProtectionSpace.h"

class NSURLCredentialStorage {
public:
    static NSURLCredentialStorage& sharedCredentialStorage();
    // Library/Credentials.json of the current device.
    static std::filesystem::path storageFile();

    // By user name.
    std::map<std::string, NSURLCredential> credentialsForProtectionSpace(const NSURLProtectionSpace& space);
    std::map<NSURLProtectionSpace, std::map<std::string, NSURLCredential>> allCredentials();
    // Replaces the space's credential of the same user. Persistence None is not stored.
    void setCredential(const NSURLCredential& credential, const NSURLProtectionSpace& space);
    void removeCredential(const NSURLCredential& credential, const NSURLProtectionSpace& space);
    std::optional<NSURLCredential> defaultCredentialForProtectionSpace(const NSURLProtectionSpace& space);
    // Stores the credential too.
    void setDefaultCredential(const NSURLCredential& credential, const NSURLProtectionSpace& space);

    // What the file keeps for each space.
    struct Space {
        std::map<std::string, NSURLCredential> byUser;
        std::string defaultUser;
    };
    using Spaces = std::map<NSURLProtectionSpace, Space>;
    // The file's text; nullopt with `why` naming the field (never a value) when it is not one we write.
    static std::optional<Spaces> parseFile(std::string_view bytes, std::string* why);

private:
    void syncWithLaunch();
    void load();
    // One stored space into `spaces`; false with the field named in `why`.
    static bool readSpace(const nlohmann::json& item, Spaces& spaces, std::string* why);
    void save();
    bool moveAside(const std::string& why);
    Space* find(const NSURLProtectionSpace& space);

    uint64_t m_launch = 0;
    std::filesystem::path m_file;
    bool m_fileInTheWay = false;  // unreadable and could not be moved: never overwritten
    Spaces m_spaces;
};
