#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapView.h"
#include "tests/core/web/BridgeTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

std::string percentEncoded(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The block code a request script ends with: ..., "<code>");
std::string blockCodeOf(const std::string& script) {
    size_t end = script.rfind("\")");
    size_t start = script.rfind('"', end - 1);
    return script.substr(start + 1, end - start - 1);
}

nlohmann::json routes(int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"summary", "Route " + std::to_string(i)},
                        {"steps", nlohmann::json::array()},
                        {"endLatLng", "1.000000,2.000000"}});
    }
    return list;
}

}  // namespace

class DirectionsManagerTest : public BridgeTestBase {
protected:
    void SetUp() override {
        BridgeTestBase::SetUp();
        Log::clear();
        for (const char* name :
             {kDirectionsManagerDidRecieveNewRoutesNotification, kDirectionsManagerDidClearRoutesNotification,
              kDirectionsManagerDidChangeSelectedRouteNotification,
              kDirectionsManagerDidChangeSelectedStepNotification}) {
            std::string kept = name;
            NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr,
                                                                     [this, kept](const NSNotification& n) {
                                                                         EXPECT_EQ(n.object, nullptr);
                                                                         posted.push_back(kept);
                                                                     });
        }
    }

    LXDirectionsManager& manager() { return LXDirectionsManager::sharedManager(); }
    NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    size_t count(const std::string& name) const { return std::count(posted.begin(), posted.end(), name); }

    // Sends a request from a ready page and answers it with `reply` (JSON) or an error code.
    Outcome requestAnswered(const std::string& status, const std::string& payload) {
        pageReady();
        Outcome outcome;
        manager().requestDirectionsWithCallback(outcome.completion());
        EXPECT_FALSE(page().scripts.empty());
        if (!page().scripts.empty()) {
            answer(blockCodeOf(page().scripts.back()), status, percentEncoded(payload));
        }
        return outcome;
    }

    Strings posted;
};

TEST_F(DirectionsManagerTest, MigratesTheOldTwoFieldFormatOnce) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> from;
        std::optional<nlohmann::json> to;
        std::optional<nlohmann::json> converted;
        std::optional<nlohmann::json> stored;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"fresh install", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"", ""}},
        {"from only", "A", std::nullopt, std::nullopt, std::nullopt, {"A", ""}},
        {"both", "A", "B", std::nullopt, std::nullopt, {"A", "B"}},
        {"old list is replaced", "A", "B", std::nullopt, Strings{"X", "Y", "Z"}, {"A", "B"}},
        {"wrong types read as empty", 7, nlohmann::json::array(), std::nullopt, std::nullopt, {"", ""}},
        {"already converted", "A", "B", "CONVERTED", Strings{"X", "Y", "Z"}, {"X", "Y", "Z"}},
        {"any converted value counts", "A", "B", 1, Strings{"X", "Y"}, {"X", "Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endProcess();
        for (const char* key :
             {"FromAddressKey", "ToAddressKey", "ConvertedFromPreWaypointsKey", "DestinationsKey"}) {
            defaults().removeObjectForKey(key);
        }
        if (c.from)
            defaults().setObject(*c.from, "FromAddressKey");
        if (c.to)
            defaults().setObject(*c.to, "ToAddressKey");
        if (c.converted)
            defaults().setObject(*c.converted, "ConvertedFromPreWaypointsKey");
        if (c.stored)
            defaults().setObject(*c.stored, "DestinationsKey");
        relaunch();

        EXPECT_EQ(manager().destinations(), c.expected);
        EXPECT_EQ(defaults().objectForKey("DestinationsKey"), nlohmann::json(c.expected));
        if (!c.converted) {
            EXPECT_FALSE(defaults().objectForKey("FromAddressKey"));
            EXPECT_FALSE(defaults().objectForKey("ToAddressKey"));
            EXPECT_EQ(defaults().stringForKey("ConvertedFromPreWaypointsKey"), "CONVERTED");
        }

        // A second launch does not migrate again, even when old keys turn up.
        defaults().setString("Late", "FromAddressKey");
        relaunch();
        EXPECT_EQ(manager().destinations(), c.expected);
    }
}

TEST_F(DirectionsManagerTest, DestinationsModeAndOptionsSurviveRelaunchButTransitTimeDoesNot) {
    manager().setDestination("Kings Cross", 0);
    manager().setDestination("Tate Modern", 3);
    EXPECT_EQ(manager().destinations(), (Strings{"Kings Cross", "", "", "Tate Modern"}));
    manager().setDirectionsTransportMode("WALKING");
    manager().setAvoidTolls(true);
    manager().setAvoidHighways(true);
    manager().setTransitTimeIsNow(false);
    manager().setTransitTimeIsArrive(false);
    manager().setTransitTimeDate(1433160000.0);
    relaunch();

    EXPECT_EQ(manager().destinations(), (Strings{"Kings Cross", "", "", "Tate Modern"}));
    EXPECT_EQ(manager().directionsTransportMode(), "WALKING");
    EXPECT_TRUE(manager().avoidTolls());
    EXPECT_TRUE(manager().avoidHighways());
    EXPECT_TRUE(manager().transitTimeIsNow());
    EXPECT_TRUE(manager().transitTimeIsArrive());
    EXPECT_FALSE(manager().transitTimeDate());
    EXPECT_EQ(manager().currentRouteIndex(), -1);
    EXPECT_FALSE(manager().directionsSteps());

    // Reversing and clearing change the list, not what is stored.
    manager().setDestination("Euston", 2);
    manager().reverseDestinations();
    EXPECT_EQ(manager().destinations(), (Strings{"Tate Modern", "Euston", "", "Kings Cross"}));
    manager().clearDestinations();
    EXPECT_EQ(manager().destinations(), (Strings{"", ""}));
    relaunch();
    EXPECT_EQ(manager().destinations(), (Strings{"Kings Cross", "", "Euston", "Tate Modern"}));

    // Out-of-range indexes change nothing.
    manager().setDestination("x", -1);
    manager().setDestination("x", LXDirectionsManager::kMaxDestinationIndex + 1);
    manager().setDestination("x", INT64_MAX);
    EXPECT_EQ(manager().destinations().size(), 4u);
}

TEST_F(DirectionsManagerTest, MalformedStoredValuesAreIgnored) {
    defaults().setString("CONVERTED", "ConvertedFromPreWaypointsKey");
    defaults().setObject({"A", 5, nullptr, {{"k", "v"}}, "B"}, "DestinationsKey");
    defaults().setObject({{"not", "a bool"}}, "AvoidHways");
    defaults().setString("YES", "AvoidTolls");
    defaults().setObject(42, "TransportMode");
    relaunch();
    // Nulls inside lists are not kept by the store; other wrong entries keep their place as empty texts.
    EXPECT_EQ(manager().destinations(), (Strings{"A", "", "", "B"}));
    EXPECT_FALSE(manager().avoidHighways());
    EXPECT_FALSE(manager().avoidTolls());
    EXPECT_EQ(manager().directionsTransportMode(), "");

    defaults().setObject("just a text", "DestinationsKey");
    defaults().setString("FLYING", "TransportMode");
    defaults().setInteger(1, "AvoidTolls");
    relaunch();
    EXPECT_EQ(manager().destinations(), (Strings{"", ""}));
    EXPECT_EQ(manager().directionsTransportMode(), "");
    EXPECT_TRUE(manager().avoidTolls());
}

TEST_F(DirectionsManagerTest, RequestSendsTheFirstTwoDestinationsWithModeOptionsAndTimes) {
    struct Case {
        const char* name;
        bool now;
        bool arrive;
        std::optional<double> date;
        const char* times;
    };
    // Beyond 2038 the seconds no longer fit 32 bits and must not wrap.
    const std::vector<Case> cases = {
        {"now", true, true, 1433163600.0, "null, null"},
        {"arrive", false, true, 1433163600.75, "1433163600000, null"},
        {"depart", false, false, 1433160000.0, "null, 1433160000000"},
        {"after 2038", false, true, 4102444800.0, "4102444800000, null"},
        {"before 1970", false, false, -86400.5, "null, -86400000"},
        {"no date", false, true, std::nullopt, "null, null"},
        {"not a number", false, true, std::nan(""), "null, null"},
    };
    pageReady();
    manager().setDestination("A", 0);
    manager().setDestination("B", 1);
    manager().setDestination("C", 2);
    manager().setAvoidTolls(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager().setDirectionsTransportMode("TRANSIT");
        manager().setTransitTimeIsNow(c.now);
        manager().setTransitTimeIsArrive(c.arrive);
        manager().setTransitTimeDate(c.date);
        manager().requestDirectionsWithCallback(nullptr);
        ASSERT_FALSE(page().scripts.empty());
        const std::string& script = page().scripts.back();
        EXPECT_EQ(script, std::string("requestDirections(\"A\", \"B\", \"TRANSIT\", true, false, ") +
                              c.times + ", \"" + blockCodeOf(script) + "\");");
    }

    // Without a mode, DRIVING is chosen and stored.
    manager().setDirectionsTransportMode("");
    manager().requestDirectionsWithCallback(nullptr);
    EXPECT_EQ(manager().directionsTransportMode(), "DRIVING");
    EXPECT_EQ(defaults().stringForKey("TransportMode"), "DRIVING");
    EXPECT_NE(page().scripts.back().find("\"DRIVING\""), std::string::npos);
}

TEST_F(DirectionsManagerTest, CurrentLocationIsSentAsTheMarkerPositionOrFailsOnce) {
    pageReady();
    const std::string here = NSLocalizedString("GENERIC_CURRENT_LOCATION");
    manager().setDestination(here, 0);
    manager().setDestination("Somerset House", 1);
    const size_t sent = page().scripts.size();

    Outcome outcome;
    manager().requestDirectionsWithCallback(outcome.completion());
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, LXJavascriptBridge::localizedStringForErrorCode("CURRENT_LOCATION_UNKNOWN"));
    EXPECT_EQ(page().scripts.size(), sent);
    // The list itself keeps the current-location text.
    EXPECT_EQ(manager().destinations()[0], here);

    LXMapOverlayManager::sharedManager().setCurrentLocationMarkerPosition(
        CLLocationCoordinate2D{51.5, -0.12});
    manager().requestDirectionsWithCallback(nullptr);
    ASSERT_EQ(page().scripts.size(), sent + 1);
    EXPECT_EQ(page().scripts.back().rfind("requestDirections(\"51.500000,-0.120000\", \"Somerset House\"", 0),
              0u)
        << page().scripts.back();
    EXPECT_EQ(manager().destinations()[0], here);
}

TEST_F(DirectionsManagerTest, AnAnswerIsShownAndRouteZeroSelectedAfterTheDelay) {
    for (int routeCount : {1, 3}) {
        SCOPED_TRACE(routeCount);
        posted.clear();
        LXMapOverlayManager::sharedManager().dropSearchMarkerAtCoordinate({1, 1}, "earlier", std::nullopt,
                                                                          std::nullopt);
        Outcome outcome = requestAnswered("SUCCESS", routes(routeCount).dump());
        ASSERT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(count(kDirectionsManagerDidClearRoutesNotification), 1u);

        manager().loadDirectionsResult(*outcome.result);
        EXPECT_EQ(manager().directionsSteps(), routes(routeCount));
        EXPECT_EQ(manager().currentRouteIndex(), routeCount == 1 ? 0 : -1);
        EXPECT_EQ(count(kDirectionsManagerDidRecieveNewRoutesNotification), 1u);
        EXPECT_EQ(count(kDirectionsManagerDidChangeSelectedRouteNotification), 0u);
        EXPECT_EQ(LXMapOverlayManager::sharedManager().routePathObjects().size(),
                  static_cast<size_t>(routeCount));
        EXPECT_TRUE(LXMapOverlayManager::sharedManager().searchMarkers().empty());

        loop().advance(LXDirectionsManager::kFirstRouteSelectionDelay - 0.01);
        EXPECT_EQ(count(kDirectionsManagerDidChangeSelectedRouteNotification), 0u);
        loop().advance(0.02);
        EXPECT_EQ(count(kDirectionsManagerDidChangeSelectedRouteNotification), 1u);
        // Route 0's end pin: its only marker, as it has no steps.
        ASSERT_EQ(LXMapOverlayManager::sharedManager().directionsMarkers().size(), 1u);
        EXPECT_EQ(LXMapOverlayManager::sharedManager().directionsMarkers()[0]->markerType(),
                  LXMarkerTypeRouteEnd);
        EXPECT_EQ(manager().currentRouteIndex(), -1);
    }
    EXPECT_EQ(manager().numberOfRequestsMade(), 2);
}

TEST_F(DirectionsManagerTest, TheDelayedSelectionIsDroppedWhenTheRoutesChangeInBetween) {
    struct Case {
        const char* name;
        std::function<void(LXDirectionsManager&)> between;
        size_t selections;
    };
    const std::vector<Case> cases = {
        {"nothing", [](LXDirectionsManager&) {}, 1},
        {"cleared", [](LXDirectionsManager& m) { m.clearCurrentDirections(); }, 0},
        {"routes set", [](LXDirectionsManager& m) { m.setDirectionsSteps(std::nullopt); }, 0},
        // Only the newer answer's selection runs, 0.2 s after it.
        {"newer answer", [](LXDirectionsManager& m) { m.loadDirectionsResult(routes(2)); }, 1},
        {"new request", [](LXDirectionsManager& m) { m.requestDirectionsWithCallback(nullptr); }, 0},
    };
    pageReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        manager().loadDirectionsResult(routes(1));
        loop().advance(0.1);
        c.between(manager());
        loop().advance(1.0);
        EXPECT_EQ(count(kDirectionsManagerDidChangeSelectedRouteNotification), c.selections);
    }

    // A manager forgotten before its delayed selection leaves nothing behind to run.
    manager().loadDirectionsResult(routes(1));
    LXDirectionsManager::resetSharedManager();
    posted.clear();
    loop().advance(1.0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(DirectionsManagerTest, ErrorsReachTheCallerAndTheDirectionsStayCleared) {
    manager().loadDirectionsResult(routes(2));
    Outcome outcome = requestAnswered("ERROR", "ZERO_RESULTS");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, LXJavascriptBridge::localizedStringForErrorCode("ZERO_RESULTS"));
    EXPECT_FALSE(manager().directionsSteps());
    EXPECT_EQ(manager().currentRouteIndex(), -1);
    EXPECT_TRUE(LXMapOverlayManager::sharedManager().routePathObjects().empty());
    EXPECT_TRUE(LXMapOverlayManager::sharedManager().directionsMarkers().empty());

    // An answer that is not a list of routes changes nothing.
    posted.clear();
    for (const nlohmann::json& bad :
         {nlohmann::json::array(), nlohmann::json::object(), nlohmann::json("x")}) {
        manager().loadDirectionsResult(bad);
    }
    loop().advance(1.0);
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(manager().directionsSteps());
    EXPECT_EQ(manager().numberOfRequestsMade(), 1);
}

TEST_F(DirectionsManagerTest, TheThirdAnswerIsASignificantEvent) {
    for (int answer = 1; answer <= 3; ++answer) {
        Log::clear();
        manager().loadDirectionsResult(routes(1));
        EXPECT_EQ(Log::contains("significant event"), answer == 3) << answer;
    }
}

TEST_F(DirectionsManagerTest, SelectingAStepNotifiesAtOnceAndZoomsShortlyAfter) {
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    LXMapOverlayManager::sharedManager().setMapView(map);
    manager().loadDirectionsResult(routes(1));
    loop().advance(1.0);
    posted.clear();
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    // Index 0 of a route without steps is its end pin.
    manager().selectStepAtIndex(0);
    EXPECT_EQ(posted, Strings{kDirectionsManagerDidChangeSelectedStepNotification});
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 0);
    EXPECT_FALSE(map->selectedMarker());
    loop().advance(LXDirectionsManager::kStepZoomDelay);
    EXPECT_EQ(map->selectedMarker(), LXMapOverlayManager::sharedManager().directionsMarkerAtIndex(0));
    EXPECT_TRUE(map->selectedMarker());

    manager().selectRouteAtIndex(2);
    EXPECT_EQ(manager().currentRouteIndex(), 2);
    EXPECT_EQ(count(kDirectionsManagerDidChangeSelectedRouteNotification), 1u);
    manager().setCurrentRouteIndex(1);
    EXPECT_EQ(count(kDirectionsManagerDidChangeSelectedRouteNotification), 1u);
}
