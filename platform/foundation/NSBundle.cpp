#include "platform/foundation/NSBundle.h"

#include <cstdlib>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringsFile.h"
#include "platform/log/Log.h"

#ifndef WAYFEL_RESOURCE_DIR
#define WAYFEL_RESOURCE_DIR "resources"
#endif

namespace {

constexpr const char* kDevelopmentLanguage = "en";
constexpr const char* kDefaultTable = "Localizable";

std::string languageOfDevice() {
    std::string language = DeviceProfile::current().languageCode();
    return language.empty() ? kDevelopmentLanguage : language;
}

}  // namespace

NSBundle& NSBundle::mainBundle() {
    // Never destroyed: other singletons may still ask for texts while the process exits.
    static NSBundle* bundle = new NSBundle;
    return *bundle;
}

void NSBundle::resetMainBundle() {
    NSBundle& bundle = mainBundle();
    std::lock_guard lock(bundle.m_mutex);
    bundle.m_info.reset();
    bundle.m_tables.clear();
}

std::string NSBundle::bundleIdentifier() const {
    return DeviceProfile::current().bundleIdentifier;
}

nlohmann::json NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    if (!m_info) {
        const std::filesystem::path path = resourcePath() / "Info.plist";
        std::string error;
        std::optional<nlohmann::json> info = PropertyList::readFile(path, &error);
        if (!info || !info->is_object()) {
            LXLog("no info dictionary at {}: {}", path.string(), info ? "not a dictionary" : error);
            info = nlohmann::json::object();
        }
        // The identifier is the device's (the host's --bundle-id), not the file's.
        const std::string identifier = bundleIdentifier();
        if (!identifier.empty()) {
            (*info)["CFBundleIdentifier"] = identifier;
        }
        m_info = std::move(info);
    }
    const auto found = m_info->find(key);
    return found == m_info->end() ? nlohmann::json() : *found;
}

void NSBundle::setInfoDictionaryValueForTesting(const std::string& key, nlohmann::json value) {
    objectForInfoDictionaryKey(key);  // loads the file first, so the value is not overwritten by it
    std::lock_guard lock(m_mutex);
    (*m_info)[key] = std::move(value);
}

std::string NSBundle::infoString(const std::string& key) const {
    const nlohmann::json value = objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::filesystem::path NSBundle::resourcePath() const {
    const char* overridden = std::getenv("WAYFEL_RESOURCES");
    return overridden && *overridden ? std::filesystem::path(overridden)
                                     : std::filesystem::path(WAYFEL_RESOURCE_DIR);
}

std::optional<std::filesystem::path> NSBundle::pathForResource(const std::string& name,
                                                               const std::string& type) const {
    const std::string file = type.empty() ? name : name + "." + type;
    const std::filesystem::path root = resourcePath();
    // Same order as the string tables: unlocalised, the device's language, then English.
    for (const std::filesystem::path& candidate :
         {root / file, root / (languageOfDevice() + ".lproj") / file,
          root / (std::string(kDevelopmentLanguage) + ".lproj") / file}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const {
    {
        std::lock_guard lock(m_mutex);
        const auto& entries = this->table(table.empty() ? kDefaultTable : table);
        if (const auto found = entries.find(key); found != entries.end()) {
            return found->second;
        }
    }
    return value.empty() ? key : value;
}

// Caller holds m_mutex. The cached table is the English one overlaid with the
// device language's, so one lookup answers with the fallback built in. Cached
// per language, so a device whose language changes still gets its own texts.
const std::map<std::string, std::string>& NSBundle::table(const std::string& name) const {
    const std::string language = languageOfDevice();
    const std::string cacheKey = language + ".lproj/" + name;
    if (const auto cached = m_tables.find(cacheKey); cached != m_tables.end()) {
        return cached->second;
    }

    auto load = [&](const std::string& lang) {
        const std::filesystem::path path = resourcePath() / (lang + ".lproj") / (name + ".strings");
        std::string error;
        std::optional<StringsFile::Table> loaded = StringsFile::load(path, &error);
        if (!loaded) {
            LXLog("string table {} not used: {}", path.string(), error);
            return StringsFile::Table();
        }
        return std::move(*loaded);
    };

    StringsFile::Table merged = load(kDevelopmentLanguage);
    if (language != kDevelopmentLanguage) {
        for (auto& [key, text] : load(language)) {
            merged.insert_or_assign(key, std::move(text));
        }
    }
    return m_tables.emplace(cacheKey, std::move(merged)).first->second;
}

std::string NSLocalizedString(const std::string& key) {
    return NSBundle::mainBundle().localizedStringForKey(key, "", "");
}

std::string NSLocalizedStringFromTable(const std::string& key, const std::string& table) {
    return NSBundle::mainBundle().localizedStringForKey(key, "", table);
}
