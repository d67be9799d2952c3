#pragma once
// Directions as a user meets them: the app launched on the current device
// with its map screen, the scripted hosted page answering directions and
// suggestions as the test says, and small route records to answer with.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "map/LXDirectionsOverlay.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXDirectionsViewController.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/TestFiles.h"

class DirectionsTest : public MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        launch();
        pageReady();
        settle();
    }

    LXDirectionsManager& manager() { return LXDirectionsManager::sharedManager(); }
    UIWindow& window() { return *LXAppDelegate::shared()->window(); }
    LXDirectionsOverlay& strip() { return *screen().directionsOverlay(); }

    // Opens the directions screen as the map screen's directions item does, and lets it arrive.
    std::shared_ptr<LXDirectionsViewController> openDirections() {
        auto directions = screen().directionsTapped(nullptr);
        finishTransitions();
        return directions;
    }
    // Lets pushes, pops, presentations and the screen's own delayed work finish.
    void finishTransitions() {
        loop().advance(1);
        settle();
    }

    // The page answers the latest request of a kind ("DIRECTIONS_M_ID",
    // "DIRECTIONS_AUTOCOMPLETE_M_ID") with a JSON payload or an error code.
    void answerLatest(const std::string& kind, const nlohmann::json& payload) {
        auto code = bridge().mostRecentBlockCode(kind);
        ASSERT_TRUE(code) << "no " << kind << " request was sent";
        answer(*code, "SUCCESS", urlEncodeUsingEncoding(payload.dump()));
        settle();
    }
    void failLatest(const std::string& kind, const std::string& errorCode) {
        auto code = bridge().mostRecentBlockCode(kind);
        ASSERT_TRUE(code) << "no " << kind << " request was sent";
        answer(*code, "ERROR", errorCode);
        settle();
    }

    static nlohmann::json step(const std::string& instructions,
                               const std::string& start = "51.500000,-0.120000",
                               const std::string& end = "51.505000,-0.120000") {
        return {{"instructions", instructions},
                {"startLatLng", start},
                {"endLatLng", end},
                {"duration", "2 mins"},
                {"distance", "0.3 km"}};
    }
    // A route named `summary` with `steps` steps along a straight line north.
    static nlohmann::json route(const std::string& summary, int steps) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < steps; ++i) {
            auto at = [](int k) { return fmt::format("{:.6f},-0.120000", 51.5 + 0.001 * k); };
            list.push_back(step(fmt::format("Go on <b>Street {}</b>", i + 1), at(i), at(i + 1)));
        }
        return {{"summary", summary},
                {"duration", "10 mins"},
                {"distance", "1.2 km"},
                {"copyright", "Map data"},
                {"warnings", nlohmann::json::array()},
                {"bounds", "51.50,-0.121,51.52,-0.119"},
                {"endLatLng", fmt::format("{:.6f},-0.120000", 51.5 + 0.001 * steps)},
                {"path", nlohmann::json::array({{{"path", {"51.500000,-0.120000", "51.510000,-0.120000"}},
                                                 {"bounds", nlohmann::json::array()}}})},
                {"steps", list}};
    }
    // Routes shown on the map as an answer would show them, the first selection done.
    void showRoutes(const nlohmann::json& routes) {
        manager().loadDirectionsResult(routes);
        loop().advance(1);
        settle();
    }
};
