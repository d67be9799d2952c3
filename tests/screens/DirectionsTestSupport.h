#pragma once
// Directions as the map screen opens them: the scripted hosted page
// answering directions and suggestions as the test says, and small route
// records to answer with. DirectionsTestOn<Base> adds this to a fixture that
// opens the screen its own way: DirectionsTest through the stand-in owner
// (the screens' tests), and the map screen's own tests through the map
// screen. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXDirectionsViewController.h"
#include "tests/screens/ScreensTestSupport.h"
#include "tests/support/TestFiles.h"

template <class Base>
class DirectionsTestOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        openApp();
        this->pageReady();
        this->settle();
    }
    // What the fixture starts with before the page is ready (a launch, for the map screen's tests).
    virtual void openApp() {}

    LXDirectionsManager& manager() { return LXDirectionsManager::sharedManager(); }

    // Lets pushes, pops, presentations and the screen's own delayed work finish.
    void finishTransitions() {
        this->loop().advance(1);
        this->settle();
    }

    // The page answers the latest request of a kind ("DIRECTIONS_M_ID",
    // "DIRECTIONS_AUTOCOMPLETE_M_ID") with a JSON payload or an error code.
    void answerLatest(const std::string& kind, const nlohmann::json& payload) {
        auto code = this->bridge().mostRecentBlockCode(kind);
        ASSERT_TRUE(code) << "no " << kind << " request was sent";
        this->answer(*code, "SUCCESS", urlEncodeUsingEncoding(payload.dump()));
        this->settle();
    }
    void failLatest(const std::string& kind, const std::string& errorCode) {
        auto code = this->bridge().mostRecentBlockCode(kind);
        ASSERT_TRUE(code) << "no " << kind << " request was sent";
        this->answer(*code, "ERROR", errorCode);
        this->settle();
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
        this->loop().advance(1);
        this->settle();
    }
};

class DirectionsTest : public DirectionsTestOn<ScreensTest> {
protected:
    FakeDirectionsStrip& strip() { return *mapScreen().strip; }

    // Opens the directions screen as the map screen's directions item does (the
    // manager's destinations, in a popover that is a full-screen sheet on a
    // phone), and lets it arrive.
    std::shared_ptr<LXDirectionsViewController> openDirections(bool arrive = true) {
        auto directions = LXDirectionsViewController::withDestinations(
            manager().destinations(), std::shared_ptr<LXDirectionsViewControllerDelegate>(sharedOwner()));
        auto navigation = std::make_shared<LXModalNavigationController>(directions);
        configureColourSchemeWithTranslucency(navigation->navigationBar(), false);
        navigation->setModalPresentationStyle(UIModalPresentationStyle::Popover);
        presentViewController(owner(), navigation, true, true, nullptr);
        if (arrive) {
            finishTransitions();
        }
        return directions;
    }
};
