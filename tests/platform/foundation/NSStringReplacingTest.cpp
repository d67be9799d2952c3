#include <gtest/gtest.h>

#include "platform/foundation/NSStringReplacing.h"

TEST(NSStringReplacingTest, ReplacesEveryOccurrenceWithoutRescanningWhatWasPutIn) {
    const struct {
        const char* text;
        const char* target;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"12 Row, London, NW1", ", ", ",\n", "12 Row,\nLondon,\nNW1"},
        {"https://a/https", "https", "http", "http://a/http"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},
        {"abcabc", "abc", "", ""},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringByReplacingOccurrencesOfString(c.text, c.target, c.replacement), c.expected)
            << c.text;
    }
}
