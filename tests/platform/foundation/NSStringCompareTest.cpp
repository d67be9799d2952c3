#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSStringCompare.h"

namespace {

constexpr auto kAscending = NSComparisonResult::OrderedAscending;
constexpr auto kSame = NSComparisonResult::OrderedSame;
constexpr auto kDescending = NSComparisonResult::OrderedDescending;

NSComparisonResult reversed(NSComparisonResult r) {
    return static_cast<NSComparisonResult>(-static_cast<int>(r));
}

TEST(NSStringCompareTest, ComparesDigitRunsByValue) {
    const struct {
        std::string a, b;
        NSComparisonResult expected;
    } cases[] = {
        // System versions.
        {"8.0", "8.0", kSame},
        {"8.0.1", "8.0", kDescending},
        {"10.3", "8.0", kDescending},
        {"7.1.2", "8.0", kAscending},
        {"9.0", "8.4", kDescending},
        // Feature versions.
        {"2.10", "2.9", kDescending},
        {"4.1.0.1", "4.1", kDescending},
        {"10.0", "9.2", kDescending},
        // Leading zeros do not count.
        {"01", "1", kSame},
        {"2.09", "2.9", kSame},
        {"007", "8", kAscending},
        {"0", "000", kSame},
        // Runs longer than any integer type.
        {"99999999999999999999999999", "100000000000000000000000000", kAscending},
        {"1.184467440737095516161", "1.184467440737095516160", kDescending},
        // Text around the numbers.
        {"file9", "file10", kAscending},
        {"a10b", "a10c", kAscending},
        {"a", "b", kAscending},
        {"abc", "abcd", kAscending},
        {"", "", kSame},
        {"", "0", kAscending},
        {"A", "a", kAscending},
        {"9", "a", kAscending},
        {"é", "z", kDescending},  // by code point
        {"€", "😀", kAscending},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareNumeric(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compareNumeric(c.b, c.a), reversed(c.expected)) << c.b << " vs " << c.a;
    }
}

}  // namespace
