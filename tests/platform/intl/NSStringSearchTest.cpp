#include <gtest/gtest.h>

#include "platform/intl/NSStringSearch.h"

namespace {

constexpr uint32_t kLoose = NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch | NSWidthInsensitiveSearch;

// Hits as the text they cover, so a wrong mapping back shows as wrong text.
std::vector<std::string> hitTexts(const std::string& text, const std::string& pattern, uint32_t options) {
    std::vector<std::string> out;
    for (const NSTextRange& hit : rangesOfString(text, pattern, options)) {
        out.push_back(text.substr(hit.location, hit.length));
    }
    return out;
}

TEST(NSStringSearchTest, FoldedHitsAreMappedBackToTheOriginalCharacters) {
    const struct {
        const char* text;
        const char* pattern;
        uint32_t options;
        std::vector<std::string> hits;
    } cases[] = {
        {"10 Downing St, London", "lond", kLoose, {"Lond"}},
        {"10 Downing St, London", "lond", 0, {}},
        {"Café Müller", "cafe muller", kLoose, {"Café Müller"}},
        {"Café", "cafe", NSCaseInsensitiveSearch, {}},           // marks count without the diacritic option
        {"Cafe\xCC\x81 Bar", "CAFÉ", kLoose, {"Cafe\xCC\x81"}},  // a decomposed mark stays with its letter
        {"ＡＢＣ Ｓｔｒｅｅｔ", "abc street", kLoose, {"ＡＢＣ Ｓｔｒｅｅｔ"}},
        {"ＡＢＣ", "abc", NSCaseInsensitiveSearch, {}},  // full width counts without the width option
        {"Große Straße", "strasse", kLoose, {"Straße"}},
        {"Große Straße", "s", kLoose, {"S"}},  // never half of "ß"
        {"Große Straße", "ß", kLoose, {"ß", "ß"}},
        {"banana", "ana", kLoose, {"ana", "ana"}},  // overlapping hits
        {"İstanbul", "istanbul", kLoose, {"İstanbul"}},
        {"abc", "", kLoose, {}},
        {"abc", "\xCC\x81", kLoose, {}},  // a lone mark folds to nothing
        {"ab\xFF"
         "cd",
         "cd",
         kLoose,
         {"cd"}},  // a stray byte is one character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        EXPECT_EQ(hitTexts(c.text, c.pattern, c.options), c.hits);
    }
}

TEST(NSStringSearchTest, PositionsAreByteOffsetsOfTheSearchedText) {
    // "Straße" starts at byte 7: "Große " is G r o ß(2 bytes) e space.
    std::optional<NSTextRange> hit = rangeOfString("Große Straße", "STRASSE", kLoose);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (NSTextRange{7, 7}));
    EXPECT_FALSE(rangeOfString("Große Straße", "Strassen", kLoose));
}

}  // namespace
