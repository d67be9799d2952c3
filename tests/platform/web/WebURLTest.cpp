#include <gtest/gtest.h>

#include "platform/web/WebURL.h"

namespace {

TEST(WebURLTest, ResolvesReferencesAsRFC3986Does) {
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
    };
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(WebURL::resolve(base, reference), expected) << reference;
    }
    EXPECT_EQ(WebURL::resolve("http://host:8080", "page.html"), "http://host:8080/page.html");
}

TEST(WebURLTest, ReferencesWithASchemeComeBackExactlyAsWritten) {
    for (const char* absolute :
         {"wayfel+://runBlock/12/SUCCESS/%5B%5D", "wayfel+://runBlock/7/SUCCESS/a%2Fb+c/../d",
          "HTTP://Example.COM/./x/%7e", "file:///tmp/a%20b.html"}) {
        EXPECT_EQ(WebURL::resolve("http://a/b/c", absolute), absolute);
    }
    EXPECT_EQ(WebURL::scheme("Wayfel+://load_complete"), "wayfel+");
    EXPECT_EQ(WebURL::scheme("c:d/e"), "c");
    EXPECT_EQ(WebURL::scheme("1x:/y"), "");
    EXPECT_EQ(WebURL::scheme("/a:b"), "");
}

TEST(WebURLTest, SplitsTheAuthority) {
    WebURL::Parts parts = WebURL::split("https://user:pw@pages.example:8443/j.html?region=US&key=k#top");
    EXPECT_EQ(WebURL::host(parts), "pages.example");
    EXPECT_EQ(WebURL::port(parts), "8443");
    EXPECT_EQ(parts.path, "/j.html");
    EXPECT_EQ(parts.query, "region=US&key=k");
    EXPECT_EQ(parts.fragment, "top");
    EXPECT_EQ(WebURL::redacted("https://user:pw@pages.example:8443/j.html?region=US&key=k#top"),
              "https://pages.example:8443/j.html");
    struct Case {
        const char* url;
        const char* host;
        const char* port;
    };
    // The port directly follows the host, also when the authority is malformed.
    const Case cases[] = {
        {"http://[::1]/x", "[::1]", ""}, {"http://[::1]:80/x", "[::1]", "80"},
        {"//[fe80::1", "[fe80::1", ""},  {"//[fe80::1]x:1", "[fe80::1]", ""},
        {"//u@h:1:2", "h", "1:2"},       {"//a@b@h:", "h", ""},
    };
    for (const Case& c : cases) {
        WebURL::Parts parts = WebURL::split(c.url);
        EXPECT_EQ(WebURL::host(parts), c.host) << c.url;
        EXPECT_EQ(WebURL::port(parts), c.port) << c.url;
    }
    EXPECT_EQ(WebURL::redacted("//[fe80::1"), "//[fe80::1");
    EXPECT_EQ(WebURL::percentDecode("a%2Fb+c%zz%4"), "a/b+c%zz%4");
}

}  // namespace
