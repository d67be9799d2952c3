#pragma once
// The host's hands on the street-level screen: opening it near a coordinate
// (as place details will), turning and zooming the panorama, walking along
// its links, pressing on the mini map and dragging its marker; plus the
// "panorama" dump. Touches go in where a finger would: the panorama's and
// the mini map's own gesture input, the UIKit touch path for the buttons.
// Each command then lets due work run; the panorama service answers after a
// short delay on the clock, so follow a move with `wait`. Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class LXStreetViewViewController;

class StreetViewDriver {
public:
    static bool handles(const std::string& command);
    // Carries out `command` with its words; nullopt when the command is not
    // one of these. false with a message for bad arguments or when there is
    // no street-level screen to act on.
    std::optional<bool> execute(const std::string& command, const std::vector<std::string>& args,
                                std::string* error);
    // nullopt when `what` is not one of these dumps.
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool open(const std::vector<std::string>& args, std::string* error);
    bool panorama(const std::vector<std::string>& args, std::string* error);
    bool miniMap(const std::vector<std::string>& args, std::string* error);

    // The street-level screen in front, or null with "<command>: …".
    static LXStreetViewViewController* shownScreen(const std::string& command, std::string* error);
};
