/*
 * Tests how HTTPHeaders turns raw response header lines into lowercase name and value pairs. It
 * also covers folding repeated names, splitting a Content-Type value, and finding a Basic realm
 * among challenges. read feeds each line to addLine in order, as a response arrives.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/HTTPHeaders.h"

namespace {

HTTPHeaders::Fields read(const std::vector<std::string>& lines) {
    HTTPHeaders::Fields fields;
    for (const std::string& line : lines) {
        HTTPHeaders::addLine(line, fields);
    }
    return fields;
}

}  // namespace

TEST(HTTPHeadersTest, LinesKeepTheLastResponsesFields) {
    // The 200 status line starts a new response and drops the 301's Location. Names are lowercased
    // and trimmed, and values are trimmed. Lines with an empty or blank name, or with no colon,
    // are dropped. Both Set-Cookie lines stay in order, and folded joins them with a comma and
    // space.
    HTTPHeaders::Fields fields =
        read({"HTTP/1.1 301 Moved\r\n", "Location: /x\r\n", "HTTP/1.1 200 OK\r\n",
              "Content-Type :  text/html \r\n", ": no name\r\n", "\r: blank name\r\n", " \t: x\r\n",
              "no colon\r\n", "Set-Cookie: a=1\r\n", "SET-COOKIE: b=2\r\n", "\r\n"});
    HTTPHeaders::Fields expected = {
        {"content-type", "text/html"}, {"set-cookie", "a=1"}, {"set-cookie", "b=2"}};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(HTTPHeaders::folded(fields).at("set-cookie"), "a=1, b=2");
}

TEST(HTTPHeadersTest, ContentTypeGivesMediaTypeAndCharset) {
    struct Case {
        const char* value;
        const char* mimeType;
        const char* charset;
    };
    // The media type and charset are lowercased and the charset's quotes removed. A charset with
    // no value gives an empty charset.
    const Case cases[] = {
        {"text/HTML; Charset=\"UTF-8\"", "text/html", "utf-8"},
        {"application/json", "application/json", ""},
        {" text/plain ;format=flowed; charset = ISO-8859-1 ", "text/plain", "iso-8859-1"},
        {";;charset=;charset", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        HTTPHeaders::ContentType type = HTTPHeaders::contentType(c.value);
        EXPECT_EQ(type.mimeType, c.mimeType) << c.value;
        EXPECT_EQ(type.charset, c.charset) << c.value;
    }
}

TEST(HTTPHeadersTest, BasicRealmOnlyFromABasicChallenge) {
    struct Case {
        const char* value;
        std::optional<std::string> realm;
    };
    // A Basic challenge with no realm gives an empty realm, while no Basic challenge at all gives
    // nullopt. A quoted realm is unescaped, and an unterminated quote keeps the rest of the value.
    const Case cases[] = {
        {"Basic realm=\"Staff \\\"only\\\"\", charset=\"UTF-8\"", "Staff \"only\""},
        {"Digest realm=\"d\", Basic realm=plain,other=1", "plain"},
        {"Basic", ""},
        {"Basic myrealm=x", ""},
        {"Basic realm", ""},
        {"Basic realm = \"unterminated", "unterminated"},
        {"xbasic realm=a", std::nullopt},
        {"Bearer realm=\"api\"", std::nullopt},
    };
    for (const Case& c : cases) {
        HTTPHeaders::Fields fields = {{"www-authenticate", c.value}};
        EXPECT_EQ(HTTPHeaders::basicRealm(fields), c.realm) << c.value;
    }
    // Only www-authenticate is searched.
    EXPECT_EQ(HTTPHeaders::basicRealm({{"authorization", "Basic realm=x"}}), std::nullopt);
}
