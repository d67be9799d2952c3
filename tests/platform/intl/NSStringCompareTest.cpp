/*
 * Checks caseInsensitiveCompare as a three-way comparison returning -1, 0 or 1 after full case
 * folding. "ß" matches "SS", an invalid byte compares like U+FFFD, and an accented letter stays
 * distinct from and sorts after its plain form.
 */
#include <gtest/gtest.h>

#include "platform/intl/NSStringCompare.h"

TEST(NSStringCompareTest, OrdersIgnoringCaseWithFullFolding) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"Alpha", "beta", -1}, {"beta", "Alpha", 1},  {"home", "HOME", 0},   {"Straße", "STRASSE", 0},
        {"", "a", -1},         {"abc", "ab", 1},      {"Ängel", "ängel", 0}, {"\xff", "\xef\xbf\xbd", 0},
        {"zebra", "Zoo", -1},  {"Émile", "emile", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caseInsensitiveCompare(c.a, c.b), c.order) << c.a << " / " << c.b;
    }
}
