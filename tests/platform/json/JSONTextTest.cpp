/*
 * Checks jsonText, which dumps a value with invalid UTF-8 replaced by U+FFFD where plain dump()
 * throws, and repairedUTF8 on its own. It also checks jsonNumber, which narrows a JSON number to
 * the requested type only when the value fits, returning nullopt for strings, booleans, null,
 * fractions given to integer types and values out of range.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/json/JSONText.h"

namespace {

using json = nlohmann::json;

TEST(JSONTextTest, BytesThatAreNotUTF8BecomeReplacementCharacters) {
    json value = {{"X-Evil", "caf\xe9 \xff"}, {"bad \xff key", {"ok", "\xc3\x28"}}};
    EXPECT_THROW(value.dump(), json::type_error) << "what this helper is for";
    std::string text = jsonText(value);
    EXPECT_EQ(
        text,
        "{\"X-Evil\":\"caf\xEF\xBF\xBD \xEF\xBF\xBD\",\"bad \xEF\xBF\xBD key\":[\"ok\",\"\xEF\xBF\xBD(\"]}");
    // The repaired output must parse back, so replacing bytes keeps the text valid JSON.
    EXPECT_FALSE(json::parse(text, nullptr, false).is_discarded());
    EXPECT_EQ(jsonText(json{{"a", 1}}, 2), "{\n  \"a\": 1\n}");
    EXPECT_EQ(repairedUTF8("caf\xe9 \xff"), "caf\xEF\xBF\xBD \xEF\xBF\xBD");
    EXPECT_EQ(repairedUTF8("caf\u00e9 \"\n"), "caf\u00e9 \"\n");
}

TEST(JSONTextTest, NumbersNarrowOnlyWhenTheyFit) {
    struct Case {
        json value;
        std::optional<int> asInt;
        std::optional<uint16_t> asPort;
        std::optional<float> asFloat;
    };
    // A whole-valued double such as 443.0 still narrows to integers. 1e300 is beyond float range
    // and refused, while UINT64_MAX only loses precision as a float and is accepted.
    const Case cases[] = {
        {443, 443, 443, 443.0f},
        {443.0, 443, 443, 443.0f},
        {-1, -1, std::nullopt, -1.0f},
        {2.5, std::nullopt, std::nullopt, 2.5f},
        {1e20, std::nullopt, std::nullopt, 1e20f},
        {2147483647, 2147483647, std::nullopt, 2147483647.0f},
        {2147483648LL, std::nullopt, std::nullopt, 2147483648.0f},
        {-2147483648.0, INT32_MIN, std::nullopt, -2147483648.0f},
        {UINT64_MAX, std::nullopt, std::nullopt, static_cast<float>(UINT64_MAX)},
        {1e300, std::nullopt, std::nullopt, std::nullopt},
        {"443", std::nullopt, std::nullopt, std::nullopt},
        {true, std::nullopt, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(jsonNumber<int>(c.value), c.asInt);
        EXPECT_EQ(jsonNumber<uint16_t>(c.value), c.asPort);
        EXPECT_EQ(jsonNumber<float>(c.value), c.asFloat);
    }
    EXPECT_EQ(jsonNumber<double>(json(1e300)), 1e300);
    // 9223372036854775808.0 is 2^63, one past INT64_MAX, so it is refused, while its negative is
    // exactly INT64_MIN and fits.
    EXPECT_EQ(jsonNumber<int64_t>(json(9223372036854775808.0)), std::nullopt);
    EXPECT_EQ(jsonNumber<int64_t>(json(-9223372036854775808.0)), INT64_MIN);
    // The optional bounds narrow further than the type does: 65536 fits an int but not the range 0
    // to 65535.
    EXPECT_EQ(jsonNumber<int>(json(65535), 0, 65535), 65535);
    EXPECT_EQ(jsonNumber<int>(json(65536), 0, 65535), std::nullopt);
}

}  // namespace
