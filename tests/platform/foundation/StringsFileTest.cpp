/*
 * Tests how StringsFile::parse turns the text of a key-value strings file into a Table, and how
 * StringsFile::load reads such a file from disk. Lists of cases go through parse one at a time.
 * Each case checks either the resulting table or the exact error text, which names the line where
 * the fault lies. A helper builds UTF-16 bytes with a byte order mark, so the tests can check that
 * such input is converted before parsing. Other tests check that very long inputs still finish,
 * and that load reports missing files, directories and syntax errors in test data files.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/StringsFile.h"
#include "tests/support/WayfelTest.h"

namespace {

using Table = StringsFile::Table;

// One parse case: a label printed on failure, the input text, and the table it must produce.
struct ParseCase {
    const char* name;
    std::string text;
    Table expected;
};

TEST(StringsFileTest, ParsesEntries) {
    // Every text here must parse. Cases pin down rules such as these: a key with no value maps to
    // itself, a repeated key keeps its last value, and \U reads at most four hex digits, so
    // "\U00411" gives "A" followed by "1". The octal case builds its expected string with an
    // explicit length of 5 so that the NUL byte from \0 stays inside the value.
    const ParseCase cases[] = {
        {"empty", "", {}},
        {"only comments and space", " /* a */ // b\n\t\r\n/**/", {}},
        {"one entry", R"("GENERIC_OK" = "OK";)", {{"GENERIC_OK", "OK"}}},
        {"space anywhere", "  \"a\"\n=\t\"b\"\n ;\n\"c\"=\"d\";", {{"a", "b"}, {"c", "d"}}},
        {"comments between tokens",
         R"("a" /* x */ = // y
                                          "b" /* z */ ;)",
         {{"a", "b"}}},
        {"comment marks inside a string are text",
         R"("a" = "/* not // a comment */";)",
         {{"a", "/* not // a comment */"}}},
        {"a key alone is its own value", R"("Remind me later";)", {{"Remind me later", "Remind me later"}}},
        {"bare words", "key_1 = some.value/$:-x;", {{"key_1", "some.value/$:-x"}}},
        {"bare key, quoted value", "GENERIC_OK = \"OK\";", {{"GENERIC_OK", "OK"}}},
        {"single quotes", "'a' = 'it\\'s';", {{"a", "it's"}}},
        {"last of a repeated key wins", R"("a" = "1"; "a" = "2";)", {{"a", "2"}}},
        {"empty key and value", R"("" = "";)", {{"", ""}}},
        {"UTF-8 text as it stands", R"("Ort" = "Straße → 東京 🚗";)", {{"Ort", "Straße → 東京 🚗"}}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF\"a\" = \"b\";", {{"a", "b"}}},
        {"raw newline inside a string", "\"a\" = \"x\ny\";", {{"a", "x\ny"}}},
        {"simple escapes", R"("a" = "q\"b\\n\nt\tr\r";)", {{"a", "q\"b\\n\nt\tr\r"}}},
        {"octal escapes", R"("a" = "\101\0B\351";)", {{"a", std::string("A\0B\xC3\xA9", 5)}}},
        {"unknown escape is the character", R"("a" = "\q\/";)", {{"a", "q/"}}},
        {"\\U escapes", R"("a" = "\U00e9\u20AC\U41";)", {{"a", "é€A"}}},
        {"surrogate pair", R"("a" = "\UD83D\UDE97";)", {{"a", "🚗"}}},
        {"unpaired surrogates", R"("a" = "\UD83Dx\UDE97\UD83D\U0041";)", {{"a", "\uFFFDx\uFFFD\uFFFDA"}}},
        {"more than four hex digits", R"("a" = "\U00411";)", {{"a", "A1"}}},
    };
    // The error text is collected only so that it can be printed if a case fails to parse.
    for (const ParseCase& c : cases) {
        std::string error;
        const auto table = StringsFile::parse(c.text, &error);
        // ASSERT ends the whole test at the first case that fails, so *table is never read from an
        // empty result.
        ASSERT_TRUE(table) << c.name << ": " << error;
        EXPECT_EQ(*table, c.expected) << c.name;
    }
}

TEST(StringsFileTest, ReportsSyntaxErrorsWithTheLine) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"\"a\" = \"b\"", "line 1: expected ';' after the value"},
        {"\"a\" = \"b\";\n\"c\" \"d\";", "line 2: expected '=' or ';' after the key"},
        {"\"a\" = ;", "line 1: expected a value after '='"},
        {"\"a\" =", "line 1: expected a value after '=', found the end of the text"},
        {"\n\n\"a\" = \"b\n\nc;", "line 3: unterminated string"},
        {"\"a\" = \"b\";\n/* open\n\n", "line 2: unterminated comment"},
        {"{ \"a\" = \"b\"; }", "line 1: expected a key"},
        {"\"a\" = \"\\Uzz\";", "line 1: expected hex digits after \\U"},
        {"\"a\" = \"b\";\n\"c\" = \"\xC3\x28\";", "line 2: not valid UTF-8"},
        {"\"a\" = \"\xED\xA0\x80\";", "line 1: not valid UTF-8"},  // an encoded surrogate
        {"\"a\" = \"\xC0\xAF\";", "line 1: not valid UTF-8"},      // overlong "/"
        {"\xFF\xFE\x22\x00\x61", "UTF-16 text with an odd number of bytes"},
    };
    for (const auto& c : cases) {
        std::string error;
        // parse gives a result that tests false on failure and writes its message through the
        // error pointer.
        EXPECT_FALSE(StringsFile::parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Encodes text as UTF-16 bytes, starting with the byte order mark FF FE for little-endian or FE FF
// for big-endian. For example, u'a' (0x0061) becomes 61 00 in little-endian order and 00 61 in
// big-endian order.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // Each 16-bit unit is split into its high and low byte, and the byte order decides which
        // comes first.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(StringsFileTest, ReadsUTF16WithAByteOrderMark) {
    const std::u16string text =
        u"/* Deutsch */\n\"GENERIC_CANCEL\" = \"Abbrechen\";\n\"Straße\" = \"🚗 \\U00e9\";";
    const Table expected = {{"GENERIC_CANCEL", "Abbrechen"}, {"Straße", "🚗 é"}};
    // Both byte orders must give the same table. The \\U00e9 in the u-string reaches the parser as
    // a backslash escape and is decoded as in UTF-8 input.
    for (bool bigEndian : {false, true}) {
        std::string error;
        const auto table = StringsFile::parse(utf16(text, bigEndian), &error);
        ASSERT_TRUE(table) << error;
        EXPECT_EQ(*table, expected) << (bigEndian ? "BE" : "LE");
    }

    // A lone surrogate in the file itself is replaced, not passed on as broken UTF-8.
    const auto lone = StringsFile::parse(utf16(u"\"a\" = \"x\xD800y\";", false), nullptr);
    // A null error pointer is accepted when the message is not wanted.
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->at("a"), "x\uFFFDy");

    // Line numbers count in the converted text.
    std::string error;
    EXPECT_FALSE(StringsFile::parse(utf16(u"\"a\" = \"b\";\n\"c\" = \"d\"", true), &error));
    EXPECT_EQ(error, "line 2: expected ';' after the value");
}

TEST(StringsFileTest, StaysLinearOnPathologicalInput) {
    // Quadratic rescans of these would run for hours.
    const size_t n = 4 * 1024 * 1024;
    EXPECT_FALSE(StringsFile::parse(std::string("/*") + std::string(n, '*'), nullptr));
    EXPECT_FALSE(StringsFile::parse("\"a\" = \"" + std::string(n, '\\'), nullptr));

    // Builds 100000 entries with distinct keys "k0" to "k99999", so that every one of them must be
    // kept.
    std::string many;
    for (int i = 0; i < 100000; ++i) {
        many += "\"k" + std::to_string(i) + "\" = \"v\";\n";
    }
    const auto table = StringsFile::parse(many, nullptr);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 100000u);
}

// The fixture provides testData(), the directory holding the sample files.
class StringsFileLoadTest : public WayfelTest {};

TEST_F(StringsFileLoadTest, LoadsFiles) {
    std::string error;
    // The file in en.lproj must contain the key ONLY_IN_ENGLISH.
    const auto table = StringsFile::load(testData() / "bundle" / "en.lproj" / "Localizable.strings", &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->at("ONLY_IN_ENGLISH"), "English only");

    // The same error string is reused, and each failed load overwrites it.
    EXPECT_FALSE(StringsFile::load(testData() / "no-such.strings", &error));
    EXPECT_EQ(error, "missing");

    // Syntax errors in a loaded file keep the line number of the fault.
    EXPECT_FALSE(StringsFile::load(testData() / "bundle" / "en.lproj" / "Corrupt.strings", &error));
    EXPECT_EQ(error, "line 4: expected ';' after the value");

    // A directory is refused before any parsing takes place.
    EXPECT_FALSE(StringsFile::load(testData() / "bundle", &error));
    EXPECT_EQ(error, "not a regular file");
}

}  // namespace
