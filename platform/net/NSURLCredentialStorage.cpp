#include "platform/net/NSURLCredentialStorage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"

namespace {

constexpr int kFileVersion = 1;
constexpr mode_t kFileMode = 0600;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Host names and schemes compare without case; realms and methods as written.
NSURLProtectionSpace normalised(NSURLProtectionSpace space) {
    space.host = lowered(std::move(space.host));
    space.protocol = lowered(std::move(space.protocol));
    return space;
}

bool isKeptOnDevice(NSURLCredentialPersistence persistence) {
    return persistence == NSURLCredentialPersistence::Permanent ||
           persistence == NSURLCredentialPersistence::Synchronizable;
}

std::string errnoText(int code) {
    return std::strerror(code);
}

bool writeAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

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
    if (launch == m_launch && m_file == storageFile()) {
        return;
    }
    m_launch = launch;
    load();
}

void NSURLCredentialStorage::load() {
    m_spaces.clear();
    m_fileInTheWay = false;
    m_file = storageFile();
    struct stat info {};
    if (::stat(m_file.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            LXLog("could not read credentials {}: {}", m_file.string(), errnoText(errno));
            m_fileInTheWay = true;
        }
        return;
    }
    // Tightened before anything else, so that a copy moved aside is private too.
    if ((info.st_mode & 0777) != kFileMode) {
        if (::chmod(m_file.c_str(), kFileMode) == 0) {
            LXLog("credentials {} were readable by others (mode {:o}); now {:o}", m_file.string(),
                  info.st_mode & 0777, kFileMode);
        } else {
            LXLog("could not restrict credentials {} to mode {:o}: {}", m_file.string(), kFileMode,
                  errnoText(errno));
        }
    }
    std::ifstream in(m_file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        LXLog("could not read credentials {}", m_file.string());
        m_fileInTheWay = true;
        return;
    }
    nlohmann::json document = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (!document.is_object() || document.value("version", 0) != kFileVersion ||
        !document.contains("spaces") || !document["spaces"].is_array()) {
        moveAside(document.is_discarded() ? "not JSON" : "not a credentials document");
        return;
    }
    std::map<NSURLProtectionSpace, Space> spaces;
    try {
        for (const auto& item : document["spaces"]) {
            NSURLProtectionSpace space;
            space.host = item.at("host").get<std::string>();
            space.port = item.at("port").get<int>();
            space.protocol = item.at("protocol").get<std::string>();
            space.realm = item.at("realm").get<std::string>();
            space.authenticationMethod = item.at("authenticationMethod").get<std::string>();
            Space& entry = spaces[normalised(space)];
            for (const auto& stored : item.at("credentials")) {
                NSURLCredential credential;
                credential.user = stored.at("user").get<std::string>();
                credential.password = stored.at("password").get<std::string>();
                credential.persistence = stored.at("persistence").get<NSURLCredentialPersistence>();
                if (!isKeptOnDevice(credential.persistence)) {
                    credential.persistence = NSURLCredentialPersistence::Permanent;
                }
                entry.byUser[credential.user] = credential;
            }
            std::string defaultUser = item.value("default", std::string());
            entry.defaultUser = entry.byUser.count(defaultUser) ? defaultUser : std::string();
        }
    } catch (const nlohmann::json::exception& e) {
        // The exception's text names the key, never a value.
        moveAside(e.what());
        return;
    }
    m_spaces = std::move(spaces);
}

bool NSURLCredentialStorage::moveAside(const std::string& why) {
    auto seconds = static_cast<int64_t>(std::floor(RunLoop::main().now()));
    std::filesystem::path aside = m_file;
    aside += ".corrupt-" + std::to_string(seconds);
    std::error_code ec;
    for (int counter = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++counter) {
        aside = m_file;
        aside += ".corrupt-" + std::to_string(seconds) + "-" + std::to_string(counter);
    }
    std::filesystem::rename(m_file, aside, ec);
    if (ec) {
        LXLog("could not read credentials {} ({}) nor move it aside: {}; new logins are kept until quit",
              m_file.string(), why, ec.message());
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
    for (const auto& [space, entry] : m_spaces) {
        nlohmann::json credentials = nlohmann::json::array();
        for (const auto& [user, credential] : entry.byUser) {
            if (isKeptOnDevice(credential.persistence)) {
                credentials.push_back({{"user", credential.user},
                                       {"password", credential.password},
                                       {"persistence", credential.persistence}});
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
        auto def = entry.byUser.find(entry.defaultUser);
        if (def != entry.byUser.end() && isKeptOnDevice(def->second.persistence)) {
            item["default"] = entry.defaultUser;
        }
        spaces.push_back(std::move(item));
    }
    std::string bytes = nlohmann::json{{"version", kFileVersion}, {"spaces", spaces}}.dump(2) + "\n";

    // mkstemp makes the file with mode 0600, so the passwords are never
    // readable by others, not even for a moment.
    std::filesystem::path folder = m_file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string temp = (folder / ("." + m_file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        LXLog("could not save credentials in {}: {}", folder.string(), errnoText(errno));
        return;
    }
    bool ok = ::fchmod(fd, kFileMode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int code = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), m_file.c_str()) != 0) {
        LXLog("could not save credentials {}: {}", m_file.string(), errnoText(ok ? errno : code));
        ::unlink(temp.c_str());
    }
}

NSURLCredentialStorage::Space* NSURLCredentialStorage::find(const NSURLProtectionSpace& space) {
    auto it = m_spaces.find(normalised(space));
    return it == m_spaces.end() ? nullptr : &it->second;
}

std::map<std::string, NSURLCredential> NSURLCredentialStorage::credentialsForProtectionSpace(
    const NSURLProtectionSpace& space) {
    syncWithLaunch();
    Space* entry = find(space);
    return entry ? entry->byUser : std::map<std::string, NSURLCredential>{};
}

std::map<NSURLProtectionSpace, std::map<std::string, NSURLCredential>>
NSURLCredentialStorage::allCredentials() {
    syncWithLaunch();
    std::map<NSURLProtectionSpace, std::map<std::string, NSURLCredential>> out;
    for (const auto& [space, entry] : m_spaces) {
        if (!entry.byUser.empty()) {
            out[space] = entry.byUser;
        }
    }
    return out;
}

void NSURLCredentialStorage::setCredential(const NSURLCredential& credential,
                                           const NSURLProtectionSpace& space) {
    syncWithLaunch();
    if (credential.persistence == NSURLCredentialPersistence::None) {
        return;
    }
    Space& entry = m_spaces[normalised(space)];
    auto previous = entry.byUser.find(credential.user);
    bool touchesFile = isKeptOnDevice(credential.persistence) ||
                       (previous != entry.byUser.end() && isKeptOnDevice(previous->second.persistence));
    if (previous != entry.byUser.end() && previous->second == credential) {
        return;
    }
    entry.byUser[credential.user] = credential;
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
    if (entry->defaultUser == credential.user) {
        entry->defaultUser = entry->byUser.empty() ? std::string() : entry->byUser.begin()->first;
    }
    if (entry->byUser.empty()) {
        m_spaces.erase(normalised(space));
    }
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
    if (credential.persistence == NSURLCredentialPersistence::None) {
        return;
    }
    setCredential(credential, space);
    Space& entry = m_spaces[normalised(space)];
    if (entry.defaultUser != credential.user) {
        entry.defaultUser = credential.user;
        save();
    }
}
