#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/web/JSStringPtr.h"

namespace {

// Text reaches JavaScript and comes back the same, whether JavaScriptCore reads it itself
// (well-formed, no NUL) or it is decoded here (a NUL, malformed bytes become U+FFFD).
TEST(JSStringPtrTest, TextRoundTripsThroughJavaScriptStrings) {
    struct Case {
        std::string text;
        std::string back;
        size_t units;
    };
    const std::vector<Case> cases = {
        {"", "", 0},
        {"plain ascii", "plain ascii", 11},
        {"caf\xc3\xa9 \xe2\x80\x93 \xc2\xa9", "caf\xc3\xa9 \xe2\x80\x93 \xc2\xa9", 8},
        {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!", 3},  // a surrogate pair and one more
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10), 10},
        {"bad \xff byte", "bad \xef\xbf\xbd byte", 10},
        {"cut \xe2\x80", "cut \xef\xbf\xbd\xef\xbf\xbd", 6},
        {"\xed\xa0\x80 surrogate", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd surrogate", 13},
    };
    for (const Case& c : cases) {
        JSStringPtr string(c.text);
        ASSERT_NE(string.get(), nullptr);
        EXPECT_EQ(JSStringGetLength(string.get()), c.units) << c.text;
        EXPECT_EQ(string.utf8(), c.back) << c.text;
    }
}

}  // namespace
