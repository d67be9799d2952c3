#include "platform/device/DeviceProfile.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/files/FileSystem.h"
#include "platform/json/JSONNesting.h"
#include "platform/log/Log.h"

namespace {

std::mutex g_mutex;

constexpr double kMaxScreenPoints = 10000;
constexpr double kMaxScale = 8;

DeviceProfile& currentSlot() {
    static DeviceProfile* profile = new DeviceProfile;  // read by threads until exit
    return *profile;
}

std::filesystem::path bundledDevices() {
    if (const char* dir = std::getenv("WAYFEL_RESOURCES")) {
        return std::filesystem::path(dir) / "devices";
    }
    return std::filesystem::path(WAYFEL_RESOURCE_DIR) / "devices";
}

template <class T>
bool readField(const nlohmann::json& json, const char* key, T& out, std::string* error) {
    auto it = json.find(key);
    if (it == json.end()) {
        return true;
    }
    try {
        out = it->get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        if (error) {
            *error = std::string("device key \"") + key + "\" has the wrong type";
        }
        return false;
    }
}

}  // namespace

std::string DeviceProfile::languageCode() const {
    size_t cut = localeIdentifier.find_first_of("_-@");
    return localeIdentifier.substr(0, cut);
}

std::string DeviceProfile::effectiveCountryCode() const {
    if (!countryCode.empty()) {
        return countryCode;
    }
    // "en_GB", "zh_Hans_CN", "de_DE@calendar=..." : the last all-capital part of two letters or three digits.
    std::string id = localeIdentifier.substr(0, localeIdentifier.find('@'));
    std::string result;
    std::stringstream parts(id);
    std::string part;
    bool first = true;
    while (std::getline(parts, part, '_')) {
        if (!first && (part.size() == 2 || part.size() == 3)) {
            bool region = true;
            for (char c : part) {
                region = region && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            }
            if (region) {
                result = part;
            }
        }
        first = false;
    }
    return result;
}

bool DeviceProfile::createFolders() const {
    FileSystem& files = FileSystem::current();
    for (const auto& dir : {documentsDir(), libraryDir(), preferencesDir(), cachesDir(), tmpDir()}) {
        FileStatus made = files.createFolders(dir);
        if (made.isLink()) {
            // Not the app's folder: what would be kept there is not kept at all.
            LXLog("the sandbox's {} is a symbolic link, left as it is; nothing is kept there",
                  dir.filename().string());
            continue;
        }
        if (!made) {
            LXLog("could not make the sandbox: {}", made.message());
            return false;
        }
        // Made open to others by an earlier version: the sandbox is the user's alone.
        FileInfo info;
        if (files.info(dir, &info) && info.type == FileType::Folder && (info.mode & 077) != 0) {
            if (FileStatus narrowed = files.setMode(dir, 0700); !narrowed) {
                LXLog("could not narrow the sandbox: {}", narrowed.message());
            }
        }
    }
    return true;
}

bool DeviceProfile::apply(const nlohmann::json& json, std::string* error) {
    if (!json.is_object()) {
        if (error) {
            *error = "a device file holds one JSON object";
        }
        return false;
    }
    static const char* const known[] = {"name",        "idiom",      "screenWidth",      "screenHeight",
                                        "scale",       "systemName", "systemVersion",    "localeIdentifier",
                                        "countryCode", "timeZone",   "bundleIdentifier", "dataDir"};
    for (const auto& [key, value] : json.items()) {
        if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
            if (error) {
                *error = "unknown device key \"" + key + "\"";
            }
            return false;
        }
    }
    DeviceProfile next = *this;
    std::string idiomText;
    if (json.contains("idiom")) {
        if (!readField(json, "idiom", idiomText, error)) {
            return false;
        }
        if (idiomText == "phone") {
            next.idiom = DeviceIdiom::Phone;
        } else if (idiomText == "pad") {
            next.idiom = DeviceIdiom::Pad;
        } else if (idiomText == "unspecified") {
            next.idiom = DeviceIdiom::Unspecified;
        } else {
            if (error) {
                *error =
                    "device idiom must be \"phone\", \"pad\" or \"unspecified\", not \"" + idiomText + "\"";
            }
            return false;
        }
    }
    std::string dataDirText;
    bool ok = readField(json, "name", next.name, error) &&
              readField(json, "screenWidth", next.screenWidth, error) &&
              readField(json, "screenHeight", next.screenHeight, error) &&
              readField(json, "scale", next.scale, error) &&
              readField(json, "systemName", next.systemName, error) &&
              readField(json, "systemVersion", next.systemVersion, error) &&
              readField(json, "localeIdentifier", next.localeIdentifier, error) &&
              readField(json, "countryCode", next.countryCode, error) &&
              readField(json, "timeZone", next.timeZone, error) &&
              readField(json, "bundleIdentifier", next.bundleIdentifier, error) &&
              readField(json, "dataDir", dataDirText, error);
    if (!ok) {
        return false;
    }
    // Screens are drawn into bitmaps of whole pixels: sizes past these would not fit one.
    if (!(next.screenWidth > 0 && next.screenWidth <= kMaxScreenPoints && next.screenHeight > 0 &&
          next.screenHeight <= kMaxScreenPoints && next.scale > 0 && next.scale <= kMaxScale)) {
        if (error) {
            *error = fmt::format(
                "device screen size must be positive and at most {} points, and scale "
                "positive and at most {}",
                kMaxScreenPoints, kMaxScale);
        }
        return false;
    }
    if (!isValidBundleIdentifier(next.bundleIdentifier)) {
        if (error) {
            *error = std::string("device key \"bundleIdentifier\" ") + kBundleIdentifierRule;
        }
        return false;
    }
    if (!dataDirText.empty()) {
        next.dataDir = dataDirText;
    }
    *this = next;
    return true;
}

bool DeviceProfile::isValidBundleIdentifier(std::string_view identifier) {
    return identifier.size() <= kMaxBundleIdentifierLength &&
           std::all_of(identifier.begin(), identifier.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.';
           });
}

std::string DeviceProfile::bundledDeviceNames(std::string_view separator) {
    std::string names;
    for (std::string_view name : kBundledDevices) {
        names += (names.empty() ? "" : std::string(separator)) + std::string(name);
    }
    return names;
}

std::optional<DeviceProfile> DeviceProfile::load(const std::string& nameOrPath, std::string* error) {
    std::filesystem::path path = nameOrPath;
    if (nameOrPath.find('/') == std::string::npos && path.extension() != ".json") {
        // A mistyped name is the user's mistake, not a file missing from where we install.
        if (std::find(kBundledDevices.begin(), kBundledDevices.end(), nameOrPath) == kBundledDevices.end()) {
            if (error) {
                *error = "unknown device \"" + nameOrPath + "\": the bundled devices are " +
                         bundledDeviceNames(", ") + "; a device file is given by its path";
            }
            return std::nullopt;
        }
        path = bundledDevices() / (nameOrPath + ".json");
    }
    std::string bytes;
    FileStatus read = FileSystem::current().readFile(path, &bytes);
    if (!read) {
        if (error) {
            *error = "cannot read device file " + path.string() + ": " + read.message();
        }
        return std::nullopt;
    }
    std::string why;
    std::optional<DeviceProfile> profile = parse(bytes, &why);
    if (!profile) {
        if (error) {
            *error = why == kNotJSON ? "device file " + path.string() + " is not valid JSON"
                                     : path.string() + ": " + why;
        }
        return std::nullopt;
    }
    return profile;
}

std::optional<DeviceProfile> DeviceProfile::parse(std::string_view bytes, std::string* why) {
    nlohmann::json json = parseBoundedJSON(bytes);
    if (json.is_discarded()) {
        *why = kNotJSON;
        return std::nullopt;
    }
    DeviceProfile profile;
    if (!profile.apply(json, why)) {
        return std::nullopt;
    }
    return profile;
}

nlohmann::json DeviceProfile::toJSON() const {
    const char* idiomText = idiom == DeviceIdiom::Phone ? "phone"
                            : idiom == DeviceIdiom::Pad ? "pad"
                                                        : "unspecified";
    return {{"name", name},
            {"idiom", idiomText},
            {"screenWidth", screenWidth},
            {"screenHeight", screenHeight},
            {"scale", scale},
            {"systemName", systemName},
            {"systemVersion", systemVersion},
            {"localeIdentifier", localeIdentifier},
            {"countryCode", effectiveCountryCode()},
            {"timeZone", timeZone},
            {"bundleIdentifier", bundleIdentifier},
            {"dataDir", dataDir.string()}};
}

const DeviceProfile& DeviceProfile::current() {
    std::lock_guard lock(g_mutex);
    return currentSlot();
}

void DeviceProfile::setCurrent(DeviceProfile profile) {
    std::lock_guard lock(g_mutex);
    // The sandbox is the app's: no link below it is followed.
    FileSystem::setDataFolder(profile.dataDir);
    currentSlot() = std::move(profile);
}
