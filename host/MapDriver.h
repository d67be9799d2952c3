#pragma once
// The host's fingers on the main map: taps and long presses at coordinates,
// pans and pinches, taps on markers, taps and swipes on the info window, and
// the street-level figure dragged onto the map. Everything goes in where a
// finger would: the map view's own touch input for the map and its markers,
// the UIKit touch path for the views over it; a spot that another view
// covers is refused with an error naming that view. Each command then lets
// the app's answers arrive on the run loop. Main thread only.

#include <optional>
#include <string>
#include <vector>

class LXMapView;

class MapDriver {
public:
    static bool handles(const std::string& command);
    // Carries out `command` with its words; nullopt when the command is not
    // one of these. false with a message for bad arguments or when the app
    // is not running.
    std::optional<bool> execute(const std::string& command, const std::vector<std::string>& args,
                                std::string* error);

private:
    bool atCoordinate(const std::string& command, const std::vector<std::string>& args, std::string* error);
    bool pan(const std::vector<std::string>& args, std::string* error);
    bool zoom(const std::vector<std::string>& args, std::string* error);
    bool tapMarker(const std::vector<std::string>& args, std::string* error);
    bool tapInfoWindow(const std::vector<std::string>& args, std::string* error);
    bool swipeInfoWindow(const std::vector<std::string>& args, std::string* error);
    bool dragFigure(const std::vector<std::string>& args, std::string* error);

    // The map screen's map, or null with "<command>: the app is not running (launch first)".
    static LXMapView* mainMap(const std::string& command, std::string* error);
};
