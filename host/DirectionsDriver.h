#pragma once
// The host's commands for directions: the strip over the map ("strip tap
// route N|step N|list|clear|all|voice", "strip scroll X"), the front
// segmented control ("segment N") and date picker ("pick-date ISO"), the
// apps installed beside this one ("apps install|remove SCHEME") and the
// store's answer to product pages ("store-page ok|fail"). Dumps:
// "directions" (the directions screen and its options screen) and "strip".
// Fingers go where a user's would: a control another view covers is refused.
// Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class DirectionsDriver {
public:
    static bool handles(const std::string& command);
    // Carries out `command` with its words; nullopt when the command is not
    // one of these. false with a message for bad arguments or an app that
    // is not running.
    std::optional<bool> execute(const std::string& command, const std::vector<std::string>& args,
                                std::string* error);
    // nullopt when `what` is not one of these dumps.
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool strip(const std::vector<std::string>& args, std::string* error);
    bool segment(const std::vector<std::string>& args, std::string* error);
    bool pickDate(const std::vector<std::string>& args, std::string* error);
    bool apps(const std::vector<std::string>& args, std::string* error);
    bool storePage(const std::vector<std::string>& args, std::string* error);
};
