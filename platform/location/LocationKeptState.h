#pragma once
// What the location platform keeps for the app in the device's data folder
// (.platform/location.json): the authorisation status, the monitored regions
// with their last known state, and whether significant-change monitoring is
// on. The simulator's helper: main thread only.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLCircularRegion.h"

struct LocationKeptState {
    struct Region {
        CLCircularRegion region;
        CLRegionState state = CLRegionState::Unknown;
    };

    CLAuthorizationStatus status = CLAuthorizationStatus::NotDetermined;
    std::vector<Region> regions;
    bool significantChanges = false;

    // Empty when the current device has no data folder (nothing is kept then).
    static std::filesystem::path path();
    // The current device's kept state; the defaults when there is none. A file
    // (or anything else at the path) that can't be read is logged and moved
    // aside to location.json.corrupt (then .corrupt-2, -3...), so the next save
    // doesn't destroy it.
    static LocationKeptState load();
    // Replaces the file whole and atomically, so a crash leaves the old file or
    // the new one. A failure is logged and leaves the old file as it was.
    void save() const;

    // Anything malformed rejects the whole file, with `why` naming the field.
    static std::optional<LocationKeptState> fromJSON(const nlohmann::json& json, std::string* why);
    nlohmann::json toJSON() const;
};
