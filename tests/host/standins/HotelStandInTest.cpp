#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <httplib.h>

#include "host/standins/StandInServer.h"
#include "platform/crypto/Crypto.h"
#include "tests/support/WayfelTest.h"

namespace {

constexpr const char* kSecret = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";
constexpr const char* kTallowBank = "WFPBzCTI0kmyMpcUk06IDqQ";

// The query signed as the client signs it: base64 HMAC-SHA-256 of "?...&signature_T", escaped.
std::string signedTarget(const std::string& query, const std::string& secret = kSecret) {
    // The signed text starts with the "?" and ends with the parameter name, without the "=" or the
    // signature itself.
    std::string withName = "?" + query + "&signature_1433160000000";
    std::string signature = base64Encode(hmacSHA256(Bytes(secret.begin(), secret.end()), withName));
    std::string escaped;
    for (char c : signature) {
        // Escapes the three base64 characters that would change meaning in a query.
        escaped += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
    }
    return "/hotels/v1/match" + withName + "=" + escaped;
}

class HotelStandInTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        m_server = std::make_unique<StandInServer>(StandInServer::Options{
            .password = "x", .hotelSecret = kSecret, .wellKnownHost = "www.wayfel.test"});
        ASSERT_GT(m_server->start(), 0);
    }
    void TearDown() override {
        m_server.reset();
        WayfelTest::TearDown();
    }
    httplib::Result get(const std::string& target) {
        httplib::Client client("127.0.0.1", m_server->port());
        return client.Get(target, httplib::Headers{{"Host", "hotels.wayfel.test:8443"}});
    }
    std::unique_ptr<StandInServer> m_server;
};

TEST_F(HotelStandInTest, OnlyCorrectlySignedRequestsAreAnswered) {
    const std::string query = std::string("name=Tallow&lat=51.5&lng=-0.1&googleID=") + kTallowBank;
    // Besides a wrong secret, extra parameters after the signature, a missing signature and an
    // empty one are all refused.
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {signedTarget(query), 200},
        {signedTarget(query, "a different secret"), 403},
        {signedTarget(query) + "&extra=1", 403},  // the signature must come last
        {"/hotels/v1/match?" + query, 403},
        {"/hotels/v1/match?" + query + "&signature_1433160000000=", 403},
        {signedTarget("name=Other&googleID=x").replace(22, 5, "Tampr"), 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        httplib::Result result = get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
    // A server given no hotelSecret refuses even a correctly signed request.
    StandInServer unsigned_(StandInServer::Options{.password = "x"});
    ASSERT_GT(unsigned_.start(), 0);
    httplib::Client client("127.0.0.1", unsigned_.port());
    EXPECT_EQ(client.Get(signedTarget(query))->status, 403) << "no secret, no answers";
}

TEST_F(HotelStandInTest, TheFixtureAnswersWithLogosOnTheStandInAndTheWellKnownPageIsThere) {
    httplib::Result result = get(signedTarget(std::string("googleID=") + kTallowBank));
    ASSERT_TRUE(result);
    nlohmann::json reply = nlohmann::json::parse(result->body);
    ASSERT_TRUE(reply["success"].get<bool>());
    ASSERT_EQ(reply["result"].size(), 3u);
    EXPECT_FALSE(reply["result"][2]["success"].get<bool>());
    const nlohmann::json& offer = reply["result"][0]["response"];
    // The logo location is built from the request's Host header and served over http.
    EXPECT_EQ(offer["provider_image_url_location"], "http://hotels.wayfel.test:8443/hotels/logos/");
    httplib::Result logo = get("/hotels/logos/" + offer["provider_image_url_file_name"].get<std::string>());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->status, 200);
    EXPECT_EQ(logo->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(logo->body.substr(1, 3), "PNG");

    nlohmann::json none = nlohmann::json::parse(get(signedTarget("googleID=nowhere"))->body);
    EXPECT_EQ(none, nlohmann::json::parse(R"({"success": true, "result": []})"));
    // A path climbing out of the logo folder is not served.
    EXPECT_EQ(get("/hotels/logos/../hotels.json")->status, 404);
    EXPECT_EQ(get("/")->status, 404) << "the root page is the well-known server's alone";
    httplib::Client client("127.0.0.1", m_server->port());
    // Host matching ignores case and port: an upper-case name with port 8080 still gets the
    // well-known root page.
    httplib::Result root = client.Get("/", httplib::Headers{{"Host", "WWW.wayfel.test:8080"}});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->status, 200);
}

}  // namespace
