#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/web/LXBridgeScripts.h"

namespace {

using Quote = LXBridgeScripts::Quote;

// Reads one JavaScript string literal at the start of `text` as an engine
// would (the escapes the writer uses, plus \xHH and \uHHHH in general), and
// reports where it ended. nullopt when the literal is not closed.
struct ReadLiteral {
    std::string value;
    size_t end = 0;  // one past the closing quote
};

void appendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::optional<ReadLiteral> readLiteral(const std::string& text) {
    if (text.empty() || (text[0] != '"' && text[0] != '\'')) {
        return std::nullopt;
    }
    char quote = text[0];
    ReadLiteral read;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == quote) {
            read.end = i + 1;
            return read;
        }
        if (c == '\n' || c == '\r' || text.compare(i, 3, "\u2028") == 0 ||
            text.compare(i, 3, "\u2029") == 0) {
            return std::nullopt;  // a line terminator ends the script with a syntax error
        }
        if (c != '\\') {
            read.value.push_back(c);
            continue;
        }
        if (++i >= text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case 'b':
                read.value += '\b';
                break;
            case 't':
                read.value += '\t';
                break;
            case 'n':
                read.value += '\n';
                break;
            case 'v':
                read.value += '\v';
                break;
            case 'f':
                read.value += '\f';
                break;
            case 'r':
                read.value += '\r';
                break;
            case 'u':
                appendUTF8(read.value, static_cast<uint32_t>(std::stoul(text.substr(i + 1, 4), nullptr, 16)));
                i += 4;
                break;
            default:
                read.value += text[i];
        }
    }
    return std::nullopt;
}

TEST(BridgeScriptsTest, EveryRequestKindWritesThePageCallExactly) {
    const std::string bounds = "51.280000,-0.489000,51.686000,0.236000";
    const std::string code = "1011121314";
    EXPECT_EQ(LXBridgeScripts::textSearch("pizza near me", bounds, code),
              "textSearchWithBounds(\"pizza near me\", \"51.280000,-0.489000,51.686000,0.236000\", "
              "\"1011121314\");");
    EXPECT_EQ(LXBridgeScripts::radarSearch("cafe", bounds, code),
              "radarSearchWithBounds('cafe', '51.280000,-0.489000,51.686000,0.236000', '1011121314');");
    EXPECT_EQ(LXBridgeScripts::placeDetails("ChIJdd4hrwug2EcRmSrV3Vo6llI", code),
              "getDetailsForPlaceWithKey(\"ChIJdd4hrwug2EcRmSrV3Vo6llI\", \"1011121314\")");
    EXPECT_EQ(LXBridgeScripts::autocomplete("Trafal", 6, code, bounds),
              "autocompleteForQuery(\"Trafal\", 6, \"1011121314\", "
              "\"51.280000,-0.489000,51.686000,0.236000\");");
    EXPECT_EQ(LXBridgeScripts::directionsAutocomplete("King's Cr", -1, code),
              "autocompleteForQuery(\"King's Cr\", -1, \"1011121314\");");
    EXPECT_EQ(
        LXBridgeScripts::directions("Current Location", "(51.507351,-0.127758)", "TRANSIT", true, false,
                                    std::nullopt, int64_t{1433160000000}, code),
        "requestDirections(\"Current Location\", \"(51.507351,-0.127758)\", \"TRANSIT\", true, false, null, "
        "1433160000000, \"1011121314\");");
    EXPECT_EQ(LXBridgeScripts::directions("a", "b", "WALKING", false, true, int64_t{-5}, std::nullopt, code),
              "requestDirections(\"a\", \"b\", \"WALKING\", false, true, -5, null, \"1011121314\");");
    EXPECT_EQ(LXBridgeScripts::streetViewAvailability("51.507351,-0.127758", 0, code),
              "checkForStreetViewAvailability('51.507351,-0.127758', '1011121314');");
    EXPECT_EQ(LXBridgeScripts::streetViewAvailability("51.507351,-0.127758", -3, code),
              "checkForStreetViewAvailability('51.507351,-0.127758', '1011121314');");
    EXPECT_EQ(LXBridgeScripts::streetViewAvailability("51.507351,-0.127758", 35, code),
              "checkForStreetViewAvailabilityWithRange('51.507351,-0.127758', 35, '1011121314');");
    EXPECT_EQ(LXBridgeScripts::setRegion("GB"), "setRegion(\"GB\");");
    EXPECT_EQ(LXBridgeScripts::units(true), "shouldUseImperialUnits = true;");
    EXPECT_EQ(LXBridgeScripts::units(false), "shouldUseImperialUnits = false;");
}

TEST(BridgeScriptsTest, DirectionsTakeOnlyTheFourTravelModes) {
    for (const char* mode : {"DRIVING", "BICYCLING", "WALKING", "TRANSIT"}) {
        EXPECT_TRUE(
            LXBridgeScripts::directions("a", "b", mode, false, false, std::nullopt, std::nullopt, "1"))
            << mode;
    }
    for (const char* mode : {"", "driving", "FLYING", "TRANSIT ", "DRIVING\", evil(), \"", "WALKING\n"}) {
        EXPECT_FALSE(
            LXBridgeScripts::directions("a", "b", mode, false, false, std::nullopt, std::nullopt, "1"))
            << mode;
    }
}

TEST(BridgeScriptsTest, LiteralsEscapeOnlyWhatWouldEndThemOrBreakTheScript) {
    struct Case {
        std::string text;
        Quote quote;
        std::string literal;
    };
    const std::vector<Case> cases = {
        {"Café Nero, Piccadilly", Quote::Double, "\"Café Nero, Piccadilly\""},
        {"McDonald's", Quote::Double, "\"McDonald's\""},
        {"McDonald's", Quote::Single, "'McDonald\\'s'"},
        {"say \"hi\"", Quote::Double, "\"say \\\"hi\\\"\""},
        {"say \"hi\"", Quote::Single, "'say \"hi\"'"},
        {"C:\\temp\\", Quote::Double, "\"C:\\\\temp\\\\\""},
        {"a\nb\rc\td", Quote::Double, "\"a\\nb\\rc\\td\""},
        {std::string("nul\0end", 7), Quote::Single, "'nul\\u0000end'"},
        {"\x1b[0m\x7f", Quote::Double, "\"\\u001B[0m\x7f\""},
        {"line\u2028para\u2029", Quote::Double, "\"line\\u2028para\\u2029\""},
        {"bad \xff byte \xe2\x82", Quote::Double, "\"bad \uFFFD byte \uFFFD\uFFFD\""},
        {"東京駅 🚉", Quote::Single, "'東京駅 🚉'"},
        {"", Quote::Single, "''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXBridgeScripts::stringLiteral(c.text, c.quote), c.literal) << c.text;
    }
}

TEST(BridgeScriptsTest, HostileTextsStayOneArgumentOfTheirCall) {
    const std::vector<std::string> hostile = {
        "x\"); evil(); (\"",
        "x'); evil(); ('",
        "\\\"); evil(); //",
        "\\'); evil(); //",
        "\"+evil()+\"",
        "'+evil()+'",
        "\\",
        "x\\",
        "\n evil();",
        "\u2028evil()",
        "</script><script>evil()</script>",
        "${evil()}",
        "\\u0022); evil(); (\\u0022",
    };
    for (const std::string& text : hostile) {
        for (Quote quote : {Quote::Double, Quote::Single}) {
            std::string literal = LXBridgeScripts::stringLiteral(text, quote);
            auto read = readLiteral(literal);
            ASSERT_TRUE(read) << literal;
            EXPECT_EQ(read->end, literal.size()) << literal;
            EXPECT_EQ(read->value, text) << literal;
        }
        // In a whole call: the first argument ends where the writer put its comma.
        std::string script = LXBridgeScripts::textSearch(text, "0,0,0,0", "1011121314");
        const std::string head = "textSearchWithBounds(";
        ASSERT_EQ(script.rfind(head, 0), 0u);
        auto first = readLiteral(script.substr(head.size()));
        ASSERT_TRUE(first) << script;
        EXPECT_EQ(first->value, text);
        EXPECT_EQ(script.substr(head.size() + first->end), ", \"0,0,0,0\", \"1011121314\");");
    }
}

}  // namespace
