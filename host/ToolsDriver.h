#pragma once
// The host's commands for the tool screens: the alarm lists and editor, the
// route recorder's lists and statistics. "open alarms|routes" shows a list
// in a sheet over the map; "editor-map tap LAT LNG" taps the editor's small
// map; "alarm add" and "record start|stop" are shortcuts that run the
// editor's save and the recorder list's start/stop row without showing them.
// Dumps: "editor" (the front alarm editor) and "statistics" (the front route
// statistics). Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class ToolsDriver {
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
    bool open(const std::vector<std::string>& args, std::string* error);
    bool editorMap(const std::vector<std::string>& args, std::string* error);
    bool alarm(const std::vector<std::string>& args, std::string* error);
    bool record(const std::vector<std::string>& args, std::string* error);
};
