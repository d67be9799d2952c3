#include "platform/foundation/NSUserDefaults.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/files/FileSystem.h"
#include "platform/files/KeptOriginal.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/Log.h"

namespace {

using json = nlohmann::json;

constexpr const char* kFlushTag = "NSUserDefaults.flush";
constexpr const char* kFallbackIdentifier = "wayfel";

json withoutNulls(json value) {
    if (value.is_object()) {
        json out = json::object();
        for (auto& [key, item] : value.items()) {
            if (!item.is_null()) {
                out[key] = withoutNulls(std::move(item));
            }
        }
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (auto& item : value) {
            if (!item.is_null()) {
                out.push_back(withoutNulls(std::move(item)));
            }
        }
        return out;
    }
    return value;
}

std::string_view skipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    return text.substr(i);
}

// The number a text starts with ("12abc" is 12, " +3.5" is 3.5), read the
// same way whatever the process locale; nullopt when it starts with none.
std::optional<double> leadingReal(std::string_view text) {
    text = skipSpace(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

int64_t truncated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or past it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

int64_t leadingInteger(std::string_view text) {
    text = skipSpace(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    bool whole =
        result.ec == std::errc() && (result.ptr == text.data() + text.size() ||
                                     (*result.ptr != '.' && *result.ptr != 'e' && *result.ptr != 'E'));
    if (whole) {
        return value;
    }
    // Past the int64 range, or a fraction or exponent follows.
    return truncated(leadingReal(text).value_or(0));
}

std::string realText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::filesystem::path preferencesFile() {
    const DeviceProfile& device = DeviceProfile::current();
    std::string identifier = device.bundleIdentifier.empty() ? kFallbackIdentifier : device.bundleIdentifier;
    return device.preferencesDir() / (identifier + ".plist");
}

}  // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    // Never destroyed and never replaced: a relaunch only empties it, so a
    // reference or a scheduled write can never outlive it.
    static NSUserDefaults* defaults = new NSUserDefaults;
    return *defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
    NSUserDefaults& defaults = standardUserDefaults();
    defaults.synchronize();
    defaults.forget();
}

void NSUserDefaults::forget() {
    {
        std::lock_guard write(m_writeMutex);
        std::lock_guard lock(m_mutex);
        m_loaded = false;
        m_path.clear();
        m_values = json::object();
        m_registered = json::object();
        m_original = KeptOriginal({}, {});
        m_dirty = false;
        ++m_generation;
    }
    RunLoop::main().cancelTarget(this, kFlushTag);
}

void NSUserDefaults::loadLocked() const {
    if (m_loaded) {
        return;
    }
    m_loaded = true;
    m_path = preferencesFile();
    m_values = json::object();
    auto seconds = static_cast<int64_t>(std::floor(RunLoop::main().now()));
    m_original = KeptOriginal(m_path, "corrupt-" + std::to_string(seconds));
    if (m_original.noteLink()) {
        LXLog("preferences {} are a symbolic link, left as it is; changes are kept in memory",
              m_path.string());
        return;
    }
    std::string error;
    bool altered = false;
    std::optional<json> stored = PropertyList::readFile(m_path, &error, &altered);
    if (stored && stored->is_object()) {
        m_values = std::move(*stored);
        if (altered) {
            // Writing back what was read would change the file: it is kept
            // as it stands before the first write replaces it.
            LXLog("preferences {} were read in part; the file is kept aside before the next write",
                  m_path.string());
            m_original.noteRead(KeptOriginal::Read::InPart);
        }
        return;
    }
    if (!stored && error == "missing") {
        return;
    }
    std::string why = stored ? "its root is not a dictionary" : error;
    std::filesystem::path aside;
    FileStatus moved = FileSystem::current().moveAside(m_path, "corrupt-" + std::to_string(seconds), &aside);
    if (!moved) {
        LXLog("could not read preferences {} ({}) nor move it aside: {}; changes are kept in memory",
              m_path.string(), why, moved.message());
        m_original.noteRead(KeptOriginal::Read::Not);
        return;
    }
    LXLog("could not read preferences {} ({}); moved it aside to {} and started with empty defaults",
          m_path.string(), why, aside.string());
}

std::optional<nlohmann::json> NSUserDefaults::lookup(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (auto it = m_values.find(key); it != m_values.end()) {
        return *it;
    }
    if (auto it = m_registered.find(key); it != m_registered.end()) {
        return *it;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> NSUserDefaults::objectForKey(const std::string& key) const {
    return lookup(key);
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
    std::optional<json> value = lookup(key);
    if (!value) {
        return false;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0;
    }
    if (value->is_string()) {
        std::string_view text = skipSpace(value->get_ref<const std::string&>());
        if (!text.empty() && (text[0] == 'Y' || text[0] == 'y' || text[0] == 'T' || text[0] == 't')) {
            return true;
        }
        return leadingReal(text).value_or(0) != 0;
    }
    return false;
}

int64_t NSUserDefaults::integerForKey(const std::string& key) const {
    std::optional<json> value = lookup(key);
    if (!value) {
        return 0;
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    if (value->is_number_integer()) {
        // Unsigned values past the int64 range are kept, but do not fit here.
        if (value->is_number_unsigned() &&
            value->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::numeric_limits<int64_t>::max();
        }
        return value->get<int64_t>();
    }
    if (value->is_number_float()) {
        return truncated(value->get<double>());
    }
    if (value->is_string()) {
        return leadingInteger(value->get_ref<const std::string&>());
    }
    return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
    std::optional<json> value = lookup(key);
    if (!value) {
        return 0;
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_string()) {
        return leadingReal(value->get_ref<const std::string&>()).value_or(0);
    }
    return 0;
}

float NSUserDefaults::floatForKey(const std::string& key) const {
    double value = doubleForKey(key);
    // Narrowing a double past float's range is undefined; the platform answers infinity.
    if (std::abs(value) > std::numeric_limits<float>::max()) {
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    std::optional<json> value = lookup(key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->type()) {
        case json::value_t::string:
            return value->get<std::string>();
        // Booleans are numbers on the platform, and print as them.
        case json::value_t::boolean:
            return value->get<bool>() ? "1" : "0";
        case json::value_t::number_integer:
            return std::to_string(value->get<int64_t>());
        case json::value_t::number_unsigned:
            return std::to_string(value->get<uint64_t>());
        case json::value_t::number_float:
            return realText(value->get<double>());
        default:
            return std::nullopt;
    }
}

std::optional<nlohmann::json> NSUserDefaults::arrayForKey(const std::string& key) const {
    std::optional<json> value = lookup(key);
    if (value && value->is_array()) {
        return value;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> NSUserDefaults::dictionaryForKey(const std::string& key) const {
    std::optional<json> value = lookup(key);
    if (value && value->is_object() && !PropertyList::isDate(*value)) {
        return value;
    }
    return std::nullopt;
}

void NSUserDefaults::change(const std::string& key, nlohmann::json value) {
    value = withoutNulls(std::move(value));
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        auto it = m_values.find(key);
        if (value.is_null()) {
            if (it != m_values.end()) {
                m_values.erase(it);
                changed = true;
            }
        } else if (it == m_values.end() || it->type() != value.type() || *it != value) {
            m_values[key] = std::move(value);
            changed = true;
        }
        if (changed) {
            m_dirty = true;
            ++m_generation;
        }
    }
    if (!changed) {
        return;
    }
    scheduleFlush();
    NSNotificationCenter::defaultCenter().postNotificationName(kDidChangeNotification, this);
}

void NSUserDefaults::scheduleFlush() {
    // Replacing the pending write keeps exactly one queued however many
    // changes arrive; the instance is never destroyed, so `this` stays valid.
    RunLoop& loop = RunLoop::main();
    loop.cancelTarget(this, kFlushTag);
    loop.post([this] { synchronize(); }, this, kFlushTag);
}

void NSUserDefaults::setObject(nlohmann::json value, const std::string& key) {
    change(key, std::move(value));
}
void NSUserDefaults::setBool(bool value, const std::string& key) {
    change(key, value);
}
void NSUserDefaults::setInteger(int64_t value, const std::string& key) {
    change(key, value);
}
void NSUserDefaults::setDouble(double value, const std::string& key) {
    change(key, value);
}
void NSUserDefaults::setString(const std::string& value, const std::string& key) {
    change(key, value);
}
void NSUserDefaults::removeObjectForKey(const std::string& key) {
    change(key, nullptr);
}

void NSUserDefaults::setFloat(float value, const std::string& key) {
    // The float's shortest text read as a double: 0.1f is kept as 0.1 (not
    // 0.100000001490116), which prints as the user set it and narrows back
    // to the same float.
    double wide = value;
    if (std::isfinite(value)) {
        char buffer[32];
        auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
        double parsed = 0;
        auto read = std::from_chars(buffer, printed.ptr, parsed);
        if (read.ec == std::errc() && static_cast<float>(parsed) == value) {
            wide = parsed;
        }
    }
    change(key, wide);
}

void NSUserDefaults::registerDefaults(const nlohmann::json& defaults) {
    if (!defaults.is_object()) {
        LXLog("ignored registered defaults that are not a dictionary: {}", defaults.type_name());
        return;
    }
    std::lock_guard lock(m_mutex);
    for (const auto& [key, value] : defaults.items()) {
        if (value.is_null()) {
            m_registered.erase(key);
        } else {
            m_registered[key] = withoutNulls(value);
        }
    }
}

nlohmann::json NSUserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    json merged = m_registered;
    merged.update(m_values);
    return merged;
}

bool NSUserDefaults::synchronize() {
    std::lock_guard write(m_writeMutex);
    json snapshot;
    uint64_t generation = 0;
    std::filesystem::path path;
    {
        std::lock_guard lock(m_mutex);
        if (!m_loaded || !m_dirty) {
            return true;
        }
        std::filesystem::path aside;
        if (FileStatus kept = m_original.keepBeforeWrite(&aside); !kept) {
            if (!m_original.isLink()) {  // a link was told of when it was found
                LXLog(
                    "not writing preferences {}: the file was not read whole and could not be kept aside "
                    "({}); the values are kept in memory",
                    m_path.string(), kept.message());
            }
            return false;
        }
        if (!aside.empty()) {
            LXLog("kept the preferences {} that were not read whole as {}", m_path.string(), aside.string());
        }
        snapshot = m_values;
        generation = m_generation;
        path = m_path;
    }
    std::string error;
    bool written = PropertyList::writeFileAtomically(path, snapshot, &error);
    std::lock_guard lock(m_mutex);
    if (!written) {
        LXLog("could not write preferences {}: {}; the values are kept in memory", path.string(), error);
        return false;
    }
    if (m_generation == generation) {
        m_dirty = false;
    }
    return true;
}

std::filesystem::path NSUserDefaults::filePath() const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_path;
}
