#pragma once
// The simulated device: what the platform answers about the hardware, the
// system and the app's sandbox. Read from a device file (JSON) and host
// options; tests build one in code. Set once at boot on the main thread, then
// read from any thread.

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

enum class DeviceIdiom {
    Unspecified = -1,  // the platform could not answer
    Phone = 0,
    Pad = 1,
};

struct DeviceProfile {
    std::string name = "iPhone 6";
    DeviceIdiom idiom = DeviceIdiom::Phone;
    double screenWidth = 375;  // points, portrait
    double screenHeight = 667;
    double scale = 2;
    std::string systemName = "iOS";
    std::string systemVersion = "8.4";
    std::string localeIdentifier = "en_GB";
    std::string countryCode;  // empty: taken from the locale identifier
    std::string timeZone = "Europe/London";
    std::string bundleIdentifier = "com.Tamsworth.Wayfel-";
    std::filesystem::path dataDir;  // holds Documents, Library, Library/Caches

    std::filesystem::path documentsDir() const { return dataDir / "Documents"; }
    std::filesystem::path libraryDir() const { return dataDir / "Library"; }
    std::filesystem::path preferencesDir() const { return dataDir / "Library" / "Preferences"; }
    std::filesystem::path cachesDir() const { return dataDir / "Library" / "Caches"; }
    std::filesystem::path tmpDir() const { return dataDir / "tmp"; }

    // The locale's region ("GB" for "en_GB"), or countryCode when set; "" when neither.
    std::string effectiveCountryCode() const;
    // The language part of the locale identifier ("en" for "en_GB").
    std::string languageCode() const;

    // Creates the sandbox folders (Documents, Library and its Preferences and
    // Caches, tmp), 0700, narrowing ones left open to others; false (with a
    // log line) when it cannot. A symbolic link in a folder's place is left
    // as it is (logged): nothing is kept there, and the app goes on.
    bool createFolders() const;

    // Applies the keys present in `json` over this profile. Unknown keys,
    // values of the wrong type and screens past 10000 points or scale 8 are
    // errors: the text names the key.
    bool apply(const nlohmann::json& json, std::string* error);
    // A bundle identifier holds letters, digits, hyphens and periods, at most
    // kMaxBundleIdentifierLength of them; empty stands for none. It names the
    // preferences file, so nothing else may reach a path.
    static constexpr size_t kMaxBundleIdentifierLength = 155;
    static bool isValidBundleIdentifier(std::string_view identifier);
    static constexpr const char* kBundleIdentifierRule =
        "may hold only letters, digits, hyphens and periods (at most 155)";

    // The bundled devices (resources/devices/NAME.json) by the names a user
    // gives, in the order help lists them.
    static constexpr std::array<std::string_view, 5> kBundledDevices = {"iphone", "iphone-plus", "iphone-se",
                                                                        "ipad", "ipad-pro"};
    // kBundledDevices joined by `separator`.
    static std::string bundledDeviceNames(std::string_view separator);

    // Reads a device file: a path (one with a "/" or ending in ".json"), or
    // the name of a bundled device. A name that is none of them is unknown:
    // the error says so and lists the bundled devices.
    static std::optional<DeviceProfile> load(const std::string& nameOrPath, std::string* error);
    // A device file's text over the defaults; nullopt with `why` (kNotJSON for text that is no JSON).
    static constexpr const char* kNotJSON = "not valid JSON";
    static std::optional<DeviceProfile> parse(std::string_view bytes, std::string* why);
    nlohmann::json toJSON() const;

    static const DeviceProfile& current();
    // Also makes its data folder the file seam's (FileSystem::setDataFolder).
    static void setCurrent(DeviceProfile profile);
};
