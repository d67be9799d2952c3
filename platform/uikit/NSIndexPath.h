#pragma once
// A row's address in a table: section, then row. Ordered section first, as
// tables walk their rows. Value type, any thread.

#include <compare>
#include <string>

struct NSIndexPath {
    long section = 0;
    long row = 0;

    static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }

    // "{section, row}" for log lines and test messages.
    std::string description() const {
        return "{" + std::to_string(section) + ", " + std::to_string(row) + "}";
    }

    auto operator<=>(const NSIndexPath&) const = default;
};
