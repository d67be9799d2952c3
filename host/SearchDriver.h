#pragma once
// The host's hands and eyes on the search screen and the contact picker:
// "picker choose NAME N" picks the person listed as NAME in the contact
// picker on screen and the Nth of their addresses (from 0), "picker cancel"
// presses its Cancel; "dump search" reads the search screen (kept by the map
// screen, shown or not) and "dump recents" the recent searches with what the
// Recents file holds. Typing goes through the generic "type" and "key"
// commands, the map screen's items through "tap-item". Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class SearchDriver {
public:
    static bool handles(const std::string& command);
    // nullopt when the command is not one of these; false with a message for
    // bad arguments, no picker on screen, or a person or address not listed.
    std::optional<bool> execute(const std::string& command, const std::vector<std::string>& args,
                                std::string* error);
    // nullopt when `what` is not one of these dumps ("search", "recents").
    std::optional<nlohmann::json> dump(const std::string& what);
};
