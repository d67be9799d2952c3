#include <string>

#include <gtest/gtest.h>

#include "core/ui/NSString_LX_URLEncoding.h"

namespace {

TEST(URLEncodingTest, EscapesReservedAndNonASCIIButKeepsUnreserved) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Ben & Jerry's Café+Bar", "Ben%20%26%20Jerry%27s%20Caf%C3%A9%2BBar"},
        {"a=b/c%d", "a%3Db%2Fc%25d"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"!*'\"();:@&=+$,/?%#[]", "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        // Characters a URL never allows must not slip through either.
        {"<>{}|\\^`", "%3C%3E%7B%7D%7C%5C%5E%60"},
        {"\n\t", "%0A%09"},
        {"", ""},
        // Already escaped text is escaped again: callers pass raw values.
        {"%20", "%2520"},
        // A stray byte that is not UTF-8 is kept, escaped, rather than dropped.
        {std::string("x\xff", 2), "x%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlEncodeUsingEncoding(c.text), c.expected) << c.text;
    }
}

}  // namespace
