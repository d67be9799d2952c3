#pragma once
// Reading the log back in tests: a line says where it comes from once, in
// front of the message ("<function> [Line <n>] <message>").

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/log/Log.h"

// How many captured lines are `function`'s, its line number and then a
// message that starts with `message`.
inline size_t linesLoggedFrom(std::string_view function, std::string_view message) {
    const std::string head = std::string(function) + " [Line ";
    size_t count = 0;
    for (const std::string& line : Log::lines()) {
        if (line.rfind(head, 0) != 0) {
            continue;
        }
        size_t at = head.size();
        const size_t digits = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        if (at > digits && line.compare(at, 2, "] ") == 0 &&
            line.compare(at + 2, message.size(), message) == 0) {
            ++count;
        }
    }
    return count;
}

// Whether some captured line is `function`'s with a message that starts with `message`.
inline bool loggedFrom(std::string_view function, std::string_view message) {
    return linesLoggedFrom(function, message) > 0;
}
