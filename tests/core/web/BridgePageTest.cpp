// The bridge against a hosted page served over real HTTP behind Basic login
// and run in JavaScriptCore: a test page that answers every call with the
// arguments it received, and the stand-in page the host serves.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/web/LXBridgeUIWebView.h"
#include "core/web/LXJavascriptBridge.h"
#include "host/standins/StandInServer.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/mapview/PanoramaService.h"
#include "platform/mapview/PanoramaView.h"
#include "platform/net/HostMap.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "platform/settings/Settings.h"
#include "tests/core/web/BridgeTestSupport.h"
#include "tests/support/WayfelTest.h"

namespace {

constexpr const char* kPassword = "Zq8RbT2mXw4LpN6vHc1KsJ9dYf3GaE7u";
constexpr const char* kPageHostName = "pages.wayfel.test";

std::string text(const char* key) {
    return NSBundle::mainBundle().localizedStringForKey(key, "", "");
}

class BridgePageTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        LXJavascriptBridge::resetSharedBridge();
        LXJavascriptBridge::setTestSeams({});
    }
    void TearDown() override {
        LXJavascriptBridge::resetSharedBridge();
        loop().runUntilIdle();
        HostMap::shared().reset();
        if (m_server) {
            m_server->stop();
        }
        WayfelTest::TearDown();
    }

    // Serves `resourceDir` (the stand-in page when empty) as the page host.
    StandInServer& serve(const std::filesystem::path& resourceDir) {
        StandInServer::Options options;
        options.password = kPassword;
        options.resourceDir = resourceDir;
        m_server = std::make_unique<StandInServer>(options);
        int port = m_server->start();
        EXPECT_GT(port, 0);
        EXPECT_TRUE(HostMap::shared().map(kPageHostName, port, "127.0.0.1", port));
        Settings& settings = Settings::shared();
        settings.set("hosts.page", "http://" + std::string(kPageHostName) + ":" + std::to_string(port));
        settings.set("hosts.pageDomain", "wayfel.test");
        settings.set("page.password", kPassword);
        settings.set("edition0.googleBrowserKey", "DEMOkey0123456789abcdefghijklmnopqrstuv");
        return *m_server;
    }
    StandInServer& serveEchoPage() { return serve(testData() / "echo_page"); }

    LXJavascriptBridge& bridge() { return LXJavascriptBridge::sharedBridge(); }
    UIWebView& webView() { return dynamic_cast<LXBridgeUIWebView&>(*bridge().webView()).webView(); }

    // Runs the loop (and the network) until `done`; false when it never came.
    bool settle(const std::function<bool()>& done) {
        for (int turn = 0; turn < 200 && !done(); ++turn) {
            loop().runUntilIdle();
            if (!done()) {
                loop().advance(0.01);
            }
        }
        return done();
    }
    bool pageReady() {
        bridge().forceLoad();
        return settle([&] { return bridge().apiIsLoaded(); });
    }
    // Scripts the app evaluated since `from`, without the readiness probes.
    std::vector<std::string> scriptsSince(size_t from) {
        const auto& all = webView().evaluatedScripts();
        std::vector<std::string> scripts;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i] != LXBridgeScripts::kReadinessProbe) {
                scripts.push_back(all[i]);
            }
        }
        return scripts;
    }

    int port() const { return m_server->port(); }

private:
    std::unique_ptr<StandInServer> m_server;
};

TEST_F(BridgePageTest, TheFirstLoadLogsInThenTheHandshakeRunsTheParkedRequest) {
    StandInServer& server = serveEchoPage();
    Outcome details;
    std::string code = bridge().getDetailsForPlacesLocationWithKey("place-1", details.completion());
    ASSERT_EQ(bridge().blockCodesToRunOnLoad().size(), 1u);
    ASSERT_TRUE(settle([&] { return details.calls > 0; }));

    ASSERT_TRUE(details.result) << details.error.value_or("");
    EXPECT_EQ((*details.result)["args"], nlohmann::json({"place-1", code}));
    EXPECT_EQ((*details.result)["imperial"], false);
    EXPECT_EQ((*details.result)["region"], "GB");
    EXPECT_EQ(scriptsSince(0), (std::vector<std::string>{
                                   "shouldUseImperialUnits = false;",
                                   "setRegion(\"GB\");",
                                   "getDetailsForPlaceWithKey(\"place-1\", \"" + code + "\")",
                               }));

    // The page was refused until the login was stored, then loaded with it.
    auto pageRequests = server.requestsForPath("/javscriptapi2.html");
    ASSERT_FALSE(pageRequests.empty());
    EXPECT_EQ(pageRequests.front().status, 401);
    EXPECT_FALSE(pageRequests.front().sentCredentials);
    EXPECT_EQ(pageRequests.back().status, 200);
    EXPECT_TRUE(pageRequests.back().authorized);
    EXPECT_EQ(pageRequests.back().query.at("region"), "GB");
    EXPECT_EQ(pageRequests.back().query.at("key"), "DEMOkey0123456789abcdefghijklmnopqrstuv");
    EXPECT_EQ(pageRequests.back().host, std::string(kPageHostName) + ":" + std::to_string(port()));

    NSURLProtectionSpace space{kPageHostName, port(), "http", "Wayfel", kNSURLAuthenticationMethodHTTPBasic};
    auto stored =
        NSURLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(space);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (NSURLCredential{"default", kPassword, NSURLCredentialPersistence::Permanent}));
    struct stat info {};
    ASSERT_EQ(stat(NSURLCredentialStorage::storageFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    for (const std::string& line : Log::lines()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        if (line.rfind("LXJavascriptBridge", 0) == 0) {
            EXPECT_EQ(line.find("DEMOkey0123456789"), std::string::npos) << line;
        }
    }

    // The next launch finds the login stored and loads the page once.
    LXJavascriptBridge::resetSharedBridge();
    relaunch();
    Log::clear();
    ASSERT_TRUE(settle([&] { return bridge().apiIsLoaded(); }));
    auto lines = Log::lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("Loading JS Web API") != std::string::npos; }),
        1);
}

TEST_F(BridgePageTest, AFirstLoadAsksForThePageOnlyOnceItsLoginHasEnded) {
    StandInServer& server = serveEchoPage();
    NSURLCredentialStorage& storage = NSURLCredentialStorage::sharedCredentialStorage();
    const NSURLProtectionSpace space{kPageHostName, port(), "http", "Wayfel", kNSURLAuthenticationMethodHTTPBasic};
    // Were the two to race, the network's threads would decide: a few first loads in a row.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        LXJavascriptBridge::resetSharedBridge();
        for (const auto& [user, credential] : storage.credentialsForProtectionSpace(space)) {
            storage.removeCredential(credential, space);
        }
        server.clearRequests();
        Log::clear();
        ASSERT_TRUE(settle([&] { return bridge().apiIsLoaded(); }));
        std::vector<int> statuses;
        for (const StandInRequest& request : server.requestsForPath("/javscriptapi2.html")) {
            statuses.push_back(request.status);
        }
        // The login's connection is refused, then logs in; only then does the page ask, and log in.
        EXPECT_EQ(statuses, (std::vector<int>{401, 200, 401, 200}));
        auto lines = Log::lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("Loading JS Web API") != std::string::npos; }),
                  1);
        EXPECT_FALSE(Log::contains("JSAPI Connection Failed"));
    }
}

TEST_F(BridgePageTest, EveryArgumentReachesThePageAsDataOfItsType) {
    serveEchoPage();
    ASSERT_TRUE(pageReady());
    const std::vector<std::string> corpus = {
        "coffee",
        "Café Nero, Piccadilly",
        "McDonald's",
        "x\"); evil(); (\"",
        "x'); evil(); ('",
        "\\\"); evil(); //",
        "\\'); evil(); //",
        "\"+evil()+\"",
        "'+evil()+'",
        "\\",
        "line\nbreak\r\ttab",
        "\u2028evil()\u2029",
        std::string("nul\0byte", 8),
        "</script><script>evil()</script>",
        "${evil()}",
        "%22); evil(); (%22",
        "https://pages.wayfel.test/elsewhere",
        "wayfel+://runBlock/1/SUCCESS/x",
        "東京駅 🚉",
    };
    CoordinateBounds bounds({51.5, -0.2}, {51.6, -0.1});
    const std::string b = "51.500000,-0.200000,51.600000,-0.100000";
    for (const std::string& hostile : corpus) {
        std::vector<Outcome> outcomes(6);
        // In an order in which no request forgets another.
        std::vector<std::string> codes = {
            bridge().searchWithQuery(hostile, bounds, outcomes[0].completion()),
            bridge().radarSearchWithType(hostile, bounds, outcomes[1].completion()),
            bridge().getDetailsForPlacesLocationWithKey(hostile, outcomes[2].completion()),
            bridge().autocompleteWithQuery(hostile, 4, outcomes[3].completion()),
            bridge().requestDirectionsFrom(hostile, hostile, "TRANSIT", true, false, std::nullopt,
                                           int64_t{1433160000000}, outcomes[4].completion()),
            bridge().autocompleteDirectionsWithQuery(hostile, -2, outcomes[5].completion()),
        };
        ASSERT_TRUE(settle([&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const Outcome& o) { return o.calls > 0; });
        })) << hostile;
        const std::vector<nlohmann::json> expected = {
            {hostile, b, codes[0]},
            {hostile, b, codes[1]},
            {hostile, codes[2]},
            {hostile, 4, codes[3], "0.000000,0.000000,0.000000,0.000000"},
            {hostile, hostile, "TRANSIT", true, false, nullptr, 1433160000000, codes[4]},
            {hostile, -2, codes[5]},
        };
        for (size_t i = 0; i < outcomes.size(); ++i) {
            ASSERT_TRUE(outcomes[i].result) << hostile << " #" << i << " " << outcomes[i].error.value_or("");
            EXPECT_EQ((*outcomes[i].result)["args"], expected[i]) << hostile << " #" << i;
        }
        EXPECT_EQ(webView().stringByEvaluatingJavaScriptFromString("String(evilCalls)"), "0") << hostile;
        loop().advance(LXJavascriptBridge::kRetention);
    }

    Outcome ranged;
    Outcome plain;
    bridge().checkStreetViewAvaliablilityAtCoordinate({51.507351, -0.127758}, 35, ranged.completion());
    bridge().checkStreetViewAvaliablilityAtCoordinate({51.507351, -0.127758}, 0, plain.completion());
    ASSERT_TRUE(settle([&] { return ranged.calls > 0 && plain.calls > 0; }));
    EXPECT_EQ(ranged.result, nlohmann::json("pano/51.507351,-0.127758/35"));
    EXPECT_EQ(plain.result, nlohmann::json("pano/51.507351,-0.127758"));
}

TEST_F(BridgePageTest, ErrorsRepairsRetentionAndSupersessionThroughThePage) {
    serveEchoPage();
    ASSERT_TRUE(pageReady());
    CoordinateBounds bounds({1, 1}, {2, 2});
    Outcome noResults;
    Outcome unmapped;
    Outcome repaired;
    Outcome olderRadar;
    Outcome newerRadar;
    Outcome twice;
    Outcome late;
    bridge().getDetailsForPlacesLocationWithKey("__error:ZERO_RESULTS", noResults.completion());
    bridge().getDetailsForPlacesLocationWithKey("__error:BRAND_NEW", unmapped.completion());
    bridge().requestDirectionsFrom("__html", "b", "WALKING", false, false, std::nullopt, std::nullopt,
                                   repaired.completion());
    bridge().radarSearchWithType("cafe", bounds, olderRadar.completion());
    bridge().radarSearchWithType("bar", bounds, newerRadar.completion());
    bridge().getDetailsForPlacesLocationWithKey("__twice:2000", twice.completion());
    bridge().getDetailsForPlacesLocationWithKey("__twice:6000", late.completion());
    ASSERT_TRUE(settle([&] { return newerRadar.calls > 0 && late.calls > 0; }));

    EXPECT_EQ(noResults.error, text("ERROR_NOTICE_TEXT_NO_RESULTS"));
    EXPECT_EQ(unmapped.error, "BRAND_NEW");
    ASSERT_TRUE(repaired.result);
    EXPECT_EQ((*repaired.result)[0]["html"], "<b style=\"color:red\">Left</b>");
    EXPECT_EQ(olderRadar.calls, 0);
    EXPECT_EQ((*newerRadar.result)["args"][0], "bar");

    loop().advance(2.0);
    loop().runUntilIdle();
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(twice.result, nlohmann::json({{"again", true}}));
    loop().advance(4.0);
    loop().runUntilIdle();
    EXPECT_EQ(late.calls, 1);  // its second answer came after the five seconds
}

TEST_F(BridgePageTest, APageThatFailsToLoadFailsTheParkedRequests) {
    StandInServer& server = serveEchoPage();
    server.failPath("/javscriptapi2.html", 500);
    Outcome parked;
    bridge().searchWithQuery("q", CoordinateBounds({1, 1}, {2, 2}), parked.completion());
    ASSERT_TRUE(settle([&] { return parked.calls > 0; }));
    EXPECT_FALSE(parked.result);
    EXPECT_EQ(parked.error, text("ERROR_NOTICE_TEXT_UNKNOWN_ERROR"));
    EXPECT_TRUE(Log::contains("JSAPI Connection Failed: Error - "));
    EXPECT_FALSE(bridge().apiIsLoaded());

    // The next trigger tries again, and a request waits for that load.
    server.clearFailures();
    loop().advance(1);
    Outcome next;
    bridge().searchWithQuery("q", CoordinateBounds({1, 1}, {2, 2}), next.completion());
    ASSERT_TRUE(settle([&] { return next.calls > 0; }));
    EXPECT_TRUE(next.result);
}

TEST_F(BridgePageTest, AWrongPasswordFailsTheParkedRequestsWithoutLoopingOnTheLogin) {
    StandInServer& server = serveEchoPage();
    Settings::shared().set("page.password", "wrong");
    Outcome parked;
    bridge().searchWithQuery("q", CoordinateBounds({1, 1}, {2, 2}), parked.completion());
    ASSERT_TRUE(settle([&] { return parked.calls > 0; }));
    EXPECT_EQ(parked.error, text("ERROR_NOTICE_TEXT_UNKNOWN_ERROR"));
    loop().runUntilIdle();
    size_t asked = server.requestsForPath("/javscriptapi2.html").size();
    loop().advance(5);
    EXPECT_EQ(server.requestsForPath("/javscriptapi2.html").size(), asked);
    EXPECT_LE(asked, 6u);
}

TEST_F(BridgePageTest, ThePageCannotLeaveForFilesAndStaysLoaded) {
    serveEchoPage();
    ASSERT_TRUE(pageReady());
    webView().stringByEvaluatingJavaScriptFromString("location.href = 'file:///etc/passwd';");
    webView().stringByEvaluatingJavaScriptFromString("location.href = 'wayfel+://bogus/command';");
    loop().runUntilIdle();
    EXPECT_TRUE(Log::contains("a page from the network may not open")) << "refused before the bridge is asked";
    EXPECT_TRUE(Log::contains("UNKNOWN COMMS: bogus/command"));
    EXPECT_TRUE(bridge().apiIsLoaded());
    EXPECT_FALSE(webView().isLoading());
}

TEST_F(BridgePageTest, TheStandInPageAnswersWithPlaceRecords) {
    serve({});
    ASSERT_TRUE(pageReady());
    Outcome search;
    bridge().searchWithQuery("coffee", CoordinateBounds({51.45, -0.25}, {51.56, 0.0}), search.completion());
    ASSERT_TRUE(settle([&] { return search.calls > 0; }));
    ASSERT_TRUE(search.result) << search.error.value_or("");
    ASSERT_TRUE(search.result->is_array());
    for (const auto& place : *search.result) {
        EXPECT_TRUE(place.contains("title"));
        EXPECT_TRUE(place.contains("position"));
    }

    // The fixture brings its search index written out (scripts/make_fixture.py): it must be
    // exactly what the page's own word splitting and geometry make of each place, neighbourhood
    // and street.
    const std::string check = R"((function() {
        var index = function(text) { return WayfelPage.wordIndex(WayfelPage.words(text)); };
        var fixture = WayfelPage.places.fixture;
        var wrong = fixture.places.filter(function(place) {
            var types = [];
            place.types.forEach(function(type) {
                types = types.concat(WayfelPage.words(type.replace(/_/g, ' ')));
                (fixture.typeWords[type] || []).forEach(function(extra) {
                    types = types.concat(WayfelPage.words(extra));
                });
            });
            return place.titleIndex !== index(place.title) || place.addressIndex !== index(place.address) ||
                place.typeIndex !== WayfelPage.wordIndex(types);
        }).map(function(place) { return place.title; });
        fixture.hoods.forEach(function(hood) {
            if (hood.index !== index(hood.name)) {
                wrong.push(hood.name);
            }
        });
        fixture.streets.forEach(function(street) {
            var mid = WayfelPage.interpolate(WayfelPage.point(street.a[0], street.a[1]),
                                             WayfelPage.point(street.b[0], street.b[1]), 0.5);
            if (mid.lat !== street.mid.lat || mid.lng !== street.mid.lng) {
                wrong.push(street.name);
            }
        });
        return fixture.places.length > 0 && wrong.length === 0 ? 'agree' : 'differ: ' + wrong.join(', ');
    })())";
    EXPECT_EQ(webView().stringByEvaluatingJavaScriptFromString(check), "agree");
}

TEST_F(BridgePageTest, ThePagesStreetLevelAnswersAndThePanoramaViewsMovesAgree) {
    serve({});
    ASSERT_TRUE(pageReady());
    struct Case {
        CLLocationCoordinate2D where;
        int32_t range;  // 0: the page's own reach, as far as a move without a radius
    };
    const Case cases[] = {
        {{51.513, -0.13}, 0},        // inside a covered area
        {{51.517402, -0.13}, 0},     // 40 m past its edge
        {{51.517402, -0.13}, 30},    // ... out of a shorter reach
        {{51.5235, -0.104}, 35},     // another area
        {{51.518, -0.115}, 700},     // between two areas, the nearer wins
        {{51.45, -0.3}, 1000},       // nowhere near
        {{51.496958, -0.098658}, 0}, // a corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.where.latitude) + "," + std::to_string(c.where.longitude) + " within " +
                     std::to_string(c.range));
        Outcome check;
        bridge().checkStreetViewAvaliablilityAtCoordinate(c.where, c.range, check.completion());
        ASSERT_TRUE(settle([&] { return check.calls > 0; }));
        PanoramaService::Result move = PanoramaService::shared().panoramaNearCoordinate(
            c.where, c.range > 0 ? c.range : PanoramaView::kDefaultSearchRadius);
        ASSERT_FALSE(move.error);
        if (move.panorama) {
            ASSERT_TRUE(check.result) << check.error.value_or("");
            EXPECT_EQ(check.result->get<std::string>(), move.panorama->panoramaID);
            EXPECT_TRUE(PanoramaService::shared().panoramaWithID(move.panorama->panoramaID).panorama);
        } else {
            EXPECT_FALSE(check.result) << check.result->dump();
        }
    }
}

}  // namespace
