#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <plist/plist.h>
#include <signal.h>
#include <sys/resource.h>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListShape.h"
#include "platform/json/JSONNesting.h"
#include "tests/support/BinaryPlistBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

using json = nlohmann::json;
using namespace std::string_literals;

class PropertyListTest : public WayfelTest {
protected:
    std::filesystem::path file(const std::string& name) { return dataDir() / name; }

    static size_t entriesIn(const std::filesystem::path& folder) {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }
};

struct RoundTrip {
    const char* name;
    json value;
    const char* xmlFragment;  // how the value must appear in the XML ("" when not checked)
};

TEST_F(PropertyListTest, ValuesRoundTripThroughXML) {
    const std::vector<RoundTrip> cases = {
        {"negative integer", -5, "<integer>-5</integer>"},
        {"int64 max", std::numeric_limits<int64_t>::max(), "<integer>9223372036854775807</integer>"},
        {"int64 min", std::numeric_limits<int64_t>::min(), "<integer>-9223372036854775808</integer>"},
        {"uint64 max", std::numeric_limits<uint64_t>::max(), "<integer>18446744073709551615</integer>"},
        {"zero", 0, "<integer>0</integer>"},
        {"0.1", 0.1, "<real>0.1</real>"},
        {"tiny", 1e-300, "<real>1e-300</real>"},
        {"denormal", 5e-324, ""},
        {"largest double", std::numeric_limits<double>::max(), ""},
        {"negative real", -2.5, "<real>-2.5</real>"},
        {"integral real stays real", 3.0, "<real>3</real>"},
        {"true", true, "<true/>"},
        {"false", false, "<false/>"},
        {"empty text", "", "<string></string>"},
        {"unicode", "Caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x97\xBA", "Caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x97\xBA"},
        {"xml specials", "a<&>b \"q\" 'a' ]]>", "<string>a&lt;&amp;&gt;b \"q\" 'a' ]]&gt;</string>"},
        {"line ends", "one\r\ntwo\tthree\n", ""},
        {"special key", json{{"<&> key", 1}}, "<key>&lt;&amp;&gt; key</key>"},
        {"nested",
         json{{"list", {1, "two", json{{"three", json::array()}}, json::object()}}, {"d", {{"e", 2.5}}}}, ""},
        {"data", json::binary({0x00, 0x01, 0xFE, 0xFF}), "<data>AAH+/w==</data>"},
        {"data, one byte", json::binary({0x41}), "<data>QQ==</data>"},
        {"data, two bytes", json::binary({0x41, 0x42}), "<data>QUI=</data>"},
        {"data, empty", json::binary({}), "<data></data>"},
        {"date", PropertyList::date(457401600), "<date>2015-07-01T00:00:00Z</date>"},
        {"date before 2001", PropertyList::date(-31622400), "<date>2000-01-01T00:00:00Z</date>"},
        {"date before 1933", PropertyList::date(-3187296000), "<date>1900-01-01T00:00:00Z</date>"},
        {"date after 2068", PropertyList::date(31525372800), "<date>3000-01-01T00:00:00Z</date>"},
        {"first date", PropertyList::date(-63113904000), "<date>0001-01-01T00:00:00Z</date>"},
        {"last date", PropertyList::date(252423993599), "<date>9999-12-31T23:59:59Z</date>"},
        {"a dict that only looks like a date", json{{"$date", "text"}}, "<key>$date</key>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json root = {{"value", c.value}};
        std::string xml = PropertyList::toXML(root);
        EXPECT_NE(xml.find(c.xmlFragment), std::string::npos) << xml;
        std::string error;
        std::optional<json> back = PropertyList::parse(xml, &error);
        ASSERT_TRUE(back) << error << "\n" << xml;
        EXPECT_EQ((*back)["value"], c.value) << xml;
        EXPECT_EQ((*back)["value"].type(), c.value.type()) << xml;
    }
}

TEST_F(PropertyListTest, NullsAreLeftOutAndInvalidTextIsRepaired) {
    json value = {{"keep", 1},
                  {"drop", nullptr},
                  {"list", {1, nullptr, 2}},
                  {"bad", std::string("a\xFF"
                                      "b\0c",
                                      5)}};
    std::optional<json> back = PropertyList::parse(PropertyList::toXML(value), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (json{{"keep", 1},
                           {"list", {1, 2}},
                           {"bad",
                            "a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD"
                            "c"}}));
    // A null root still gives a readable (empty) dictionary.
    EXPECT_EQ(PropertyList::parse(PropertyList::toXML(nullptr), nullptr), json::object());
}

// XML 1.0 carries no control character but tab, line feed and carriage
// return, nor U+FFFE or U+FFFF: each is written as U+FFFD, so what is written
// is always read back. A list another writer made with one reads as it
// stands, and says that writing it back would change it.
TEST_F(PropertyListTest, CharactersXMLCannotCarryAreWrittenAsReplacements) {
    const std::string forbidden[] = {"\x01", "\x08", "\x0B",         "\x0C",
                                     "\x0E", "\x1F", "\xEF\xBF\xBE", "\xEF\xBF\xBF"};
    std::string text = "a";
    std::string expected = "a";
    for (const std::string& c : forbidden) {
        text += c;
        expected += "\xEF\xBF\xBD";
    }
    // Kept as they are: characters XML carries, if only by reference.
    text += "b\t\n\r\x7F\xC2\x80\xEF\xBF\xBD";
    expected += "b\t\n\r\x7F\xC2\x80\xEF\xBF\xBD";
    const json value = {{"Title \x01", text}};
    const std::string xml = PropertyList::toXML(value);
    for (const std::string& c : forbidden) {
        EXPECT_EQ(xml.find(c), std::string::npos) << "written raw: " << testing::PrintToString(c);
    }
    std::string error;
    bool altered = true;
    std::optional<json> back = PropertyList::parse(xml, &error, &altered);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, (json{{"Title \xEF\xBF\xBD", expected}}));
    EXPECT_FALSE(altered);

    // As another writer may store them: raw, or in a binary list.
    const std::string raw =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>k</key>"
        "<string>a\x01"
        "b</string></dict></plist>\n";
    for (const std::string& bytes : {raw, binaryPlistWithOneEntry(asciiObject("k"), asciiObject("a\x01"
                                                                                                "b"))}) {
        altered = false;
        back = PropertyList::parse(bytes, &error, &altered);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, (json{{"k",
                                "a\x01"
                                "b"}}));
        EXPECT_TRUE(altered);
    }
}

// Bytes that read as `value`, saying whether it differs from what they hold.
struct ReadCase {
    const char* name;
    std::string bytes;
    json value;
    bool altered;
};

void expectRead(const ReadCase& c) {
    SCOPED_TRACE(c.name);
    std::string error;
    bool altered = !c.altered;
    std::optional<json> value = PropertyList::parse(c.bytes, &error, &altered);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(altered, c.altered);
}

// A read that would not write back as the bytes stand says so; no entry is
// lost on the way: keys that come out the same are kept apart.
TEST_F(PropertyListTest, AReadThatChangesWhatTheBytesHoldSaysSo) {
    const auto xml = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
    };
    const ReadCase cases[] = {
        {"as it stands",
         xml("<dict><key>Caf\xC3\xA9</key><string>x</string><key>$date</key><string>y</string>"
             "<key>when</key><date>2015-06-01T12:00:00Z</date></dict>"),
         json{{"Caf\xC3\xA9", "x"}, {"$date", "y"}, {"when", PropertyList::date(454852800)}}, false},
        {"keys that are not UTF-8",
         xml("<dict><key>Caf\xE9</key><string>1</string><key>Caf\xE8</key><string>2</string>"
             "<key>Caf\xEF\xBF\xBD</key><string>3</string></dict>"),
         json{{"Caf\xEF\xBF\xBD", "3"}, {"Caf\xEF\xBF\xBD 2", "1"}, {"Caf\xEF\xBF\xBD 3", "2"}}, true},
        {"a text that is not UTF-8", xml("<array><string>a\xFF</string></array>"),
         json::array({"a\xEF\xBF\xBD"}), true},
        {"a dictionary that reads as a date",
         xml("<array><dict><key>$date</key><real>5</real></dict></array>"),
         json::array({PropertyList::date(5)}), true},
    };
    for (const ReadCase& c : cases) {
        expectRead(c);
    }
}

// Reads `bytes`, an array of one value: altered when `value` is nullopt, else
// that value, which writes back as it was read.
void expectOneValueRead(const std::string& bytes, const std::optional<json>& value) {
    std::string error;
    bool altered = value.has_value();
    std::optional<json> read = PropertyList::parse(bytes, &error, &altered);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(altered, !value);
    if (value) {
        EXPECT_EQ(*read, json::array({*value}));
        std::optional<json> back = PropertyList::parse(PropertyList::toXML(*read), &error, &altered);
        EXPECT_EQ(back, read);
        EXPECT_FALSE(altered);
    }
}

// A number or a date that libplist reads as another value is read as
// libplist has it, and the read says it was altered, so that whoever saves
// keeps the file first. One it reads as the text spells it is not, and writes
// back as it was read: a date keeps its fraction of a second.
TEST_F(PropertyListTest, NumbersAndDatesReadAsAnotherValueMarkTheReadAltered) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* element;  // written as <element>text</element>, or <element/> without a text
        const char* text;
        std::optional<json> value;  // nullopt: an altered value, as libplist reads it
    } cases[] = {
        {"integer", "5", 5},
        {"integer", "\n\t 5 \n", 5},
        {"integer", "+5", 5},
        {"integer", "-0", 0},
        {"integer", "-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"integer", "18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"integer", "-9223372036854775809", std::nullopt},
        {"integer", "18446744073709551616", std::nullopt},
        {"integer", "-99999999999999999999", std::nullopt},
        {"integer", "99999999999999999999999", std::nullopt},
        {"integer", "12abc", std::nullopt},
        {"integer", "0x10", std::nullopt},
        {"integer", "010", std::nullopt},
        {"integer", "1.5", std::nullopt},
        {"integer", "", std::nullopt},
        {"integer", nullptr, std::nullopt},
        {"integer", "1<!-- -->2", std::nullopt},
        {"real", "2.5", 2.5},
        {"real", " +2.5E1 ", 25.0},
        {"real", "1e-310", 1e-310},
        {"real", "inf", inf},
        {"real", "-Infinity", -inf},
        {"real", "1e400", std::nullopt},
        {"real", "-1e400", std::nullopt},
        {"real", "1e-400", std::nullopt},
        {"real", "1.5abc", std::nullopt},
        {"real", "0x10", std::nullopt},
        {"real", "nan(1)", std::nullopt},
        {"real", "", std::nullopt},
        {"date", "2015-06-01T12:00:00Z", PropertyList::date(454852800)},
        {"date", "2015-06-01T12:00:00.75Z", PropertyList::date(454852800.75)},
        {"date", " 2015-06-01T12:00:00.500Z ", PropertyList::date(454852800.5)},
        {"date", "2000-12-31T23:59:58.75Z", PropertyList::date(-1.25)},
        {"date", "2001-01-01T00:00:00.1Z", PropertyList::date(0.1)},
        {"date", "2015-06-01T12:00:00.1234567891Z", PropertyList::date(454852800.1234567891)},
        {"date", "2015-06-01T12:00:00.12345678912Z", std::nullopt},  // libplist reads 31 characters at most
        {"date", "2015-02-30T12:00:00Z", std::nullopt},
        {"date", "2015-06-01T12:00:60Z", std::nullopt},
        {"date", "2015-06-01T12:00:00", std::nullopt},
        {"date", "2015-06-01T12:00:00+01:00", std::nullopt},
        {"date", "2015-6-1T12:00:00Z", std::nullopt},
        {"date", "garbage", std::nullopt},
        {"date", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string element =
            c.text ? fmt::format("<{0}>{1}</{0}>", c.element, c.text) : fmt::format("<{}/>", c.element);
        SCOPED_TRACE(element);
        expectOneValueRead("<plist><array>" + element + "</array></plist>", c.value);
    }

    // "nan" is a value of its own, written back as "nan".
    bool altered = true;
    std::optional<json> nan = PropertyList::parse("<plist><real>nan</real></plist>", nullptr, &altered);
    ASSERT_TRUE(nan && nan->is_number_float());
    EXPECT_TRUE(std::isnan(nan->get<double>()));
    EXPECT_FALSE(altered);

    // Each date's fraction is its own, whatever order the dictionary's keys are taken in.
    const std::string dates =
        "<plist><dict><key>k\x01</key><date>2015-06-01T12:00:00.5Z</date>"
        "<key>k</key><array><date>2015-06-01T12:00:00.25Z</date></array>"
        "<key>j</key><date>2015-06-01T12:00:00Z</date></dict></plist>";
    EXPECT_EQ(PropertyList::parse(dates, nullptr),
              (json{{"k\x01", PropertyList::date(454852800.5)},
                    {"k", json::array({PropertyList::date(454852800.25)})},
                    {"j", PropertyList::date(454852800)}}));
}

// libplist keeps the last value of a key a dictionary repeats (keys compare
// as their texts read, references and sections decoded), drops a key
// without a value and reads nothing after the root. The read is what
// libplist has, and says it was altered, so that the file is kept before a
// save writes it without them.
TEST_F(PropertyListTest, EntriesLibplistLeavesOutOfAnXMLListMarkTheReadAltered) {
    const auto xml = [](const std::string& body) { return "<plist version=\"1.0\">" + body + "</plist>"; };
    const ReadCase cases[] = {
        {"a key repeated",
         xml("<dict><key>a</key><string>1</string><key>b</key><string>2</string>"
             "<key>a</key><string>3</string></dict>"),
         json{{"a", "3"}, {"b", "2"}}, true},
        {"a key spelt with other references",
         xml("<dict><key>a&amp;b</key><integer>1</integer><key>a&#38;b</key><integer>2</integer></dict>"),
         json{{"a&b", 2}}, true},
        {"a key spelt with a section",
         xml("<dict><key>a<![CDATA[&]]>b</key><integer>1</integer><key>a&amp;b</key><integer>2</integer></"
             "dict>"),
         json{{"a&b", 2}}, true},
        {"a key repeated in a dictionary in an array",
         xml("<array><dict><key>k</key><true/><key>k</key><dict><key>j</key><false/></dict></dict></array>"),
         json::array({json{{"k", json{{"j", false}}}}}), true},
        {"a key without a value", xml("<dict><key>a</key><string>1</string><key>b</key></dict>"),
         json{{"a", "1"}}, true},
        {"a value after the root", xml("<array><string>a</string></array><string>b</string>"),
         json::array({"a"}), true},
        {"a second root", xml("<string>a</string><dict/>"), "a", true},
        {"keys alike but not the same",
         xml("<dict><key>a&amp;b</key><integer>1</integer><key>a&amp;amp;b</key><integer>2</integer>"
             "<key>A&amp;B</key><integer>3</integer><key>a&amp;b </key><integer>4</integer></dict>"),
         json{{"a&b", 1}, {"a&amp;b", 2}, {"A&B", 3}, {"a&b ", 4}}, false},
        {"one key in dictionaries of their own",
         xml("<array><dict><key>k</key><true/></dict><dict/>"
             "<dict><key>k</key><dict><key>k</key><false/></dict></dict></array>"),
         json::array({json{{"k", true}}, json::object(), json{{"k", json{{"k", false}}}}}), false},
    };
    for (const ReadCase& c : cases) {
        expectRead(c);
    }
}

// libplist decodes <data> leniently: it skips what is not base64 and drops
// an unfinished group of four, so "@@@@" reads as no bytes. A text that is
// not base64 (white space anywhere aside) marks the read altered.
TEST_F(PropertyListTest, DataThatIsNotBase64MarksTheReadAltered) {
    const struct {
        const char* text;           // written as <data>text</data>, or <data/> without a text
        std::optional<json> value;  // nullopt: altered
    } cases[] = {
        {"QUJD", json::binary({'A', 'B', 'C'})},
        {"QUI=", json::binary({'A', 'B'})},
        {"QQ==", json::binary({'A'})},
        {"\n\tQUJD\n\tQQ==\n\t", json::binary({'A', 'B', 'C', 'A'})},
        {"Q Q = =", json::binary({'A'})},
        {"QR==", json::binary({'A'})},  // the unused bits are not looked at
        {"", json::binary({})},
        {nullptr, json::binary({})},
        {"@@@@", std::nullopt},
        {"QQ", std::nullopt},
        {"QUI", std::nullopt},
        {"QUJDQ", std::nullopt},
        {"QQ==QUJD", std::nullopt},
        {"Q===", std::nullopt},
        {"QQ=B", std::nullopt},
        {"QU@JD", std::nullopt},
        {"-_-_", std::nullopt},
        {"QUJ&#68;", std::nullopt},
        {"QUJD<!-- -->QUJD", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string element = c.text ? fmt::format("<data>{}</data>", c.text) : "<data/>";
        SCOPED_TRACE(element);
        expectOneValueRead("<plist><array>" + element + "</array></plist>", c.value);
    }
}

// libplist builds a binary set as an array, and leaves out a UTF-16 text's
// unpaired surrogates: the read says it was altered. Only what the root
// reaches counts.
TEST_F(PropertyListTest, BinarySetsAndUnpairedSurrogatesMarkTheReadAltered) {
    const std::string yes = "\x09";
    const std::string no = "\x08";
    const ReadCase cases[] = {
        {"a set in an array", binaryPlistOf({arrayObject({1}), setObject({2, 3}), yes, no}),
         json::array({json::array({true, false})}), true},
        {"a set at the root", binaryPlistOf({setObject({1}), yes}), json::array({true}), true},
        {"a set the root doesn't reach", binaryPlistOf({arrayObject({1}), yes, setObject({1})}),
         json::array({true}), false},
        {"a high surrogate alone", binaryPlistOf({arrayObject({1}), utf16Object(u"a\xD800z")}),
         json::array({"az"}), true},
        {"a low surrogate alone", binaryPlistOf({arrayObject({1}), utf16Object(u"a\xDC00z")}),
         json::array({"az"}), true},
        {"a high surrogate last", binaryPlistOf({arrayObject({1}), utf16Object(u"a\xD800")}),
         json::array({"a"}), true},
        {"a surrogate key", binaryPlistOf({dictionaryObject({1}, {2}), utf16Object(u"k\xDBFF"), yes}),
         json{{"k", true}}, true},
        {"a pair", binaryPlistOf({arrayObject({1}), utf16Object(u"a\xD83D\xDE00")}),
         json::array({"a\xF0\x9F\x98\x80"}), false},
    };
    for (const ReadCase& c : cases) {
        expectRead(c);
    }
}

// A binary list's integers of 16 bytes are read to 64 bits: one wider than
// that is altered. Its dates' fractions are kept and written exactly, to the
// ten digits a date's text holds.
TEST_F(PropertyListTest, BinaryValuesPast64BitsMarkTheReadAlteredAndDatesKeepTheirFraction) {
    const auto integer16 = [](const std::string& high, const std::string& low) {
        return "\x14"s + high + low;
    };
    const std::string zeros(8, '\0');
    const struct {
        const char* name;
        std::string object;
        std::optional<json> value;  // nullopt: altered
    } cases[] = {
        {"16 bytes holding 5", integer16(zeros, zeros.substr(1) + "\x05"), 5},
        {"16 bytes holding 2^64 - 1", integer16(zeros, std::string(8, '\xFF')),
         std::numeric_limits<uint64_t>::max()},
        {"2^64 + 5", integer16(zeros.substr(1) + "\x01", zeros.substr(1) + "\x05"), std::nullopt},
        {"-1 in 16 bytes", integer16(std::string(8, '\xFF'), std::string(8, '\xFF')), std::nullopt},
        {"8 bytes holding -1", "\x13"s + std::string(8, '\xFF'), -1},
        {"a date with a fraction", dateObject(454852800.75), PropertyList::date(454852800.75)},
        {"a date before 2001 with a fraction", dateObject(-0.1), PropertyList::date(-0.1)},
        {"a date a millionth of a second in", dateObject(1e-6), PropertyList::date(1e-6)},
        {"a fraction finer than ten digits", dateObject(1.0000000000000002), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOneValueRead(binaryPlistOf({arrayObject({1}), c.object}), c.value);
    }
    EXPECT_NE(
        PropertyList::toXML(PropertyList::date(454852800.75)).find("<date>2015-06-01T12:00:00.75Z</date>"),
        std::string::npos);
    EXPECT_NE(PropertyList::toXML(PropertyList::date(-0.1)).find("<date>2000-12-31T23:59:59.9Z</date>"),
              std::string::npos);
}

// One key 16,000 times (a binary dictionary whose references all name the
// same key): every entry is kept, each under the next free number, and
// numbering them costs no more than reading them.
TEST_F(PropertyListTest, ManyEntriesUnderOneKeyAreNumberedInTurn) {
    constexpr uint32_t kCount = 16000;
    const std::vector<uint32_t> keys(kCount, 1);
    std::vector<uint32_t> values;
    std::vector<std::string> objects = {"", asciiObject("k")};
    for (uint32_t i = 0; i < kCount; ++i) {
        values.push_back(static_cast<uint32_t>(objects.size()));
        objects.push_back("\x11"s + static_cast<char>(i >> 8) + static_cast<char>(i & 0xFF));
    }
    objects[0] = dictionaryObject(keys, values);
    std::string error;
    bool altered = false;
    std::optional<json> read = PropertyList::parse(binaryPlistOf(objects), &error, &altered);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(altered);
    ASSERT_EQ(read->size(), kCount);
    EXPECT_EQ((*read)["k"], 0);
    for (uint32_t n = 2; n <= kCount; ++n) {
        ASSERT_EQ(read->value(fmt::format("k {}", n), json()), n - 1) << n;
    }
}

TEST_F(PropertyListTest, ReadsFilesOtherWritersProduce) {
    // Hand-written in the layout the platform's own writer uses: base64 over
    // several lines, a comment, a DOCTYPE, character references.
    const std::string apple =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "\t<!-- bookmarks -->\n"
        "\t<key>Home</key>\n\t<string>51.507351,-0.127758</string>\n"
        "\t<key>blob</key>\n\t<data>\n\tAAEC\n\tAw==\n\t</data>\n"
        "\t<key>ref</key>\n\t<string>&#233;&#x1F600;</string>\n"
        "\t<key>big</key>\n\t<integer>18446744073709551615</integer>\n"
        "\t<key>minus one</key>\n\t<integer>-1</integer>\n"
        "\t<key>exp</key>\n\t<real>1.5E+3</real>\n"
        "</dict>\n</plist>\n";
    std::string error;
    std::optional<json> value = PropertyList::parse(apple, &error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(*value, (json{{"Home", "51.507351,-0.127758"},
                            {"blob", json::binary({0, 1, 2, 3})},
                            {"ref", "\xC3\xA9\xF0\x9F\x98\x80"},
                            {"big", std::numeric_limits<uint64_t>::max()},
                            {"minus one", -1},
                            {"exp", 1500.0}}));

    // Binary form, with what XML cannot carry: a date's fraction of a second.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "neg", plist_new_uint(static_cast<uint64_t>(int64_t{-7})));
    plist_dict_set_item(dict, "when", plist_new_date(10, 500000));
    plist_dict_set_item(dict, "pi", plist_new_real(3.141592653589793));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    plist_free(dict);
    ASSERT_NE(bytes, nullptr);
    value = PropertyList::parse(std::string(bytes, length), &error);
    plist_to_bin_free(bytes);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(*value, (json{{"neg", -7}, {"when", PropertyList::date(10.5)}, {"pi", 3.141592653589793}}));
}

TEST_F(PropertyListTest, RealsDoNotDependOnTheProcessLocale) {
    locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (!comma) {
        GTEST_SKIP() << "no decimal-comma locale installed";
    }
    locale_t previous = uselocale(comma);
    std::string xml = PropertyList::toXML(json{{"x", 0.5}});
    std::optional<json> back = PropertyList::parse(xml, nullptr);
    uselocale(previous);
    freelocale(comma);
    EXPECT_NE(xml.find("<real>0.5</real>"), std::string::npos);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["x"], 0.5);
}

TEST_F(PropertyListTest, MalformedBytesGiveAReason) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text", "hello, world"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>1</string>"},
        {"mismatched tag",
         "<?xml version=\"1.0\"?><plist><dict><key>a</key><strin>1</string></dict></plist>"},
        {"bad entity", "<?xml version=\"1.0\"?><plist><string>a&bogus;b</string></plist>"},
        {"binary header, garbage body", std::string("bplist00\x01\x02\x03garbage", 18)},
        {"random bytes", std::string("\x00\xFF\x13\x37\xC0\x01", 6)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(PropertyList::parse(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

// libplist asserts (and ends the process) when asked for a text that holds
// U+0000; such a list is refused as unreadable instead.
TEST_F(PropertyListTest, TextsHoldingNulAreRefusedAndOthersRead) {
    const std::string key = asciiObject("k");
    const std::string value = asciiObject("v");
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<json> expected;  // nullopt: refused
    };
    const Case cases[] = {
        {"UTF-16 value with U+0000", binaryPlistWithOneEntry(key, utf16Object(u"a\0b"s)), std::nullopt},
        {"UTF-16 key with U+0000", binaryPlistWithOneEntry(utf16Object(u"k\0x"s), value), std::nullopt},
        {"lone surrogate then U+0000", binaryPlistWithOneEntry(key, utf16Object(u"\xD800\0"s)), std::nullopt},
        {"ASCII value with NUL", binaryPlistWithOneEntry(key, asciiObject("a\0b"s)), std::nullopt},
        {"ASCII key with NUL", binaryPlistWithOneEntry(asciiObject("k\0x"s), value), std::nullopt},
        {"XML text with a NUL byte",
         "<?xml version=\"1.0\"?><plist><dict><key>k</key><string>x\0y</string></dict></plist>"s,
         std::nullopt},
        {"UTF-16 value", binaryPlistWithOneEntry(key, utf16Object(u"caf\u00e9")), json{{"k", "caf\u00e9"}}},
        {"UTF-16 key beyond the BMP", binaryPlistWithOneEntry(utf16Object(u"\U0001F600"), value),
         json{{"\U0001F600", "v"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::optional<json> read = PropertyList::parse(c.bytes, &error);
        EXPECT_EQ(read, c.expected);
        if (!c.expected) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(PropertyListTest, ReadFileTellsMissingFromUnreadable) {
    std::string error;
    EXPECT_FALSE(PropertyList::readFile(file("absent.plist"), &error));
    EXPECT_EQ(error, "missing");

    writeBytes(file("plain"), "x");
    EXPECT_FALSE(PropertyList::readFile(file("plain") / "below.plist", &error));
    EXPECT_EQ(error, "missing");

    EXPECT_FALSE(PropertyList::readFile(dataDir(), &error));
    EXPECT_NE(error, "missing");
    EXPECT_FALSE(error.empty());

    writeBytes(file("corrupt.plist"), "<plist><dict><key>");
    EXPECT_FALSE(PropertyList::readFile(file("corrupt.plist"), &error));
    EXPECT_NE(error, "missing");
    EXPECT_FALSE(error.empty());
}

TEST_F(PropertyListTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    std::filesystem::path folder = dataDir() / "out";
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / "prefs.plist";
    std::string error;
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, json{{"a", 1}}, &error)) << error;
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, json{{"a", 2}, {"b", "x"}}, &error)) << error;
    EXPECT_EQ(PropertyList::readFile(path, &error), (json{{"a", 2}, {"b", "x"}}));
    EXPECT_EQ(entriesIn(folder), 1u);

    // No folder to write in: a file stands where it should be.
    writeBytes(file("plain-file"), "x");
    EXPECT_FALSE(PropertyList::writeFileAtomically(file("plain-file") / "x.plist", json::object(), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(PropertyListTest, FailedWriteLeavesTheOldFileIntact) {
    std::filesystem::path folder = dataDir() / "out";
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / "prefs.plist";
    std::string error;
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, json{{"old", true}}, &error)) << error;
    std::string before = readBytes(path);

    // Cap the size a file may grow to, so the write itself fails part-way.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit capped = saved;
    capped.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    bool written = PropertyList::writeFileAtomically(path, json{{"new", std::string(4096, 'x')}}, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(entriesIn(folder), 1u);  // the temporary file is gone
}

}  // namespace

namespace {

// Containers `depth` deep, as `open` and `close` spell them around `inner`.
std::string nestedXML(int depth, const std::string& open, const std::string& close,
                      const std::string& inner = "") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    xml.reserve(xml.size() + depth * (open.size() + close.size()) + inner.size() + 8);
    for (int i = 0; i < depth; ++i) {
        xml += open;
    }
    xml += inner;
    for (int i = 0; i < depth; ++i) {
        xml += close;
    }
    return xml + "</plist>";
}

// Arrays `depth` deep, each in the one before, the last empty.
std::string nestedBinary(int depth) {
    std::vector<std::string> objects;
    for (int i = 0; i + 1 < depth; ++i) {
        objects.push_back(arrayObject({static_cast<uint32_t>(i + 1)}));
    }
    objects.push_back(arrayObject({}));
    return binaryPlistOf(objects);
}

// A hostile file must not exhaust the stack or the memory: nesting past the
// bound, in any spelling XML allows or in binary, is refused before libplist
// builds it, and so are references that loop or expand; what hides markup
// (comments, CDATA, instructions, a DOCTYPE) doesn't count.
TEST(PropertyListDepthTest, NestingPastTheBoundIsRefusedHoweverItIsSpelt) {
    const int bound = static_cast<int>(kMaxNesting);
    std::string hidden;
    for (int i = 0; i < 600; ++i) {
        hidden += "<array>";
    }
    std::vector<std::string> wide;  // each array holds the next one twice: 2^21 objects once copied out
    for (uint32_t i = 0; i < 20; ++i) {
        wide.push_back(arrayObject({i + 1, i + 1}));
    }
    wide.push_back("\x08");
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;  // nullptr: read
    };
    const Case cases[] = {
        {"arrays at the bound", nestedXML(bound, "<array>", "</array>"), nullptr},
        {"arrays past it", nestedXML(bound + 1, "<array>", "</array>"), "nested too deeply"},
        {"arrays with a space", nestedXML(200000, "<array >", "</array >"), "nested too deeply"},
        {"arrays with line ends", nestedXML(bound + 1, "<array\n>", "</array\r\n>"), "nested too deeply"},
        {"dictionaries with a space", nestedXML(200000, "<dict ><key>k</key>", "</dict >"),
         "nested too deeply"},
        {"an attribute holding '>'", nestedXML(bound + 1, "<array a=\"x>\">", "</array>"),
         "nested too deeply"},
        {"the last one empty, at the bound", nestedXML(bound - 1, "<array>", "</array>", "<array/>"),
         nullptr},
        {"the last one empty, past it", nestedXML(bound, "<array>", "</array>", "<dict />"),
         "nested too deeply"},
        {"arrays in a comment", nestedXML(1, "<array>", "</array>", "<!--" + hidden + "-->"), nullptr},
        {"arrays in CDATA",
         nestedXML(1, "<array>", "</array>", "<string><![CDATA[" + hidden + "]]></string>"), nullptr},
        {"arrays in an instruction", nestedXML(1, "<array>", "</array>", "<?x \"?>\"" + hidden + "?>"),
         nullptr},
        {"arrays in a DOCTYPE",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"" + hidden + "\">]><plist><array/></plist>",
         nullptr},
        {"binary at the bound", nestedBinary(bound), nullptr},
        {"binary past it", nestedBinary(bound + 1), "nested too deeply"},
        {"binary, deep", nestedBinary(100000), "nested too deeply"},
        {"binary, a loop", binaryPlistOf({arrayObject({1}), arrayObject({0})}), "its references form a loop"},
        {"binary, shared past all bounds", binaryPlistOf(wide), "its shared objects expand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::optional<json> value = PropertyList::parse(c.bytes, &error);
        if (c.refusal) {
            EXPECT_FALSE(value);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        } else {
            EXPECT_TRUE(value) << error;
        }
    }
}

// libplist copies a shared text for every reference to it: 1,500
// references to one 1 MB text would take 1.5 GB. The bytes every reference
// reaches are counted before libplist sees the list; sharing within a few
// times the file's size reads.
TEST(PropertyListDepthTest, SharedObjectsThatExpandPastTheFilesSizeAreRefusedBeforeTheyAreCopied) {
    const std::string text = asciiObject(std::string(1 << 20, 'x'));
    const std::string refused = binaryPlistOf({arrayObject(std::vector<uint32_t>(1500, 1)), text});
    std::optional<std::string> refusal = propertyListRefusal(refused);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("its shared objects expand to more than"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("bytes"), std::string::npos) << *refusal;
    std::string error;
    EXPECT_FALSE(PropertyList::parse(refused, &error));
    EXPECT_EQ(error, *refusal);

    // A container shared the same way counts its members' bytes each time.
    const std::string nested = binaryPlistOf(
        {arrayObject(std::vector<uint32_t>(1500, 1)), arrayObject(std::vector<uint32_t>(4, 2)), text});
    EXPECT_TRUE(propertyListRefusal(nested));

    const std::string shared = binaryPlistOf({arrayObject(std::vector<uint32_t>(8, 1)), text});
    std::optional<json> read = PropertyList::parse(shared, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->size(), 8u);
}

// libplist hands dates out as 32-bit seconds; a list keeps only what the
// years 1 to 9999 hold, and no other value is written as a date.
TEST(PropertyListDateTest, DatesOutsideTheYearsAListHoldsAreUnreadableAndNeverWritten) {
    const std::string key = asciiObject("d");
    for (double seconds : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), 252423993600.0}) {
        SCOPED_TRACE(seconds);
        std::string error;
        EXPECT_FALSE(PropertyList::parse(binaryPlistWithOneEntry(key, dateObject(seconds)), &error));
        EXPECT_EQ(error, "a date is outside the years 1 to 9999");

        std::string xml = PropertyList::toXML(json{{"d", PropertyList::date(seconds)}});
        EXPECT_EQ(xml.find("<date>"), std::string::npos) << xml;
        EXPECT_TRUE(PropertyList::parse(xml, &error)) << error;
    }
    EXPECT_EQ(PropertyList::parse(binaryPlistWithOneEntry(key, dateObject(-1.5)), nullptr),
              (json{{"d", PropertyList::date(-1.5)}}));
}

}  // namespace
