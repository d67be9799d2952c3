#pragma once
// The host's commands for the device's movement and the location features:
// fixes, headings, GPX tracks and the answer to the next permission request;
// plus the "location", "regions" and "store" dumps. Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class LocationDriver {
public:
    static bool handles(const std::string& command);
    // Carries out `command` with its words; nullopt when the command is not
    // one of these. false with a message for bad arguments.
    std::optional<bool> execute(const std::string& command, const std::vector<std::string>& args,
                                std::string* error);
    // nullopt when `what` is not one of these dumps.
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool location(const std::vector<std::string>& args, std::string* error);
    bool heading(const std::vector<std::string>& args, std::string* error);
    bool gpx(const std::vector<std::string>& args, std::string* error);
    bool authorize(const std::vector<std::string>& args, std::string* error);
};
