#pragma once
// The host's hands and eyes on place details and the photo gallery:
// "details next|previous" taps the screen's result arrows where a finger
// would, "details share facebook|twitter|mail|message|copy" the share row's
// buttons by what they do; "gallery scroll X" moves the gallery's pager to X points across, as
// a finger's drag ends; "dump details" and "dump gallery" read the two
// screens. Details open with "tap-infowindow right" (MapDriver); rows are
// worked with the generic commands (tap). Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class PlaceDetailsDriver {
public:
    static bool handles(const std::string& command);
    // nullopt when the command is not one of these; false with a message for
    // bad arguments or a screen not on show.
    std::optional<bool> execute(const std::string& command, const std::string& rest, std::string* error);
    // nullopt when `what` is not one of these dumps ("details", "gallery").
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool details(const std::string& rest, std::string* error);
};
