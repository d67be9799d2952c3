#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/web/LXBridgeReplyParser.h"

namespace {

using Kind = LXBridgeReplyParser::Reply::Kind;

TEST(BridgeReplyParserTest, PathComponentsFollowThePlatformStringSplitting) {
    struct Case {
        std::string text;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"scratch", {"scratch"}},
        {"tmp/scratch", {"tmp", "scratch"}},
        {"/tmp/scratch", {"/", "tmp", "scratch"}},
        {"/", {"/"}},
        {"//", {"/", "/"}},
        {"a//b/", {"a", "b", "/"}},
        {"a///", {"a", "/"}},
        {"runBlock/12/SUCCESS/%5B%5D", {"runBlock", "12", "SUCCESS", "%5B%5D"}},
        {"runBlock//SUCCESS", {"runBlock", "SUCCESS"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXBridgeReplyParser::pathComponents(c.text), c.parts) << c.text;
    }
}

TEST(BridgeReplyParserTest, AddressesReadAsCommands) {
    struct Case {
        std::string url;
        Kind kind;
        std::string code;
        std::string status;
        std::string payload;
        bool success;
    };
    const std::vector<Case> cases = {
        {"wayfel+://load_complete", Kind::LoadComplete, "", "", "", false},
        {"WAYFEL+://load_complete", Kind::Unknown, "", "", "", false},
        {"wayfel+://load_completed?x", Kind::LoadComplete, "", "", "", false},
        {"wayfel+://runBlock/1011121314/SUCCESS/%5B%5D", Kind::RunBlock, "1011121314", "SUCCESS", "%5B%5D",
         true},
        {"wayfel+://runBlock/1011121314/ERROR/ZERO_RESULTS", Kind::RunBlock, "1011121314", "ERROR",
         "ZERO_RESULTS", false},
        {"wayfel+://runBlock/1011121314", Kind::RunBlock, "1011121314", "ERROR", "", false},
        {"wayfel+://runBlock/1011121314/SUCCESS", Kind::RunBlock, "1011121314", "SUCCESS", "", true},
        {"wayfel+://runBlock/1011121314/", Kind::RunBlock, "1011121314", "/", "", false},
        {"wayfel+://runBlock/1011121314/SUCCESS/", Kind::RunBlock, "1011121314", "SUCCESS", "/", true},
        {"wayfel+://runBlock", Kind::RunBlock, "", "ERROR", "", false},
        {"wayfel+://runBlock/1011121314/success/x", Kind::RunBlock, "1011121314", "success", "x", false},
        {"wayfel+://runBlock/1011121314/SUCCESS/a/b", Kind::RunBlock, "1011121314", "SUCCESS", "a", true},
        // The scheme is removed wherever it stands, before the split.
        {"wayfel+://runBlock/10wayfel+://11/SUCCESS/x", Kind::RunBlock, "1011", "SUCCESS", "x", true},
        // Upper case passes the test but is not removed: not a command we know.
        {"WAYFEL+://runBlock/1/SUCCESS/x", Kind::Unknown, "", "", "", false},
        {"wayfel+://runblock/1/SUCCESS/x", Kind::Unknown, "", "", "", false},
        {"wayfel+://", Kind::Unknown, "", "", "", false},
        {"https://pages.wayfel.example/wayfel+://runBlock/1/SUCCESS/x", Kind::NotAReply, "", "", "", false},
        {"wayfel://runBlock/1/SUCCESS/x", Kind::NotAReply, "", "", "", false},
        {"", Kind::NotAReply, "", "", "", false},
    };
    for (const auto& c : cases) {
        auto reply = LXBridgeReplyParser::parse(c.url);
        EXPECT_EQ(reply.kind, c.kind) << c.url;
        EXPECT_EQ(reply.blockCode, c.code) << c.url;
        EXPECT_EQ(reply.status, c.status) << c.url;
        EXPECT_EQ(reply.payload, c.payload) << c.url;
        EXPECT_EQ(reply.success, c.success) << c.url;
    }
    EXPECT_EQ(LXBridgeReplyParser::parse("WAYFEL+://what").command, "WAYFEL+://what");
    EXPECT_EQ(LXBridgeReplyParser::parse("wayfel+://what").command, "what");

    // A command made by cutting the scheme out of the middle is the reply's own, copies and all.
    auto made = LXBridgeReplyParser::parse(std::string("wayfel+://runBlock/1wayfel+://2/SUCCESS/x"));
    const auto copy = made;
    made = {};
    EXPECT_EQ(copy.command, "runBlock/12/SUCCESS/x");
    EXPECT_EQ(copy.blockCode, "12");
    EXPECT_EQ(copy.payload, "x");
}

TEST(BridgeReplyParserTest, PercentDecodingIsStrict) {
    struct Case {
        std::string text;
        std::optional<std::string> decoded;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"%5B%5D", "[]"},
        {"a+b", "a+b"},
        {"%2B%2f%2F", "+//"},
        {"caf%C3%A9", "café"},
        {"%E2%80%A8", "\u2028"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%C3", std::nullopt},
        {"%FF", std::nullopt},
        {"%C0%AF", std::nullopt},     // overlong "/"
        {"%ED%A0%80", std::nullopt},  // a lone surrogate
        {"raw \xff", std::nullopt},
        {"%00", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXBridgeReplyParser::removePercentEncoding(c.text), c.decoded) << c.text;
    }
}

TEST(BridgeReplyParserTest, JSONPayloadsMustBeAnArrayOrAnObject) {
    EXPECT_EQ(LXBridgeReplyParser::parseJSONContainer("[]"), nlohmann::json::array());
    EXPECT_EQ(LXBridgeReplyParser::parseJSONContainer(" {\"a\": [1, 2]} "), nlohmann::json({{"a", {1, 2}}}));
    for (const char* text : {"", "42", "\"text\"", "null", "true", "[1,", "[] []", "{'a': 1}", "[1] x"}) {
        EXPECT_FALSE(LXBridgeReplyParser::parseJSONContainer(text)) << text;
    }
    // Nesting is limited; brackets inside strings do not count.
    const size_t limit = LXBridgeReplyParser::kMaxNesting;
    std::string deepest = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_TRUE(LXBridgeReplyParser::parseJSONContainer(deepest));
    EXPECT_FALSE(LXBridgeReplyParser::parseJSONContainer("[" + deepest + "]"));
    std::string bracketsInText = "[\"" + std::string(limit * 2, '[') + "\\\"{\"]";
    EXPECT_EQ(LXBridgeReplyParser::parseJSONContainer(bracketsInText),
              nlohmann::json::array({std::string(limit * 2, '[') + "\"{"}));
}

TEST(BridgeReplyParserTest, DirectionsAreRepairedOnlyWhenTheyDoNotParse) {
    // The page writes attribute quotes as slash-quote.
    const std::string broken = R"([{"html":"<b style=/"color:red/">Turn left</b>"}])";
    EXPECT_EQ(LXBridgeReplyParser::repairDirectionsText(broken),
              R"([{"html":"<b style=\"color:red\">Turn left</b>"}])");
    auto routes = LXBridgeReplyParser::parseDirections(broken);
    ASSERT_TRUE(routes);
    EXPECT_EQ((*routes)[0]["html"], "<b style=\"color:red\">Turn left</b>");

    // Valid text that holds the same characters keeps its meaning: "=/" then a closing quote.
    const std::string valid = R"([{"url":"https://x.example/?a=/"}])";
    auto parsed = LXBridgeReplyParser::parseDirections(valid);
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[0]["url"], "https://x.example/?a=/");

    EXPECT_FALSE(LXBridgeReplyParser::parseDirections("not json"));
    EXPECT_FALSE(LXBridgeReplyParser::parseDirections("\"a fragment\""));

    // The answer the bridge owns is repaired where it stands, to the same routes.
    for (const std::string& text : {broken, valid, std::string("not json")}) {
        std::string owned = text;
        EXPECT_EQ(LXBridgeReplyParser::parseDirectionsInPlace(owned),
                  LXBridgeReplyParser::parseDirections(text))
            << text;
    }
}

}  // namespace
