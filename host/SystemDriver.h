#pragma once
// The host's commands for what happens beside the app's screens: bookmarks
// added and removed as the bookmark screens will (bookmark add|remove), the
// user's answer to the notification prompt (notifications grant), and a
// system library writing to standard error (stderr), which the app's
// start-up filter sees. Main thread only.

#include <optional>
#include <string>
#include <vector>

class SystemDriver {
public:
    static bool handles(const std::string& command);
    // Carries out `command`; `rest` is the line after the command word.
    // nullopt when the command is not one of these; false with a message for
    // bad arguments or when the app is not running.
    std::optional<bool> execute(const std::string& command, const std::string& rest, std::string* error);

private:
    static bool bookmark(const std::vector<std::string>& args, std::string* error);
    static bool notifications(const std::vector<std::string>& args, std::string* error);
    static bool standardError(const std::vector<std::string>& args, std::string* error);
};
