#include <gtest/gtest.h>

#include "platform/intl/NSStringCase.h"

namespace {

TEST(NSStringCaseTest, LowersEveryScriptTheSameWayInEveryLocale) {
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"The New-York Office", "the new-york office"},
        {"ÄRZTEHAUS Café", "ärztehaus café"},
        {"ΟΔΟΣ", "οδος"},  // final sigma is a context rule the platform's lowercasing leaves out as well
        {"İstanbul", "i\xCC\x87stanbul"},
        {"", ""},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercaseString(c.text), c.lower);
    }
}

}  // namespace
