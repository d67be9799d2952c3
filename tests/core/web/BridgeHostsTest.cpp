#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/web/LXBridgeHosts.h"
#include "platform/settings/Settings.h"
#include "tests/support/WayfelTest.h"

namespace {

class BridgeHostsTest : public WayfelTest {};

TEST_F(BridgeHostsTest, TheMakersAddressesAreItsDomainItsSubdomainsAndThePageHost) {
    struct Case {
        std::string domainSetting;
        std::string url;
        bool makers;
    };
    const std::vector<Case> cases = {
        {"wayfel.example", "https://wayfel.example/", true},
        {"wayfel.example", "http://deep.sub.wayfel.example:8080/x", true},
        {".Wayfel.Example.", "https://WWW.wayfel.EXAMPLE./", true},
        {"wayfel.example", "https://user:pw@wayfel.example/", true},
        {"wayfel.example", "https://127.0.0.1:8123/javscriptapi2.html", true},  // the page's own host
        {"wayfel.example", "https://xwayfel.example/", false},
        {"wayfel.example", "https://wayfel.example.evil.example/", false},
        {"wayfel.example", "https://evil.example/wayfel.example", false},
        {"wayfel.example", "https://evil.example/?u=https://wayfel.example/", false},
        {"wayfel.example", "ftp://wayfel.example/", false},
        {"wayfel.example", "javascript:location='https://wayfel.example/'", false},
        {"wayfel.example", "wayfel.example/relative", false},
        {"", "https://127.0.0.1:8123/", true},  // no domain set: the page's host alone
        {"", "https://wayfel.example/", false},
    };
    Settings::shared().set("hosts.page", "https://127.0.0.1:8123");
    for (const auto& c : cases) {
        Settings::shared().set("hosts.pageDomain", c.domainSetting);
        EXPECT_EQ(LXBridgeHosts::isMakersAddress(c.url), c.makers) << c.domainSetting << " " << c.url;
    }
    Settings::shared().set("hosts.pageDomain", ".Wayfel.Example.");
    EXPECT_EQ(LXBridgeHosts::pageDomain(), "wayfel.example");
    EXPECT_EQ(LXBridgeHosts::pageHost(), "127.0.0.1");
}

}  // namespace
