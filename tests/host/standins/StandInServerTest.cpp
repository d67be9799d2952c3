#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "host/standins/StandInServer.h"
#include "platform/crypto/Crypto.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/WayfelTest.h"

namespace {

// A test-only password of the page's form (32 letters and digits).
constexpr const char* kPassword = "Zq4Tn8Wk2Lm6Rp0Xv3Yb7Hc1Jd5Fg9Se";
constexpr const char* kPage = "/javscriptapi2.html";

// Builds a Basic Authorization value by base64-encoding "user:password".
std::string basic(const std::string& userAndPassword) {
    return "Basic " + base64Encode(Bytes(userAndPassword.begin(), userAndPassword.end()));
}

class StandInServerTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        m_server = std::make_unique<StandInServer>(StandInServer::Options{.password = kPassword});
        ASSERT_GT(m_server->start(), 0);
    }
    void TearDown() override {
        m_server.reset();
        WayfelTest::TearDown();
    }

    httplib::Result get(const std::string& target, const std::string& authorization) {
        httplib::Client client("127.0.0.1", m_server->port());
        httplib::Headers headers;
        // An empty string means no header at all, unlike basic("default:"), which sends empty
        // credentials.
        if (!authorization.empty()) {
            headers.emplace("Authorization", authorization);
        }
        return client.Get(target, headers);
    }
    httplib::Result getWithLogin(const std::string& target) {
        return get(target, basic(std::string("default:") + kPassword));
    }

    std::unique_ptr<StandInServer> m_server;
};

TEST_F(StandInServerTest, LoginGuardsThePageAndItsScripts) {
    const std::string right = basic(std::string("default:") + kPassword);
    // Only user default with the exact password passes; a wrong user, a wrong or longer password,
    // malformed base64 and a non-Basic scheme are all 401, while the scheme name matches
    // case-insensitively, as the lowercase basic case shows.
    const struct {
        const char* path;
        std::string authorization;
        int status;
    } cases[] = {
        {kPage, "", 401},
        {kPage, basic("default:wrong"), 401},
        {kPage, basic(std::string("admin:") + kPassword), 401},
        {kPage, basic(std::string("default:") + kPassword + "x"), 401},
        {kPage, "Basic not*base64", 401},
        {kPage, "Bearer " + std::string(kPassword), 401},
        {kPage, right, 200},
        {kPage, "basic " + right.substr(6), 200},
        {"/page/fixture.js", "", 401},
        {"/page/fixture.js", right, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with '" + c.authorization + "'");
        const httplib::Result result = get(c.path, c.authorization);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // Every refusal must carry the Basic challenge in WWW-Authenticate.
        if (c.status == 401) {
            EXPECT_EQ(result->get_header_value("WWW-Authenticate"), "Basic realm=\"Wayfel\"");
        }
    }
}

TEST_F(StandInServerTest, EmptyPasswordRefusesEveryLogin) {
    // A server configured with an empty password doesn't accept an empty one either.
    StandInServer open(StandInServer::Options{.password = ""});
    ASSERT_GT(open.start(), 0);
    httplib::Client client("127.0.0.1", open.port());
    const httplib::Result result = client.Get(kPage, {{"Authorization", basic("default:")}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
}

TEST_F(StandInServerTest, RecordsEveryRequestWithItsQueryLoginAndStatus) {
    ASSERT_TRUE(get("/javscriptapi2.html?region=GB&key=browser%20key", ""));
    // The repeated region keeps its first value, GB, and %20 decodes to a space, as the query
    // check below shows.
    ASSERT_TRUE(getWithLogin("/javscriptapi2.html?region=GB&key=browser%20key&region=US"));
    ASSERT_TRUE(getWithLogin("/page/nothing.js"));
    ASSERT_TRUE(get(kPage, basic("admin:guess")));

    const std::vector<StandInRequest> all = m_server->requests();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_FALSE(all[0].sentCredentials);
    EXPECT_FALSE(all[0].authorized);
    EXPECT_EQ(all[0].user, "");
    EXPECT_EQ(all[1].user, "default");
    // A refused login still names its user; the password is never kept.
    EXPECT_EQ(all[3].user, "admin");
    EXPECT_FALSE(all[3].authorized);
    EXPECT_EQ(all[0].status, 401);
    EXPECT_EQ(all[1].method, "GET");
    EXPECT_EQ(all[1].path, kPage);
    EXPECT_EQ(all[1].query, (std::map<std::string, std::string>{{"key", "browser key"}, {"region", "GB"}}));
    EXPECT_EQ(all[1].host, "127.0.0.1:" + std::to_string(m_server->port()));
    EXPECT_TRUE(all[1].sentCredentials);
    EXPECT_TRUE(all[1].authorized);
    EXPECT_EQ(all[1].status, 200);
    // Request 2 asked for a script that doesn't exist, so it is logged with 404.
    EXPECT_EQ(all[2].status, 404);
    // Requests 0, 1 and 3 all hit kPage with different queries, so requestsForPath counts three;
    // the query is not part of the path.
    EXPECT_EQ(m_server->requestsForPath(kPage).size(), 3u);

    m_server->clearRequests();
    EXPECT_TRUE(m_server->requests().empty());
}

TEST_F(StandInServerTest, ServesEveryScriptThePageNamesAndNothingElse) {
    const httplib::Result page = getWithLogin(kPage);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // Collects every script src the page names; each must be served with the JavaScript content
    // type and a non-empty body.
    const std::regex script("<script src=\"([^\"]+)\"></script>");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(page->body.begin(), page->body.end(), script);
         it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1].str());
    }
    EXPECT_TRUE(names.count("page/fixture.js"));
    EXPECT_TRUE(names.count("page/main.js"));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const httplib::Result result = getWithLogin("/" + name);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/javascript; charset=utf-8");
        EXPECT_FALSE(result->body.empty());
    }

    for (const char* outside :
         {"/page/missing.js", "/page/..%2Fjavscriptapi2.html", "/page/../javscriptapi2.html",
          "/page/fixture.json", "/standins/javscriptapi2.html", "/"}) {
        SCOPED_TRACE(outside);
        const httplib::Result result = getWithLogin(outside);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
    }
    httplib::Client client("127.0.0.1", m_server->port());
    // The page answers only GET; a POST gets 405.
    const httplib::Result post = client.Post(kPage, "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
}

TEST_F(StandInServerTest, FailedPathsAnswerTheirStatusAfterTheLoginUntilCleared) {
    m_server->failPath(kPage, 500);
    EXPECT_EQ(getWithLogin(kPage)->status, 500);
    // The login is checked before the injected failure, so without it the answer is still 401.
    EXPECT_EQ(get(kPage, "")->status, 401);
    // A failure on one path leaves the others alone.
    EXPECT_EQ(getWithLogin("/page/util.js")->status, 200);

    // kAnyPath applies to every path; clearFailures() removes both failures.
    m_server->failPath(StandInServer::kAnyPath, 503);
    EXPECT_EQ(getWithLogin("/page/util.js")->status, 503);

    m_server->clearFailures();
    EXPECT_EQ(getWithLogin(kPage)->status, 200);
}

TEST_F(StandInServerTest, HeldRequestIsAnsweredOnlyAfterRelease) {
    // Held requests stay unanswered until release(); the client runs on its own thread so the test
    // can inspect the server meanwhile.
    m_server->holdPath(kPage);
    int status = 0;
    std::thread client([&] {
        if (const httplib::Result result = getWithLogin(kPage)) {
            status = result->status;
        }
    });
    // Waits until one request is held, so the checks below see it in flight.
    ASSERT_TRUE(m_server->waitForHeldRequests(1));
    EXPECT_EQ(m_server->heldRequestCount(), 1u);
    // A held request enters the log only once it is answered.
    EXPECT_TRUE(m_server->requestsForPath(kPage).empty());
    EXPECT_EQ(getWithLogin("/page/main.js")->status, 200);  // other paths flow meanwhile

    m_server->release();
    client.join();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(m_server->heldRequestCount(), 0u);
    // Once released, the request is answered normally and logged once.
    EXPECT_EQ(m_server->requestsForPath(kPage).size(), 1u);
}

TEST_F(StandInServerTest, StopLetsHeldRequestsGoAndClosesThePort) {
    // With every path held, stop() must still let the client's request finish, or join() below
    // would hang.
    m_server->holdPath(StandInServer::kAnyPath);
    std::thread client([&] { getWithLogin(kPage); });
    ASSERT_TRUE(m_server->waitForHeldRequests(1));
    const int port = m_server->port();
    m_server->stop();
    client.join();

    httplib::Client late("127.0.0.1", port);
    // After stop() the port refuses connections, so the Result is empty.
    EXPECT_FALSE(late.Get(kPage));
}

TEST_F(StandInServerTest, EachServerHasItsOwnLoopbackPort) {
    StandInServer other(StandInServer::Options{.password = kPassword});
    ASSERT_GT(other.start(), 0);
    EXPECT_NE(other.port(), m_server->port());
    // A second start() on a running server returns its existing port.
    EXPECT_EQ(other.start(), other.port());
    EXPECT_EQ(m_server->baseURL(), "http://127.0.0.1:" + std::to_string(m_server->port()));
}

// The page answers from this data set; these are the promises the app and the
// nearby-search screen lean on.
class StandInFixtureTest : public WayfelTest {};

TEST_F(StandInFixtureTest, PlacesAreFictionalLondonPlacesCoveringEveryNearbyType) {
    // Reads the bundled fixture script and parses the text from its first { to its last } as JSON,
    // so any script around the object is ignored; the parse is told not to throw, and a failure
    // shows as a discarded value.
    const std::filesystem::path path =
        NSBundle::mainBundle().resourcePath() / "standins" / "page" / "fixture.js";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    // The data set must stay under 1 MiB.
    EXPECT_LT(script.size(), 1024u * 1024u);
    const size_t open = script.find('{');
    const size_t close = script.rfind('}');
    ASSERT_NE(open, std::string::npos);
    const nlohmann::json fixture =
        nlohmann::json::parse(script.substr(open, close - open + 1), nullptr, false);
    ASSERT_FALSE(fixture.is_discarded());

    // Phone numbers and websites, when present, must match these forms exactly.
    const std::regex phoneForm(R"(\+44 20 7946 0\d{3})");
    const std::regex websiteForm(R"(http://[a-z0-9-]+\.example\.com/)");
    const nlohmann::json& places = fixture["places"];
    EXPECT_GE(places.size(), 200u);
    std::set<std::string> keys, titles, phones, types;
    for (const nlohmann::json& place : places) {
        SCOPED_TRACE(place.value("title", std::string()));
        keys.insert(place.at("key").get<std::string>());
        titles.insert(place.at("title").get<std::string>());
        // Each place lies inside a box of latitudes 51.38 to 51.62 and longitudes -0.35 to 0.15.
        EXPECT_GT(place.at("lat").get<double>(), 51.38);
        EXPECT_LT(place.at("lat").get<double>(), 51.62);
        EXPECT_GT(place.at("lng").get<double>(), -0.35);
        EXPECT_LT(place.at("lng").get<double>(), 0.15);
        EXPECT_FALSE(place.at("address").get<std::string>().empty());
        if (place.contains("phone")) {
            const std::string phone = place["phone"];
            EXPECT_TRUE(std::regex_match(phone, phoneForm)) << phone;
            phones.insert(phone);
        }
        if (place.contains("website")) {
            EXPECT_TRUE(std::regex_match(place["website"].get<std::string>(), websiteForm));
        }
        for (const nlohmann::json& type : place.at("types")) {
            types.insert(type.get<std::string>());
        }
    }
    // Sets drop duplicates, so matching sizes mean every key and every title is unique.
    EXPECT_EQ(keys.size(), places.size());
    EXPECT_EQ(titles.size(), places.size());
    // Each type the nearby search offers must appear on at least one place.
    for (const char* nearbyType : {"lodging",       "restaurant",
                                   "cafe",          "bar",
                                   "meal_takeaway", "grocery_or_supermarket",
                                   "liquor_store",  "laundry",
                                   "atm",           "bank",
                                   "pharmacy",      "hospital",
                                   "police",        "gas_station",
                                   "post_office",   "parking",
                                   "car_repair",    "car_wash",
                                   "train_station", "subway_station",
                                   "bus_station",   "taxi_stand",
                                   "airport",       "movie_theater",
                                   "park",          "bowling_alley",
                                   "casino",        "shopping_mall",
                                   "gym",           "library",
                                   "zoo",           "veterinary_care",
                                   "electrician",   "locksmith",
                                   "florist",       "travel_agency"}) {
        EXPECT_TRUE(types.count(nearbyType)) << nearbyType;
    }
}

}  // namespace
