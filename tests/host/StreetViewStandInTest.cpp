#include <gtest/gtest.h>
#include <httplib.h>

#include "core/web/NSString_LX_Coordinates.h"
#include "host/standins/StandInServer.h"
#include "platform/settings/Settings.h"
#include "tests/support/WayfelTest.h"

namespace {

constexpr const char* kSecret = "vNIXE0xscrmjlyV-12Nj_BvUPaw=";

class StreetViewStandInTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        m_server = std::make_unique<StandInServer>(
            StandInServer::Options{.password = "x", .streetViewSecrets = {"not base64 at all", kSecret}});
        ASSERT_GT(m_server->start(), 0);
        Settings::shared().set("hosts.mapVendorWebServices", m_server->baseURL());
    }
    void TearDown() override {
        m_server.reset();
        WayfelTest::TearDown();
    }
    httplib::Result get(const std::string& url) {
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_url_encode(false);  // sent as the app's loader sends it: the signature covers these bytes
        // Assumes url starts with baseURL(); what remains is the path and query.
        return client.Get(url.substr(m_server->baseURL().size()));
    }
    std::unique_ptr<StandInServer> m_server;
};

TEST_F(StreetViewStandInTest, OnlyStillsSignedWithAnEditionsSecretAreServed) {
    const std::string signedURL =
        streetViewURLStringWithSize(CGSize{320, 200}, {51.5101, -0.134}, "AIzaDemoKey", kSecret);
    ASSERT_FALSE(signedURL.empty());
    httplib::Result still = get(signedURL);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->status, 200);
    EXPECT_EQ(still->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(still->body.substr(1, 3), "PNG");

    const std::string otherSecret =
        streetViewURLStringWithSize(CGSize{320, 200}, {51.5101, -0.134}, "AIzaDemoKey", "b3RoZXIgc2VjcmV0");
    // Each must be refused: a secret the server lacks, the signature cut off, a parameter added
    // after it, and the latitude changed from 51.5101 to 51.5102 after signing.
    for (const std::string& url :
         {otherSecret, signedURL.substr(0, signedURL.find("&signature=")), signedURL + "&size=1x1",
          std::string(signedURL).replace(signedURL.find("51.5101"), 7, "51.5102")}) {
        SCOPED_TRACE(url);
        httplib::Result refused = get(url);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
    }

    // Makes the path answer an HTML page instead of an image; clearFailures() below undoes it.
    m_server->answerNonImage("/maps/api/streetview");
    httplib::Result page = get(signedURL);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    m_server->clearFailures();
    EXPECT_EQ(get(signedURL)->get_header_value("Content-Type"), "image/png");
}

TEST_F(StreetViewStandInTest, TheRedirectNamesOnlyWebAddressesEscaped) {
    httplib::Client client("127.0.0.1", m_server->port());
    httplib::Result web = client.Get("/redirect?url=https%3A%2F%2Fcafe.example%2F%3Fa%3D1%26b%3D%22x%22");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->status, 200);
    // The decoded address must appear with & and " escaped as &amp; and &quot;.
    EXPECT_NE(web->body.find("href=\"https://cafe.example/?a=1&amp;b=&quot;x&quot;\""), std::string::npos)
        << web->body;
    // A missing url, a javascript: address and a file: address are each refused with 400.
    for (const char* target :
         {"/redirect", "/redirect?url=javascript%3Aalert(1)", "/redirect?url=file%3A%2F%2F%2Fetc"}) {
        httplib::Result refused = client.Get(target);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << target;
    }
}

}  // namespace
