#pragma once
// The host plays the watch: the device's support for watch sessions, the
// watch's state (paired, app installed, within reach), messages the watch
// app sends to the phone, and what it receives back; plus the "watch" dump.
//
//   watch supported|paired|installed|reachable on|off
//   watch send JSON     a request dictionary; prints "watch reply: JSON" (or
//                       "watch error: CODE TEXT") when the phone answers
//   watch fetch [UID]   asks for a kept directions answer (the last
//                       identifier the phone replied with when none is given)
//
// Every piece of message data the watch receives prints "watch data: JSON"
// (its identifier, part number, total, length in UTF-16 units and the start
// of its content). Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class WatchDriver {
public:
    explicit WatchDriver(std::ostream& out);
    ~WatchDriver();
    WatchDriver(const WatchDriver&) = delete;
    WatchDriver& operator=(const WatchDriver&) = delete;

    static bool handles(const std::string& command) { return command == "watch"; }
    // `args`: the subcommand and the rest of the line.
    bool execute(const std::vector<std::string>& args, std::string* error);
    // nullopt when `what` is not one of these dumps.
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool send(const nlohmann::json& message, std::string* error);

    std::ostream& m_out;
    std::optional<std::string> m_lastUID;
};
