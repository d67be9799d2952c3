#include <gtest/gtest.h>

#include "core/web/LXHMAC.h"
#include "core/web/LXHotelAPI.h"
#include "core/web/LXHotelReplyParser.h"
#include "host/standins/StandInServer.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/log/Log.h"
#include "platform/net/HeldLoads.h"
#include "platform/net/HostMap.h"
#include "platform/settings/Settings.h"
#include "tests/support/CoreTest.h"

namespace {

// A test secret of the service's form: 48 letters and digits.
constexpr const char* kSecret = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";
constexpr const char* kHotelHost = "hotels.wayfel.test";
// In the stand-in's fixture: two providers with offers and one that failed;
// one provider whose offer has no booking link.
constexpr const char* kTallowBank = "WFPBzCTI0kmyMpcUk06IDqQ";
constexpr const char* kFenwick = "WFP4CJpURLIsI1pofaJxbEX";

using Offers = std::optional<std::vector<LXHotelAffiliateMetadata>>;

struct Answer {
    int calls = 0;
    bool success = false;
    Offers offers;
};

class HotelAPITest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        AnalyticsClient::sharedClient().startSession("TESTKEY0000000000000");
        Settings::shared().set("hotels.signingSecret", kSecret);
    }
    void TearDown() override {
        endProcess();  // fetches in flight finish before their server goes
        m_server.reset();
        CoreTest::TearDown();
    }

    // The stand-in service under its own name, with `secret` as the one it checks.
    void startService(const std::string& secret = kSecret) {
        StandInServer::Options options;
        options.password = "not-used-here";
        options.hotelSecret = secret;
        m_server = std::make_unique<StandInServer>(options);
        int port = m_server->start();
        ASSERT_GT(port, 0);
        HostMap::shared().map(kHotelHost, port, "127.0.0.1", port);
        Settings::shared().set("hosts.hotels",
                               "http://" + std::string(kHotelHost) + ":" + std::to_string(port));
    }
    std::shared_ptr<Answer> ask(const std::string& place, std::optional<std::string> name = "A Hotel") {
        auto answer = std::make_shared<Answer>();
        LXHotelAPI::sharedAPI().matchHotelWithGooglePlaceID(place, name, {51.51, -0.12}, std::nullopt,
                                                            std::nullopt, std::nullopt,
                                                            [answer](bool success, const Offers& offers) {
                                                                ++answer->calls;
                                                                answer->success = success;
                                                                answer->offers = offers;
                                                            });
        return answer;
    }
    static std::vector<std::string> providers(const Offers& offers) {
        std::vector<std::string> names;
        for (const auto& offer : offers.value_or(std::vector<LXHotelAffiliateMetadata>{})) {
            names.push_back(offer.hotelProviderName.value_or("?"));
        }
        return names;
    }
    static size_t events(const std::string& name) {
        auto names = AnalyticsClient::sharedClient().eventNames();
        return static_cast<size_t>(std::count(names.begin(), names.end(), name));
    }

    std::unique_ptr<StandInServer> m_server;
};

TEST_F(HotelAPITest, TheRequestAndItsSignatureAreWrittenByteForByte) {
    Settings::shared().set("hosts.hotels", kHotelHost);  // a bare host name means https
    // The clock stands at 2015-06-01T12:00:00Z: 1433160000000 ms.
    auto url = LXHotelAPI::requestURLString("ChIJgrand", "Grand Hotel", {51.5, -0.12}, std::nullopt,
                                            std::nullopt, std::nullopt);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url,
              "https://hotels.wayfel.test/hotels/v1/match?name=Grand%20Hotel&lat=51.500000&lng=-0.120000"
              "&googleID=ChIJgrand&phone=&webhost=&address=&country=GB&system=iOS&version=4.1.0.1");
    EXPECT_EQ(LXHotelAPI::signURLString(*url),
              *url + "&signature_1433160000000=XuFQ7gw2rMqrdDKV8aPmFVqiieh%2Bl80xWYkyYp2VfyE%3D");
    EXPECT_EQ(LXHotelAPI::signURLString("https://h.example/p"),
              "https://h.example/p?signature_1433160000000=" +
                  std::string("Abt3SzB4CxTdcmZXgFRKGU5FMaOBNPp8AW8Taoz6Fws%3D"));

    const struct {
        std::optional<std::string> website;
        const char* webhost;
    } websites[] = {
        {"https://www.grand.example/rooms?x=1", "www.grand.example"},
        {"grand.example/rooms", "grand.example%2Frooms"},
        {"not a website", "not%20a%20website"},
    };
    for (const auto& w : websites) {
        auto withSite =
            LXHotelAPI::requestURLString("id", "Grand", {0, 0}, "+44 20 7946 0000", w.website, "1 A St");
        ASSERT_TRUE(withSite);
        EXPECT_NE(withSite->find(std::string("&phone=%2B44%2020%207946%200000&webhost=") + w.webhost +
                                 "&address=1%20A%20St"),
                  std::string::npos)
            << *withSite;
    }
    Settings::shared().set("hosts.hotels", "ftp://hotels.wayfel.test");
    EXPECT_FALSE(LXHotelAPI::requestURLString("id", "Grand", {0, 0}, {}, {}, {}));
}

TEST_F(HotelAPITest, RepliesAreReadWithEveryFieldTypeChecked) {
    const std::string offer =
        R"({"provider_name": "Staywell", "provider_image_url_location": "http://logos.example/",
            "provider_image_url_file_name": "staywell.png", "hotel_url": "https://staywell.example/h/1",
            "minrate": 129, "currencycode": "GBP"})";
    using Kind = LXHotelReplyParser::Reply::Kind;
    const struct {
        std::string reply;
        Kind kind;
        size_t offers;
        size_t failed;
        size_t invalid;
    } cases[] = {
        {R"({"success": true, "result": [{"success": false, "response": null}, {"success": true, "response": )" +
             offer + "}]}",
         Kind::Offers, 1, 1, 0},
        {R"({"success": 1, "result": [{"success": 1, "response": null}]})", Kind::Offers, 0, 0, 0},
        {R"({"success": true, "result": [{"success": true, "response": {"provider_name": "Roomly",
            "provider_image_url_location": "http://logos.example/", "provider_image_url_file_name": "r.png"}}]})",
         Kind::Offers, 0, 0, 1},  // no booking link
        {R"({"success": true, "result": [{"success": true, "response": {"provider_name": 7,
            "provider_image_url_location": "http://logos.example/", "provider_image_url_file_name": "r.png",
            "hotel_url": "https://r.example/"}}]})",
         Kind::Offers, 0, 0, 1},
        {R"({"success": true, "result": [{"success": true, "response": "offer"}, {"success": true}, 3]})",
         Kind::Offers, 0, 1, 2},
        {R"x({"success": true, "result": [{"success": true, "response": {"provider_name": "Evil",
            "provider_image_url_location": "http://logos.example/", "provider_image_url_file_name": "e.png",
            "hotel_url": "javascript:alert(1)"}}]})x",
         Kind::Offers, 0, 0, 1},  // a booking link is a web address or nothing
        {R"({"success": "yes", "result": []})", Kind::ErrorResponse, 0, 0, 0},
        {R"({"success": false})", Kind::ErrorResponse, 0, 0, 0},
        {R"({"success": true, "result": {"0": {}}})", Kind::InvalidResponse, 0, 0, 0},
        {R"({"success": true})", Kind::InvalidResponse, 0, 0, 0},
        {"<html>Service Unavailable</html>", Kind::NotJSON, 0, 0, 0},
        {R"([{"success": true}])", Kind::NotJSON, 0, 0, 0},
        {std::string(600, '[') + std::string(600, ']'), Kind::NotJSON, 0, 0, 0},
        {"{\"success\": true, \"result\": [], \"note\": \"caf\xFF\"}", Kind::Offers, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 120));
        LXHotelReplyParser::Reply reply = LXHotelReplyParser::parse(c.reply, "place");
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(reply.offers.size(), c.offers);
        EXPECT_EQ(reply.failedProviders.size(), c.failed);
        EXPECT_EQ(reply.invalidOffers.size(), c.invalid);
    }
    LXHotelReplyParser::Reply good = LXHotelReplyParser::parse(cases[0].reply, "ChIJ1");
    ASSERT_EQ(good.offers.size(), 1u);
    const LXHotelAffiliateMetadata& staywell = good.offers[0];
    EXPECT_EQ(staywell.googlePlaceID, "ChIJ1");
    EXPECT_EQ(staywell.hotelProviderImageURL, "http://logos.example/staywell.png");
    EXPECT_EQ(staywell.affiliateURL, "https://staywell.example/h/1");
    EXPECT_EQ(staywell.minimumRate, 129);
    EXPECT_EQ(staywell.currencyCode, "GBP");
    EXPECT_EQ(staywell.shortPromoText(), "Book a room");
}

TEST_F(HotelAPITest, OffersComeFromTheSignedServiceAndAreKeptPerPlace) {
    startService();
    // The first load waits unsent until the place has been asked again: a
    // loopback answer could otherwise come first.
    HeldLoads::hold([](const NSURLRequest& request) {
        return request.url.find(LXHotelAPI::kMatchPath) != std::string::npos;
    });
    auto tallow = ask(kTallowBank);
    auto again = ask(kTallowBank);  // while the first runs: at once, success, no offer
    EXPECT_EQ(again->calls, 1);
    EXPECT_TRUE(again->success);
    EXPECT_EQ(again->offers, std::vector<LXHotelAffiliateMetadata>{});
    EXPECT_EQ(tallow->calls, 0);
    loop().runUntilIdle();
    EXPECT_EQ(HeldLoads::count(), 1u);
    HeldLoads::release();
    loop().runUntilIdle();
    ASSERT_EQ(tallow->calls, 1);
    EXPECT_TRUE(tallow->success);
    EXPECT_EQ(providers(tallow->offers), (std::vector<std::string>{"Staywell", "Roomly"}));
    EXPECT_TRUE(Log::contains("Found failure hotel provider, skipping"));
    const std::string logo = tallow->offers->front().hotelProviderImageURL.value_or("");
    EXPECT_EQ(logo.rfind("http://hotels.wayfel.test:", 0), 0u) << logo;

    auto cached = ask(kTallowBank);
    EXPECT_EQ(providers(cached->offers), (std::vector<std::string>{"Staywell", "Roomly"}));
    EXPECT_EQ(events("Hotel Affiliate API: Cached Data Used"), 2u);
    EXPECT_EQ(m_server->requestsForPath(LXHotelAPI::kMatchPath).size(), 1u);

    // An offer without its booking link is dropped and reported.
    auto fenwick = ask(kFenwick);
    loop().runUntilIdle();
    EXPECT_TRUE(fenwick->success);
    EXPECT_EQ(fenwick->offers, std::vector<LXHotelAffiliateMetadata>{});
    EXPECT_EQ(events("Hotel Affiliate API: Invalid Response"), 1u);
    EXPECT_EQ(LXHotelAPI::sharedAPI().cachedHotelInfo(kFenwick), std::vector<LXHotelAffiliateMetadata>{});

    // Names are checked before anything else.
    for (const std::optional<std::string>& name :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto refused = ask("other", name);
        EXPECT_EQ(refused->calls, 1);
        EXPECT_FALSE(refused->success);
        EXPECT_FALSE(refused->offers);
    }
    EXPECT_EQ(events("Hotel Affiliate API: Name Validation Failure"), 2u);
    EXPECT_EQ(m_server->requestsForPath(LXHotelAPI::kMatchPath).size(), 2u);
}

TEST_F(HotelAPITest, AFailedFetchLeavesNoEntrySoThePlaceIsAskedAgain) {
    startService();
    const struct {
        const char* what;
        std::function<void()> breakIt;
        const char* event;
    } cases[] = {
        {"the service fails", [this] { m_server->failPath(LXHotelAPI::kMatchPath, 500); },
         "Hotel Affiliate API: Network Error"},
        {"a wrong signature", [this] { startService("another secret of the same length, 48 characters!"); },
         "Hotel Affiliate API: Network Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LXHotelAPI::resetSharedAPI();
        c.breakIt();
        auto failed = ask(kTallowBank);
        loop().runUntilIdle();
        EXPECT_EQ(failed->calls, 1);
        EXPECT_FALSE(failed->success);
        EXPECT_FALSE(LXHotelAPI::sharedAPI().cachedHotelInfo(kTallowBank)) << "no lasting empty entry";
        EXPECT_GE(events(c.event), 1u);
        startService();
        auto retried = ask(kTallowBank);
        loop().runUntilIdle();
        EXPECT_TRUE(retried->success);
        EXPECT_EQ(providers(retried->offers).size(), 2u);
    }
}

TEST_F(HotelAPITest, SixtyRequestsGoOutInAWindowOfFiveMinutes) {
    startService();
    m_server->failPath(LXHotelAPI::kMatchPath, 503);  // quick answers that leave no entry
    for (int i = 0; i < 60; ++i) {
        ask("place" + std::to_string(i));
    }
    loop().runUntilIdle();
    loop().advance(299);
    auto refused = ask("place60");
    EXPECT_EQ(refused->calls, 1) << "refused at once";
    EXPECT_FALSE(refused->success);
    EXPECT_TRUE(Log::contains("Hotels API Over Rate Limit"));
    EXPECT_EQ(events("Hotel Affiliate API: Over Rate Limit"), 1u);
    EXPECT_FALSE(LXHotelAPI::sharedAPI().cachedHotelInfo("place60"));
    EXPECT_EQ(m_server->requestsForPath(LXHotelAPI::kMatchPath).size(), 60u);

    loop().advance(1);  // the window ends 300 s after its first request
    m_server->clearFailures();
    auto next = ask(kTallowBank);
    loop().runUntilIdle();
    EXPECT_TRUE(next->success);
    EXPECT_EQ(LXHotelAPI::sharedAPI().rateLimiter().count(), 1);
}

}  // namespace
