/*
 * Keeps settings as text values in one mutex-guarded map, filled from a JSON file and from
 * environment variables. loadEnvironment reads the file first and then sets each known key from
 * its variable, so a variable replaces the file's value. An empty text counts as not set wherever
 * values are read. A second map marks the missing keys that require has already logged.
 */
#include "platform/settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/files/FileSystem.h"
#include "platform/json/JSONNesting.h"
#include "platform/log/Log.h"

namespace {

Settings*& sharedSlot() {
    static Settings* settings = new Settings;  // read by background threads until exit
    return settings;
}

std::mutex& slotMutex() {
    static std::mutex m;
    return m;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

Settings& Settings::shared() {
    std::lock_guard lock(slotMutex());
    return *sharedSlot();
}

// The same object is emptied rather than replaced, so references taken earlier from shared stay
// valid.
void Settings::resetShared() {
    Settings& s = shared();
    std::lock_guard lock(s.m_mutex);
    s.m_values.clear();
    s.m_reportedMissing.clear();
}

const std::vector<std::string>& Settings::knownKeys() {
    // Built once on first use: twelve edition keys, edition0 before edition1, then twelve others,
    // 24 in all. Only these keys are looked up in the environment.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const char* edition : {"edition0", "edition1"}) {
            for (const char* name : {"appID", "analyticsKey", "googleSDKKey", "googleBrowserKey",
                                     "googleStreetViewSecret", "supportEmail"}) {
                k.push_back(std::string(edition) + "." + name);
            }
        }
        k.push_back("hosts.mapVendorWebServices");
        k.push_back("hosts.page");
        k.push_back("hosts.pageDomain");
        k.push_back("hosts.transitTiles");
        k.push_back("hosts.coverageTiles");
        k.push_back("hosts.systemMapsWeb");
        k.push_back("hosts.shareMapWeb");
        k.push_back("page.password");
        k.push_back("hosts.hotels");
        k.push_back("hotels.signingSecret");
        k.push_back("hosts.store");
        k.push_back("hosts.networkTest");
        return k;
    }();
    return keys;
}

bool Settings::isSecretKey(std::string_view key) {
    std::string k = lower(key);
    // Only the part after the last dot is tested, lower-cased: edition0.googleSDKKey gives
    // googlesdkkey, which holds "key" and is secret, while hosts.page gives page and is not.
    size_t dot = k.rfind('.');
    std::string leaf = dot == std::string::npos ? k : k.substr(dot + 1);
    for (const char* word : {"key", "secret", "password", "token"}) {
        if (leaf.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string Settings::environmentName(std::string_view key) {
    std::string name = "WAYFEL_";
    for (char c : key) {
        name += c == '.' || c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

std::optional<std::map<std::string, std::string>> Settings::parseFile(std::string_view bytes,
                                                                      std::string* why) {
    nlohmann::json json = parseBoundedJSON(bytes);
    // why must not be null. Anything other than a JSON object, a parse failure or an array among
    // them, is refused.
    if (json.is_discarded() || !json.is_object()) {
        *why = "must hold one JSON object";
        return std::nullopt;
    }
    std::map<std::string, std::string> read;
    for (const auto& [key, value] : json.items()) {
        // One value that is not a text refuses the whole file, so nothing of it is returned.
        if (!value.is_string()) {
            *why = "the value of \"" + key + "\" must be a text";
            return std::nullopt;
        }
        read[key] = value.get<std::string>();
    }
    return read;
}

bool Settings::loadFile(const std::filesystem::path& path, std::string* error) {
    std::string bytes;
    FileStatus status = FileSystem::current().readFile(path, &bytes);
    if (!status) {
        if (error) {
            *error = "cannot read settings file " + path.string() + ": " + status.message();
        }
        return false;
    }
    std::string why;
    std::optional<std::map<std::string, std::string>> read = parseFile(bytes, &why);
    if (!read) {
        if (error) {
            *error = "settings file " + path.string() + (why.starts_with("must") ? " " : ": ") + why;
        }
        return false;
    }
    // Keys in the file overwrite those already held; keys absent from the file keep their values.
    std::lock_guard lock(m_mutex);
    for (auto& [key, value] : *read) {
        m_values[key] = std::move(value);
    }
    return true;
}

void Settings::loadEnvironment() {
    // An unset or empty WAYFEL_SETTINGS means no file; a file that fails is logged and the
    // variables are still read.
    if (const char* file = std::getenv("WAYFEL_SETTINGS"); file && *file) {
        std::string error;
        if (!loadFile(file, &error)) {
            LXLog("{}", error);
        }
    }
    for (const auto& key : knownKeys()) {
        // A variable set to an empty text stores "", which value treats as missing, so it hides a
        // value the file gave.
        if (const char* value = std::getenv(environmentName(key).c_str())) {
            set(key, value);
        }
    }
}

std::optional<std::string> Settings::value(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.empty()) {
        return std::nullopt;
    }
    return it->second;
}

std::string Settings::valueOr(std::string_view key, std::string_view fallback) const {
    auto v = value(key);
    return v ? *v : std::string(fallback);
}

void Settings::set(std::string_view key, std::string value) {
    std::lock_guard lock(m_mutex);
    m_values[std::string(key)] = std::move(value);
    // Clearing the mark lets require log again if the key later reads as missing.
    m_reportedMissing.erase(std::string(key));
}

std::optional<std::string> Settings::require(std::string_view key, std::string_view whatNeedsIt) const {
    auto v = value(key);
    if (v) {
        return v;
    }
    bool report = false;
    {
        std::lock_guard lock(m_mutex);
        // emplace inserts only for the first caller per key, so later calls stay silent whatever
        // whatNeedsIt they pass; the log line is written after the lock is released.
        auto [it, inserted] = m_reportedMissing.emplace(std::string(key), true);
        report = inserted;
    }
    if (report) {
        LXLog("setting \"{}\" (environment {}) is not set: {} is disabled", key, environmentName(key),
              whatNeedsIt);
    }
    return std::nullopt;
}

nlohmann::json Settings::publicDescription() const {
    std::lock_guard lock(m_mutex);
    nlohmann::json values = nlohmann::json::object();
    nlohmann::json secrets = nlohmann::json::array();
    // Secret keys with empty values are left out of the list, while other keys appear even when
    // their value is empty.
    for (const auto& [key, value] : m_values) {
        if (isSecretKey(key)) {
            if (!value.empty()) {
                secrets.push_back(key);
            }
        } else {
            values[key] = value;
        }
    }
    return {{"values", values}, {"secretsSet", secrets}};
}
