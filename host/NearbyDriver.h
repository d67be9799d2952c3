#pragma once
// The host's eyes on the nearby-search screen: "dump nearby" reads the grid
// while the screen is in the window. It opens from the map's nearby-search
// button and its tiles are tapped with the generic commands
// (tap LXRadarSearchButton, tap UILabel "Cafés"). Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class NearbyDriver {
public:
    // nullopt when `what` is not this dump ("nearby").
    std::optional<nlohmann::json> dump(const std::string& what);
};
