#pragma once
// The host's hands and eyes on help, what's new and the more-tools screen:
// "tap-item more|help" taps the map screen's more item (main edition) or help
// item (sibling edition) where a finger would ("tap-item search|directions|
// location|traffic|contacts|bookmarks" the other items and the search field);
// "dump help" and "dump
// whatsnew" read the two screens while they are in the window, with what is
// stored about them. Options and tiles are worked with the generic commands
// (tap, switch, scroll). Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class HelpDriver {
public:
    static bool handles(const std::string& command);
    // nullopt when the command is not one of these; false with a message for
    // bad arguments, an item the edition hasn't got, or an app not running.
    std::optional<bool> execute(const std::string& command, const std::string& rest, std::string* error);
    // nullopt when `what` is not one of these dumps ("help", "whatsnew").
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool tapItem(const std::string& rest, std::string* error);
};
