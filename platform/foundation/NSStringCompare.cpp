#include "platform/foundation/NSStringCompare.h"

#include <cstddef>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

NSComparisonResult order(int difference) {
    if (difference < 0) {
        return NSComparisonResult::OrderedAscending;
    }
    return difference > 0 ? NSComparisonResult::OrderedDescending : NSComparisonResult::OrderedSame;
}

// The digit run starting at `i`, without its leading zeros; `i` moves past the run.
std::string_view digitRun(std::string_view s, size_t& i) {
    while (i < s.size() && s[i] == '0') {
        ++i;
    }
    const size_t start = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    return s.substr(start, i - start);
}

}  // namespace

NSComparisonResult compareNumeric(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compared as text, never converted, so runs longer than any
            // integer type still order correctly.
            const std::string_view x = digitRun(a, i);
            const std::string_view y = digitRun(b, j);
            if (x.size() != y.size()) {
                return order(x.size() < y.size() ? -1 : 1);
            }
            if (const int c = x.compare(y); c != 0) {
                return order(c);
            }
            continue;
        }
        // UTF-8 byte order is code point order.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) {
            return order(ca < cb ? -1 : 1);
        }
        ++i;
        ++j;
    }
    const bool aDone = i >= a.size(), bDone = j >= b.size();
    return order(aDone == bDone ? 0 : (aDone ? -1 : 1));
}
