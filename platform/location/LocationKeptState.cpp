/*
 * Keeps the location platform's state as JSON in the current device's data folder. load() finds
 * the path and reads the bytes through FileSystem. It parses them with parseBoundedJSON and checks
 * every field with fromJSON. Any failure moves the file aside and gives the defaults, while a
 * missing file quietly gives the defaults. save() builds the text with toJSON and replaces the
 * file atomically.
 */
#include "platform/location/LocationKeptState.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/files/FileSystem.h"
#include "platform/json/JSONNesting.h"
#include "platform/json/JSONText.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"

namespace {
// Written into every saved file under "version".
constexpr int kVersion = 1;
}  // namespace

std::filesystem::path LocationKeptState::path() {
    // With no data folder this returns an empty path, which load() and save() both treat as
    // nothing to read or write.
    const std::filesystem::path& dataDir = DeviceProfile::current().dataDir;
    return dataDir.empty() ? std::filesystem::path() : dataDir / ".platform" / "location.json";
}

std::optional<LocationKeptState> LocationKeptState::fromJSON(const nlohmann::json& json, std::string* why) {
    if (!json.is_object()) {
        *why = "not a JSON object";
        return std::nullopt;
    }
    LocationKeptState kept;
    // value() with a null default turns a missing key into null, so a missing field and a mistyped
    // one fail the same check.
    nlohmann::json status = json.value("authorizationStatus", nlohmann::json());
    // The range is checked on the 64-bit value before narrowing, so -1, 5 or a huge number is
    // refused rather than wrapped by the int conversion.
    if (!status.is_number_integer() || status.get<int64_t>() < 0 || status.get<int64_t>() > 4) {
        *why = "authorizationStatus is not 0 to 4";
        return std::nullopt;
    }
    kept.status = static_cast<CLAuthorizationStatus>(status.get<int>());
    nlohmann::json significant = json.value("significantLocationChanges", nlohmann::json());
    if (!significant.is_boolean()) {
        *why = "significantLocationChanges is not a Boolean";
        return std::nullopt;
    }
    kept.significantChanges = significant.get<bool>();
    nlohmann::json regions = json.value("regions", nlohmann::json());
    // The length is checked before any entry is read, so an overlong list is refused without
    // building any region.
    if (!regions.is_array() ||
        regions.size() > static_cast<size_t>(LocationSimulator::kMaximumMonitoredRegions)) {
        *why = "regions is not a list of at most 20";
        return std::nullopt;
    }
    for (const nlohmann::json& entry : regions) {
        // A non-object entry gives null for every field, so it fails the field check below instead
        // of value() throwing on it.
        auto field = [&](const char* name) {
            return entry.is_object() ? entry.value(name, nlohmann::json()) : nlohmann::json();
        };
        nlohmann::json identifier = field("identifier"), latitude = field("latitude"),
                       longitude = field("longitude"), radius = field("radius"), state = field("state");
        // Coordinates and radius may be integers or floats; state must be an integer in 0 to 2
        // before it is cast.
        if (!identifier.is_string() || !latitude.is_number() || !longitude.is_number() ||
            !radius.is_number() || !state.is_number_integer() || state.get<int64_t>() < 0 ||
            state.get<int64_t>() > 2) {
            *why = "a region lacks identifier, latitude, longitude, radius or state";
            return std::nullopt;
        }
        CLCircularRegion region({latitude.get<double>(), longitude.get<double>()}, radius.get<double>(),
                                identifier.get<std::string>());
        // A region equal, by CLCircularRegion's ==, to one already read rejects the whole file
        // rather than being dropped.
        bool duplicate = std::any_of(kept.regions.begin(), kept.regions.end(),
                                     [&](const Region& other) { return other.region == region; });
        // !(radius >= 0) also rejects NaN, since every comparison with NaN is false.
        if (duplicate || !CLLocationCoordinate2DIsValid(region.center()) || !(region.radius() >= 0)) {
            *why = fmt::format("region {} is invalid or listed twice", region.identifier());
            return std::nullopt;
        }
        // Regions stay in file order, which is also the order crossings are later checked in.
        kept.regions.push_back({region, static_cast<CLRegionState>(state.get<int>())});
    }
    return kept;
}

nlohmann::json LocationKeptState::toJSON() const {
    // Started as an array so that no regions is written as [] and not as null, which fromJSON
    // would refuse.
    nlohmann::json list = nlohmann::json::array();
    for (const Region& kept : regions) {
        list.push_back({{"identifier", kept.region.identifier()},
                        {"latitude", kept.region.center().latitude},
                        {"longitude", kept.region.center().longitude},
                        {"radius", kept.region.radius()},
                        {"state", static_cast<int>(kept.state)}});
    }
    return {{"version", kVersion},
            {"authorizationStatus", static_cast<int>(status)},
            {"significantLocationChanges", significantChanges},
            {"regions", list}};
}

LocationKeptState LocationKeptState::load() {
    std::filesystem::path file = path();
    if (file.empty()) {
        return {};
    }
    FileSystem& files = FileSystem::current();
    std::string bytes;
    FileStatus read = files.readFile(file, &bytes);
    if (read.isMissing()) {
        return {};
    }
    std::string why;
    std::optional<LocationKeptState> kept;
    // Any read failure other than a missing file, such as a directory at the path, is treated like
    // malformed content.
    if (!read) {
        why = read.message();
    } else {
        nlohmann::json json = parseBoundedJSON(bytes);
        // A discarded value marks bytes that did not parse.
        if (json.is_discarded()) {
            why = "not JSON";
        } else {
            kept = fromJSON(json, &why);
        }
    }
    if (!kept) {
        // Kept aside, so that the next save doesn't destroy it.
        std::filesystem::path aside;
        // On success aside holds the new path for the log; if the move fails, the move's own error
        // is logged instead.
        FileStatus moved = files.moveAside(file, "corrupt", &aside);
        LXLog("ignoring the kept location state in {}: {}; {}", file.string(), why,
              moved ? "moved it aside to " + aside.string() : moved.message());
        return {};
    }
    return std::move(*kept);
}

void LocationKeptState::save() const {
    std::filesystem::path file = path();
    if (file.empty()) {
        return;
    }
    // Indented by two spaces and ended with a newline.
    FileStatus written = FileSystem::current().writeAtomically(file, jsonText(toJSON(), 2) + "\n");
    // Only logged: the simulator keeps its in-memory state either way.
    if (!written) {
        LXLog("could not keep the location state (the platform carries on with what it holds): {}",
              written.message());
    }
}
