#pragma once
// The main bundle: identity, the info dictionary and localised string tables.
// The bundle identifier comes from the device profile (the host's
// --bundle-id); the info dictionary is resources/Info.plist; string tables are
// resources/<language>.lproj/<Table>.strings, falling back to en.lproj.
// Callable from any thread; tables are loaded once and cached.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class NSBundle {
public:
    static NSBundle& mainBundle();
    // Tests: drop cached tables and the info dictionary (after changing the
    // device profile or WAYFEL_RESOURCES).
    static void resetMainBundle();

    // "" when the device has none.
    std::string bundleIdentifier() const;
    // A value of the info dictionary ("CFBundleVersion", "CFBundleName", ...); null when absent.
    nlohmann::json objectForInfoDictionaryKey(const std::string& key) const;
    std::string infoString(const std::string& key) const;

    // Tests: an info dictionary value as a different build would have it (an
    // update of the app). Forgotten by resetMainBundle.
    void setInfoDictionaryValueForTesting(const std::string& key, nlohmann::json value);

    // The resources folder: $WAYFEL_RESOURCES, else the one built in.
    std::filesystem::path resourcePath() const;
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type) const;

    // The text for `key` in `table` ("" means "Localizable"). A missing key
    // gives `value` when it is not empty, else the key itself.
    std::string localizedStringForKey(const std::string& key, const std::string& value = "",
                                      const std::string& table = "") const;

private:
    const std::map<std::string, std::string>& table(const std::string& name) const;

    mutable std::mutex m_mutex;
    mutable std::optional<nlohmann::json> m_info;
    mutable std::map<std::string, std::map<std::string, std::string>> m_tables;
};

std::string NSLocalizedString(const std::string& key);
std::string NSLocalizedStringFromTable(const std::string& key, const std::string& table);
