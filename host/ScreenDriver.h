#pragma once
// The host's generic hands on any screen's tables and controls: rows tapped
// and swiped away, switches, sliders and scroll views, and "dump table" for
// the front table. VIEW is a view query as "tap" takes it (ClassName, #tag,
// "text"); when the view it finds is not of the kind a command needs, the
// nearest one around it is used (so "switch "Home" on" reaches the switch in
// the row titled Home). A control is worked where a finger would touch it:
// one that another view covers is refused with a message naming that view.
// Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class ScreenDriver {
public:
    static bool handles(const std::string& command);
    // Carries out `command` with the rest of its line; nullopt when the
    // command is not one of these. false with a message for bad arguments,
    // a view that isn't there, or an app that isn't running.
    std::optional<bool> execute(const std::string& command, const std::string& rest, std::string* error);
    // nullopt when `what` is not one of these dumps ("table").
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool row(const std::string& command, const std::string& rest, std::string* error);
    bool toggle(const std::string& rest, std::string* error);
    bool slide(const std::string& rest, std::string* error);
    bool scroll(const std::string& rest, std::string* error);
};
