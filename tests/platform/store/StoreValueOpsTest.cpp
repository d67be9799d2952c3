#include <cmath>

#include <gtest/gtest.h>

#include "platform/store/StoreValueOps.h"

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(StoreValueOpsTest, TextsCompareByUTF16CodeUnits) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"abc", "abd", -1},
        {"abc", "abc", 0},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"Z", "a", -1},
        // U+FF5E (one unit, 0xFF5E) sorts after U+1F600 (0xD83D 0xDE00) in
        // UTF-16 though its UTF-8 bytes sort before.
        {"\xEF\xBD\x9E", "\xF0\x9F\x98\x80", 1},
        {"x\xF0\x9F\x98\x80", "x\xEE\x80\x80", -1},  // U+E000 as well
        {"\xED\x9F\xBF", "\xF0\x9F\x98\x80", -1},    // U+D7FF stays below
        {"\xC3\xA9", "e", 1},
        {"\xFF", "\xFF", 0},  // malformed bytes still order consistently
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(store_value::compareUTF16(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(store_value::compareUTF16(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(StoreValueOpsTest, ValuesOrderNoneThenNumbersThenTexts) {
    EXPECT_LT(store_value::compare(StoreValue(), StoreValue(-1e300)), 0);
    EXPECT_LT(store_value::compare(StoreValue(1e300), StoreValue(std::string())), 0);
    EXPECT_EQ(store_value::compare(StoreValue(int64_t{2}), StoreValue(2.0)), 0);
    EXPECT_EQ(store_value::compare(StoreValue(true), StoreValue(int64_t{1})), 0);
    EXPECT_GT(
        store_value::compare(StoreValue(int64_t{9007199254740993}), StoreValue(int64_t{9007199254740992})),
        0);
}

TEST(StoreValueOpsTest, CoercesToTheAttributeKindOrRefuses) {
    using T = NSAttributeType;
    EXPECT_EQ(store_value::coerce(int64_t{1}, T::Boolean), StoreValue(true));
    EXPECT_EQ(store_value::coerce(int64_t{3}, T::Double), StoreValue(3.0));
    EXPECT_EQ(store_value::coerce(2.9, T::Integer64), StoreValue(int64_t{2}));
    EXPECT_EQ(store_value::coerce(int64_t{12}, T::String), StoreValue(std::string("12")));
    EXPECT_EQ(store_value::coerce(std::nan(""), T::Date), StoreValue());
    EXPECT_EQ(store_value::coerce(StoreValue(), T::String), StoreValue());
    EXPECT_FALSE(store_value::coerce(std::string("12"), T::Double));
    EXPECT_FALSE(store_value::coerce(1.5, T::String));
    EXPECT_FALSE(store_value::coerce(1e300, T::Integer64));
}

}  // namespace
