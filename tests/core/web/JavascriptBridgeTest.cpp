#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/managers/LXMapOverlayManager.h"
#include "core/web/LXJavascriptBridge.h"
#include "core/web/NSString_LX_CoordinateBounds.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapView.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "platform/net/NSURLError.h"
#include "platform/reachability/Reachability.h"
#include "tests/core/web/BridgeTestSupport.h"

namespace {

std::string text(const char* key) {
    return NSBundle::mainBundle().localizedStringForKey(key, "", "");
}

class JavascriptBridgeTest : public BridgeTestBase {};

TEST_F(JavascriptBridgeTest, CreationLoadsThePageOnceWithItsAddressAndLogin) {
    AnalyticsClient::sharedClient().startSession("KEY");
    FakeBridgePage& p = page();
    ASSERT_EQ(p.loads.size(), 1u);
    const NSURLRequest& load = p.loads[0];
    EXPECT_EQ(load.url,
              "https://pages.wayfel.example/"
              "javscriptapi2.html?region=GB&key=DEMOkey0123456789abcdefghijklmnopqrstuv");
    EXPECT_EQ(load.cachePolicy, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(load.timeoutInterval, 0);
    EXPECT_EQ(p.stops, 1);
    ASSERT_EQ(loginRequests.size(), 1u);
    EXPECT_EQ(loginRequests[0].url, load.url);
    EXPECT_FALSE(bridge().region());
    EXPECT_EQ(bridge().lastLoadDate(), loop().now());
    EXPECT_TRUE(Log::contains("LXJavascriptBridge::init [Line"));
    EXPECT_TRUE(Log::contains("Shared Bridge Initialised"));
    EXPECT_TRUE(Log::contains("Loading JS Web API"));
    auto names = AnalyticsClient::sharedClient().eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Loading JS API from hosting"), 1);
}

TEST_F(JavascriptBridgeTest, ThePageAddressComesFromSettingsWithEscapedValues) {
    struct Case {
        std::string host;
        std::string key;
        std::optional<std::string> address;
    };
    const std::vector<Case> cases = {
        {"pages.wayfel.example", "K", "https://pages.wayfel.example/javscriptapi2.html?region=GB&key=K"},
        {"http://127.0.0.1:8123/", "K", "http://127.0.0.1:8123/javscriptapi2.html?region=GB&key=K"},
        {" https://pages.wayfel.example/base// ", "a b&c=d#e",
         "https://pages.wayfel.example/base/javscriptapi2.html?region=GB&key=a%20b%26c%3Dd%23e"},
        {"ftp://pages.wayfel.example", "K", std::nullopt},
        {"", "K", std::nullopt},
    };
    for (const auto& c : cases) {
        Settings::shared().set("hosts.page", c.host);
        Settings::shared().set("edition0.googleBrowserKey", c.key);
        EXPECT_EQ(bridge().pageAddress(), c.address) << c.host;
    }
    changeDevice([](DeviceProfile& d) { d.localeIdentifier = "en"; });
    Settings::shared().set("hosts.page", "pages.wayfel.example");
    Settings::shared().set("edition0.googleBrowserKey", "K");
    EXPECT_EQ(bridge().pageAddress(), "https://pages.wayfel.example/javscriptapi2.html?region=US&key=K");
}

TEST_F(JavascriptBridgeTest, WithoutAPageHostNothingLoadsAndOneLineSaysWhy) {
    Settings::resetShared();
    FakeBridgePage& p = page();
    bridge().forceLoad();
    loop().advance(1);
    bridge().forceLoad();
    EXPECT_TRUE(p.loads.empty());
    auto lines = Log::lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("hosts.page") != std::string::npos; }),
              1);
}

TEST_F(JavascriptBridgeTest, LoadsAreThrottledOnTheRunLoopClock) {
    FakeBridgePage& p = page();  // the first load, at creation
    loop().advance(0.1);
    bridge().loadHTMLBridge();
    loop().advance(0.05);  // exactly 0.15 s after the first
    bridge().loadHTMLBridge();
    EXPECT_EQ(p.loads.size(), 1u);
    loop().advance(0.05);
    bridge().loadHTMLBridge();
    EXPECT_EQ(p.loads.size(), 2u);
    EXPECT_EQ(bridge().lastLoadDate(), loop().now());
}

TEST_F(JavascriptBridgeTest, ForceLoadLoadsOnlyWhatIsNeitherLoadedNorLoading) {
    FakeBridgePage& p = page();
    loop().advance(1);
    bridge().forceLoad();  // still loading the page
    EXPECT_EQ(p.loads.size(), 1u);
    EXPECT_FALSE(Log::contains("JS Web API Not Loaded"));

    pageReady();
    bridge().forceLoad();
    EXPECT_EQ(p.loads.size(), 1u);

    struct Case {
        std::string url;
        bool loading;
    };
    const std::vector<Case> cases = {
        {"https://pages.wayfel.example/javscriptapi2.html?region=GB&key=K", true},
        {"https://static.wayfel.example/v2/javscriptapi2.html", true},
        {"https://pages.wayfel.example/other.html?javscriptapi2.html", false},
        {"https://evil.example/javscriptapi2.html?host=wayfel.example", false},
        {"https://wayfel.example.evil.example/javscriptapi2.html", false},
    };
    for (const auto& c : cases) {
        p.ready = false;
        p.loading = true;
        p.current = NSURLRequest::requestWithURL(c.url);
        EXPECT_EQ(bridge().apiIsLoading(), c.loading) << c.url;
    }
    p.loading = false;
    EXPECT_FALSE(bridge().apiIsLoading());
    loop().advance(1);
    bridge().forceLoad();
    EXPECT_EQ(p.loads.size(), 2u);
    EXPECT_TRUE(Log::contains("LXJavascriptBridge::forceLoad [Line"));
    EXPECT_TRUE(Log::contains("JS Web API Not Loaded"));
    EXPECT_EQ(bridge().forceLoadCount(), 3);
}

TEST_F(JavascriptBridgeTest, AParkedRequestRunsAfterUnitsAndRegionAtTheHandshakeAndOnlyOnce) {
    FakeBridgePage& p = page();
    bridge().updateCurrentRegion();  // told while the page still loads: wasted on it
    ASSERT_EQ(bridge().region(), "GB");
    p.scripts.clear();

    Outcome outcome;
    std::string code = bridge().searchWithQuery("coffee", CoordinateBounds({51.5, -0.2}, {51.6, -0.1}),
                                                outcome.completion());
    EXPECT_TRUE(p.scripts.empty());
    EXPECT_EQ(bridge().blockCodesToRunOnLoad().size(), 1u);
    EXPECT_NE(bridge().blockCodesToRunOnLoad()[0], code);
    EXPECT_EQ(bridge().waitingCount(), 2u);

    pageReady();
    EXPECT_EQ(p.scripts,
              (std::vector<std::string>{
                  "shouldUseImperialUnits = false;",
                  "setRegion(\"GB\");",
                  "textSearchWithBounds(\"coffee\", \"51.500000,-0.200000,51.600000,-0.100000\", \"" + code +
                      "\");",
              }));
    EXPECT_TRUE(bridge().blockCodesToRunOnLoad().empty());
    EXPECT_EQ(bridge().waitingCount(), 1u);  // the parked run block is gone, the result block waits

    p.scripts.clear();
    EXPECT_FALSE(navigate("wayfel+://load_complete"));
    EXPECT_EQ(p.scripts, (std::vector<std::string>{"shouldUseImperialUnits = false;", "setRegion(\"GB\");"}));

    answer(code, "SUCCESS", "%5B%5D");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, nlohmann::json::array());
}

TEST_F(JavascriptBridgeTest, TheGateAnswersAtOnceWithoutNetworkOrWithThePageReady) {
    FakeBridgePage& p = page();
    Reachability::shared().setSimulatedStatus(NotReachable);
    loop().advance(1);
    Outcome offline;
    bridge().radarSearchWithType("cafe", CoordinateBounds({1, 1}, {2, 2}), offline.completion());
    EXPECT_EQ(offline.calls, 1);
    EXPECT_FALSE(offline.result);
    EXPECT_EQ(offline.error, text("ERROR_NOTICE_TEXT_NO_NETWORK_CONNECTION"));
    EXPECT_EQ(offline.error, "No network connection.");
    EXPECT_TRUE(p.scripts.empty());
    EXPECT_TRUE(bridge().blockCodesToRunOnLoad().empty());
    EXPECT_EQ(bridge().waitingCount(), 0u);
    EXPECT_EQ(p.loads.size(), 1u);

    Reachability::shared().setSimulatedStatus(ReachableViaWWAN);
    pageReady();
    p.scripts.clear();
    Outcome online;
    std::string code = bridge().getDetailsForPlacesLocationWithKey("KEY1", online.completion());
    EXPECT_EQ(p.scripts, (std::vector<std::string>{"getDetailsForPlaceWithKey(\"KEY1\", \"" + code + "\")"}));
    EXPECT_EQ(online.calls, 0);
}

TEST_F(JavascriptBridgeTest, EveryRequestKindEvaluatesItsOwnScript) {
    FakeBridgePage& p = page();
    pageReady();
    p.scripts.clear();
    Outcome o;
    CoordinateBounds bounds({51.5, -0.2}, {51.6, -0.1});
    const std::string b = "51.500000,-0.200000,51.600000,-0.100000";
    std::vector<std::string> expected;
    std::string c = bridge().searchWithQuery("x\"); evil(); (\"", bounds, o.completion());
    expected.push_back("textSearchWithBounds(\"x\\\"); evil(); (\\\"\", \"" + b + "\", \"" + c + "\");");
    c = bridge().radarSearchWithType("it's", bounds, o.completion());
    expected.push_back("radarSearchWithBounds('it\\'s', '" + b + "', '" + c + "');");
    c = bridge().getDetailsForPlacesLocationWithKey("K", o.completion());
    expected.push_back("getDetailsForPlaceWithKey(\"K\", \"" + c + "\")");
    c = bridge().autocompleteWithQuery("Pic", 3, o.completion());
    expected.push_back("autocompleteForQuery(\"Pic\", 3, \"" + c +
                       "\", \"0.000000,0.000000,0.000000,0.000000\");");
    c = bridge().autocompleteDirectionsWithQuery("Kin", 9000000000, o.completion());
    expected.push_back("autocompleteForQuery(\"Kin\", 9000000000, \"" + c + "\");");
    c = bridge().requestDirectionsFrom("Current Location", "(51.5,-0.1)", "DRIVING", true, false,
                                       std::nullopt, std::nullopt, o.completion());
    expected.push_back(
        "requestDirections(\"Current Location\", \"(51.5,-0.1)\", \"DRIVING\", true, false, null, "
        "null, \"" +
        c + "\");");
    c = bridge().requestDirectionsFrom("a", "b", "TRANSIT", false, true, int64_t{1433163600000},
                                       int64_t{1433160000000}, o.completion());
    expected.push_back(
        "requestDirections(\"a\", \"b\", \"TRANSIT\", false, true, 1433163600000, 1433160000000, \"" + c +
        "\");");
    c = bridge().checkStreetViewAvaliablilityAtCoordinate({51.507351, -0.127758}, 35, o.completion());
    expected.push_back("checkForStreetViewAvailabilityWithRange('51.507351,-0.127758', 35, '" + c + "');");
    c = bridge().checkStreetViewAvaliablilityAtCoordinate({51.507351, -0.127758}, 0, o.completion());
    expected.push_back("checkForStreetViewAvailability('51.507351,-0.127758', '" + c + "');");
    c = bridge().checkStreetViewAvaliablilityAtCoordinate({51.507351, -0.127758}, -4, o.completion());
    expected.push_back("checkForStreetViewAvailability('51.507351,-0.127758', '" + c + "');");
    EXPECT_EQ(p.scripts, expected);
    EXPECT_EQ(o.calls, 0);

    // An unknown travel mode fails at once and sends nothing.
    p.scripts.clear();
    Outcome walking;
    std::string waiting = bridge().requestDirectionsFrom("a", "b", "WALKING", false, false, std::nullopt,
                                                         std::nullopt, walking.completion());
    Outcome bad;
    bridge().requestDirectionsFrom("a", "b", "walking\"); evil(); (\"", false, false, std::nullopt,
                                   std::nullopt, bad.completion());
    EXPECT_EQ(p.scripts.size(), 1u);
    EXPECT_EQ(bad.calls, 1);
    EXPECT_FALSE(bad.result);
    EXPECT_EQ(bad.error, text("ERROR_NOTICE_TEXT_UNKNOWN_ERROR"));
    // ...and, as a newer directions request, it forgot the older one.
    answer(waiting, "SUCCESS", "%5B%5D");
    EXPECT_EQ(walking.calls, 0);
}

TEST_F(JavascriptBridgeTest, SearchFieldSuggestionsLeanTowardWhatTheMainMapShows) {
    pageReady();
    // Turned, the map's corners are no longer its box's corners: the box holds all four, and no more.
    for (double bearing : {0.0, 45.0}) {
        SCOPED_TRACE(bearing);
        auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480),
                                             MapCameraPosition::cameraWithTarget({51.5, -0.12}, 14, bearing));
        LXMapOverlayManager::sharedManager().setMapView(map);
        page().scripts.clear();
        Outcome o;
        bridge().autocompleteWithQuery("Pic", 3, o.completion());
        ASSERT_EQ(page().scripts.size(), 1u);
        // The bounds text is the last quoted argument.
        const std::string& script = page().scripts[0];
        const size_t end = script.rfind('"');
        const size_t start = script.rfind('"', end - 1);
        const CoordinateBounds sent = coordinateBoundsValue(script.substr(start + 1, end - start - 1));

        const MapVisibleRegion region = map->projection().visibleRegion();
        double south = 90, west = 180, north = -90, east = -180;
        for (CLLocationCoordinate2D corner :
             {region.nearLeft, region.nearRight, region.farLeft, region.farRight}) {
            south = std::min(south, corner.latitude);
            north = std::max(north, corner.latitude);
            west = std::min(west, corner.longitude);
            east = std::max(east, corner.longitude);
        }
        ASSERT_LT(south, 51.5);
        ASSERT_GT(east, -0.12);
        // Read back in single precision: within a few metres.
        constexpr double kTolerance = 1e-4;
        EXPECT_NEAR(sent.southWest().latitude, south, kTolerance);
        EXPECT_NEAR(sent.southWest().longitude, west, kTolerance);
        EXPECT_NEAR(sent.northEast().latitude, north, kTolerance);
        EXPECT_NEAR(sent.northEast().longitude, east, kTolerance);
    }
}

TEST_F(JavascriptBridgeTest, ANewerRequestForgetsOnlyTheKindsItSupersedes) {
    using Send = std::function<std::string(LXJavascriptBridge&, LXBridgeCompletion)>;
    struct Kind {
        const char* name;
        Send send;
        std::set<std::string> forgets;
    };
    CoordinateBounds bounds({1, 1}, {2, 2});
    const std::vector<Kind> kinds = {
        {"search",
         [&](LXJavascriptBridge& b, LXBridgeCompletion c) { return b.searchWithQuery("q", bounds, c); },
         {"autocomplete", "search"}},
        {"radar",
         [&](LXJavascriptBridge& b, LXBridgeCompletion c) { return b.radarSearchWithType("t", bounds, c); },
         {"radar"}},
        {"details",
         [](LXJavascriptBridge& b, LXBridgeCompletion c) {
             return b.getDetailsForPlacesLocationWithKey("k", c);
         },
         {}},
        {"autocomplete",
         [](LXJavascriptBridge& b, LXBridgeCompletion c) { return b.autocompleteWithQuery("q", 1, c); },
         {"autocomplete"}},
        {"directionsAutocomplete",
         [](LXJavascriptBridge& b, LXBridgeCompletion c) {
             return b.autocompleteDirectionsWithQuery("q", 1, c);
         },
         {"directionsAutocomplete"}},
        {"directions",
         [](LXJavascriptBridge& b, LXBridgeCompletion c) {
             return b.requestDirectionsFrom("a", "b", "DRIVING", false, false, std::nullopt, std::nullopt, c);
         },
         {"directionsAutocomplete", "directions"}},
        {"streetView",
         [](LXJavascriptBridge& b, LXBridgeCompletion c) {
             return b.checkStreetViewAvaliablilityAtCoordinate({1, 1}, 0, c);
         },
         {}},
    };
    pageReady();
    for (const Kind& older : kinds) {
        for (const Kind& newer : kinds) {
            Outcome first;
            Outcome second;
            std::string a = older.send(bridge(), first.completion());
            std::string b = newer.send(bridge(), second.completion());
            answer(a, "SUCCESS", "%5B%5D");
            answer(b, "SUCCESS", "%5B%5D");
            bool forgotten = newer.forgets.count(older.name) > 0;
            EXPECT_EQ(first.calls, forgotten ? 0 : 1) << older.name << " then " << newer.name;
            EXPECT_EQ(second.calls, 1) << older.name << " then " << newer.name;
            loop().advance(LXJavascriptBridge::kRetention);
        }
    }
    EXPECT_EQ(bridge().waitingCount(), 0u);
}

TEST_F(JavascriptBridgeTest, AnswersAreDeliveredForFiveSecondsAfterTheFirst) {
    pageReady();
    Outcome o;
    std::string code = bridge().radarSearchWithType("cafe", CoordinateBounds({1, 1}, {2, 2}), o.completion());
    EXPECT_EQ(bridge().mostRecentBlockCode(kRadarMethodIdentifier), code);
    answer(code, "SUCCESS", "%5B%5D");
    EXPECT_EQ(o.calls, 1);
    loop().advance(2);
    answer(code, "ERROR", "ZERO_RESULTS");
    EXPECT_EQ(o.calls, 2);
    EXPECT_EQ(o.error, text("ERROR_NOTICE_TEXT_NO_RESULTS"));
    loop().advance(2.9);
    EXPECT_TRUE(bridge().isWaiting(code));
    loop().advance(0.2);
    EXPECT_FALSE(bridge().isWaiting(code));
    EXPECT_FALSE(bridge().mostRecentBlockCode(kRadarMethodIdentifier));
    loop().advance(1);
    answer(code, "SUCCESS", "%5B%5D");
    EXPECT_EQ(o.calls, 2);
}

TEST_F(JavascriptBridgeTest, PayloadsBecomeResultsOrMessages) {
    pageReady();
    const std::string unknown = text("ERROR_NOTICE_TEXT_UNKNOWN_ERROR");
    struct Case {
        const char* kind;
        std::string status;
        std::string payload;
        std::optional<nlohmann::json> result;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"search", "SUCCESS", "%5B%7B%22title%22%3A%22Caf%C3%A9%20+%201%22%7D%5D",
         nlohmann::json::parse(R"([{"title":"Café + 1"}])"), std::nullopt},
        {"search", "SUCCESS", "not%20json", std::nullopt, unknown},
        {"search", "SUCCESS", "42", std::nullopt, unknown},
        {"search", "SUCCESS", "%5B%FF%5D", std::nullopt, unknown},
        {"search", "SUCCESS", "%5B%5", std::nullopt, unknown},
        {"search", "ERROR", "ZERO_RESULTS", std::nullopt, text("ERROR_NOTICE_TEXT_NO_RESULTS")},
        {"search", "ERROR", "OVER_QUERY_LIMIT", std::nullopt, text("ERROR_NOTICE_TEXT_OVER_QUERY_LIMIT")},
        {"search", "ERROR", "NOT_FOUND", std::nullopt, text("ERROR_NOTICE_TEXT_DIRECTIONS_TARGET_NOT_FOUND")},
        {"search", "ERROR", "CURRENT_LOCATION_UNKNOWN", std::nullopt,
         text("ERROR_NOTICE_TEXT_LOCATION_UNKNOWN")},
        {"search", "ERROR", "UNKNOWN_ERROR", std::nullopt, unknown},
        {"search", "ERROR", "NO_NETWORK", std::nullopt, text("ERROR_NOTICE_TEXT_NO_NETWORK_CONNECTION")},
        {"search", "ERROR", "SOMETHING_NEW", std::nullopt, "SOMETHING_NEW"},
        {"search", "FAIL", "ZERO_RESULTS", std::nullopt, text("ERROR_NOTICE_TEXT_NO_RESULTS")},
        {"directions", "SUCCESS",
         "%5B%7B%22html%22%3A%22%3Cb%20style%3D%2F%22color%3Ared%2F%22%3EGo%3C%2Fb%3E%22%7D%5D",
         nlohmann::json::parse(R"([{"html":"<b style=\"color:red\">Go</b>"}])"), std::nullopt},
        {"directions", "SUCCESS", "%5B%7B%22url%22%3A%22a%3D%2F%22%7D%5D",
         nlohmann::json::parse(R"([{"url":"a=/"}])"), std::nullopt},
        {"streetView", "SUCCESS", "pano%2F%20id+2", nlohmann::json("pano/ id+2"), std::nullopt},
        // A trailing slash is a path component of its own.
        {"streetView", "SUCCESS", "", nlohmann::json("/"), std::nullopt},
    };
    for (const auto& c : cases) {
        Outcome o;
        std::string kind = c.kind;
        std::string code = kind == "search" ? bridge().getDetailsForPlacesLocationWithKey("k", o.completion())
                           : kind == "directions"
                               ? bridge().requestDirectionsFrom("a", "b", "DRIVING", false, false,
                                                                std::nullopt, std::nullopt, o.completion())
                               : bridge().checkStreetViewAvaliablilityAtCoordinate({1, 1}, 0, o.completion());
        answer(code, c.status, c.payload);
        EXPECT_EQ(o.calls, 1) << c.payload;
        EXPECT_EQ(o.result, c.result) << c.payload;
        EXPECT_EQ(o.error, c.error) << c.payload;
    }
    EXPECT_TRUE(Log::contains("Unmapped Error: SOMETHING_NEW"));
}

TEST_F(JavascriptBridgeTest, AnAnswerThatEndsAfterTheCodeIsAFailureWithAnEmptyPayload) {
    pageReady();
    Outcome o;
    std::string code = bridge().getDetailsForPlacesLocationWithKey("k", o.completion());
    EXPECT_FALSE(navigate("wayfel+://runBlock/" + code));
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.error, "");  // an empty code has no message of its own
    EXPECT_TRUE(Log::contains("Unmapped Error: "));
}

TEST_F(JavascriptBridgeTest, AnswersForUnknownCodesAndUnknownCommandsAreDropped) {
    pageReady();
    Outcome o;
    std::string code = bridge().getDetailsForPlacesLocationWithKey("k", o.completion());
    answer("9999999999", "SUCCESS", "%5B%5D");
    EXPECT_FALSE(navigate("wayfel+://reboot/now"));
    EXPECT_TRUE(Log::contains("UNKNOWN COMMS: reboot/now"));
    // A parked request's own code is no answer slot.
    EXPECT_EQ(o.calls, 0);
    EXPECT_TRUE(bridge().isWaiting(code));
}

TEST_F(JavascriptBridgeTest, UnansweredRequestsFailAfterAMinuteCountedFromTheirEvaluation) {
    const std::string unknown = text("ERROR_NOTICE_TEXT_UNKNOWN_ERROR");
    Outcome parked;
    bridge().radarSearchWithType("cafe", CoordinateBounds({1, 1}, {2, 2}), parked.completion());
    loop().advance(50);
    pageReady();  // the parked request is evaluated now
    loop().advance(20);
    Outcome sent;
    std::string code = bridge().getDetailsForPlacesLocationWithKey("k", sent.completion());
    Outcome answered;
    std::string answeredCode = bridge().getDetailsForPlacesLocationWithKey("k2", answered.completion());
    answer(answeredCode, "SUCCESS", "%7B%7D");
    Outcome forgotten;
    bridge().autocompleteWithQuery("a", 1, forgotten.completion());
    Outcome newer;
    bridge().searchWithQuery("b", CoordinateBounds({1, 1}, {2, 2}), newer.completion());  // forgets it

    loop().advance(39.9);
    EXPECT_EQ(parked.calls, 0);
    loop().advance(0.2);
    EXPECT_EQ(parked.calls, 1);
    EXPECT_EQ(parked.error, unknown);
    EXPECT_EQ(sent.calls, 0);
    loop().advance(20);
    EXPECT_EQ(sent.calls, 1);
    EXPECT_FALSE(sent.result);
    EXPECT_EQ(sent.error, unknown);
    EXPECT_FALSE(bridge().isWaiting(code));
    EXPECT_TRUE(Log::contains("did not answer request " + code));
    EXPECT_EQ(newer.calls, 1);
    EXPECT_EQ(answered.calls, 1);
    EXPECT_EQ(forgotten.calls, 0);
    EXPECT_EQ(bridge().waitingCount(), 0u);
    // A late answer finds nothing waiting.
    answer(code, "SUCCESS", "%5B%5D");
    EXPECT_EQ(sent.calls, 1);
}

TEST_F(JavascriptBridgeTest, AFailedPageLoadFailsTheParkedRequests) {
    page();
    Outcome o;
    Outcome forgotten;
    bridge().autocompleteWithQuery("a", 1, forgotten.completion());
    bridge().autocompleteWithQuery("ab", 2, o.completion());
    ASSERT_EQ(bridge().blockCodesToRunOnLoad().size(), 2u);

    // A load replaced by a newer one is no failure.
    bridge().didFailLoadWithError(NSURLErrorMake(NSURLErrorCancelled, "https://pages.wayfel.example/x"));
    EXPECT_EQ(o.calls, 0);

    bridge().didFailLoadWithError(
        NSURLErrorMake(NSURLErrorCannotConnectToHost, "https://pages.wayfel.example/x"));
    EXPECT_TRUE(Log::contains("JSAPI Connection Failed: Error - "));
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.error, text("ERROR_NOTICE_TEXT_UNKNOWN_ERROR"));
    EXPECT_EQ(forgotten.calls, 0);
    EXPECT_TRUE(bridge().blockCodesToRunOnLoad().empty());
    EXPECT_EQ(bridge().waitingCount(), 0u);
}

TEST_F(JavascriptBridgeTest, UnitsAndRegionFollowTheirSettings) {
    FakeBridgePage& p = page();
    pageReady();
    p.scripts.clear();
    bridge().setShouldUseImperialUnits(true);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("shouldUseImperialUnits"));
    EXPECT_TRUE(bridge().shouldUseImperialUnits());
    bridge().updateCurrentRegion();  // told at the handshake already
    EXPECT_EQ(p.scripts, (std::vector<std::string>{"shouldUseImperialUnits = true;"}));

    // The country changes between two returns to the foreground: one reload, then the page is told.
    loop().advance(10);
    changeDevice([](DeviceProfile& d) { d.countryCode = "DE"; });
    bridge().updateCurrentRegion();
    bridge().updateCurrentRegion();
    EXPECT_TRUE(Log::contains("Updating Country Code To DE"));
    ASSERT_EQ(p.loads.size(), 2u);
    EXPECT_NE(p.loads[1].url.find("?region=DE&"), std::string::npos);
    p.scripts.clear();
    pageReady();
    EXPECT_EQ(p.scripts, (std::vector<std::string>{"shouldUseImperialUnits = true;", "setRegion(\"DE\");"}));
    EXPECT_EQ(bridge().region(), "DE");
}

TEST_F(JavascriptBridgeTest, TheLoginIsStoredOnlyForThePageHost) {
    bridge();
    // Any connection will do: the bridge answers the challenge, not the connection.
    auto connection =
        NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL("http://127.0.0.1:9/"), {});
    connection->cancel();
    auto challenge = [](const std::string& host, long failures) {
        NSURLAuthenticationChallenge c;
        c.protectionSpace =
            NSURLProtectionSpace{host, 443, "https", "Wayfel pages", kNSURLAuthenticationMethodHTTPBasic};
        c.previousFailureCount = failures;
        return c;
    };
    NSURLCredentialStorage& storage = NSURLCredentialStorage::sharedCredentialStorage();
    struct Case {
        std::string host;
        long failures;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"evil.example", 0, false},
        {"wayfel.example", 0, false},        // the maker's domain, not the page's host
        {"pages.wayfel.example", 1, false},  // our login was refused: asking again changes nothing
        {"pages.wayfel.example", 0, true},
    };
    for (const auto& c : cases) {
        auto asked = challenge(c.host, c.failures);
        bridge().didReceiveAuthenticationChallenge(*connection, asked);
        auto stored = storage.defaultCredentialForProtectionSpace(asked.protectionSpace);
        EXPECT_EQ(stored.has_value(), c.stored) << c.host;
        if (stored) {
            EXPECT_EQ(*stored,
                      (NSURLCredential{"default", kPassword, NSURLCredentialPersistence::Permanent}));
            storage.removeCredential(*stored, asked.protectionSpace);
        }
    }
    EXPECT_TRUE(Log::contains("not answering a login request from evil.example"));
    EXPECT_TRUE(bridge().connectionShouldUseCredentialStorage(*connection));

    Settings::shared().set("page.password", "");
    auto good = challenge("pages.wayfel.example", 0);
    bridge().didReceiveAuthenticationChallenge(*connection, good);
    bridge().didReceiveAuthenticationChallenge(*connection, good);
    EXPECT_TRUE(storage.credentialsForProtectionSpace(good.protectionSpace).empty());
    auto lines = Log::lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("\"page.password\"") != std::string::npos; }),
        1);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

TEST_F(JavascriptBridgeTest, ReverseGeocodingUsesThePlatformGeocoderNotThePage) {
    FakeBridgePage& p = page();
    Reachability::shared().setSimulatedStatus(NotReachable);
    size_t waiting = bridge().waitingCount();
    Outcome near;
    std::string code = bridge().geocodeCoordinate({51.5081, -0.1281}, near.completion());
    EXPECT_EQ(code.size(), 10u);
    Outcome far;
    bridge().geocodeCoordinate({-33.8688, 151.2093}, far.completion());
    EXPECT_EQ(bridge().waitingCount(), waiting);
    loop().advance(0.05);
    EXPECT_EQ(near.calls, 0);
    loop().advance(0.1);
    EXPECT_EQ(near.calls, 1);
    EXPECT_EQ(near.result, nlohmann::json("Trafalgar Square"));
    EXPECT_FALSE(near.error);
    EXPECT_EQ(far.calls, 1);
    EXPECT_FALSE(far.result);
    EXPECT_EQ(far.error, "The operation couldn\u2019t be completed. (kCLErrorDomain error 2.)");
    EXPECT_TRUE(Log::contains("Unmapped Error: The operation"));
    EXPECT_TRUE(p.scripts.empty());
}

}  // namespace
