// A directions answer of five routes, from the page's reply to what the
// user sees: the bridge parses it, the directions screen hands it to the
// manager (which draws every route), the strip makes a button per route,
// the screen lists the routes, and the first route is read: its steps listed
// on the screen and laid out as buttons on the strip. Measured for 50 to 500
// steps per route; the fit should be linear in the steps.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/LXProcess.h"
#include "bench/BenchApp.h"
#include "bench/BenchDevice.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXDirectionsOverlay.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "screens/LXDirectionsViewController.h"

namespace {

constexpr int kRoutes = 5;

// Five routes of `steps` steps each, shaped as the page writes them.
std::string payload(int steps) {
    nlohmann::json routes = nlohmann::json::array();
    for (int r = 0; r < kRoutes; ++r) {
        nlohmann::json list = nlohmann::json::array();
        nlohmann::json path = nlohmann::json::array();
        for (int s = 0; s < steps; ++s) {
            const std::string start = fmt::format("{:.6f},{:.6f}", 51.5 + 0.0001 * s, -0.12 + 0.001 * r);
            const std::string end = fmt::format("{:.6f},{:.6f}", 51.5 + 0.0001 * (s + 1), -0.12 + 0.001 * r);
            list.push_back({{"instructions", fmt::format("Turn <b>left</b> onto <b>Street {}</b>"
                                                         "<div style=\"font-size:0.9em\">Toll road</div>",
                                                         s)},
                            {"startLatLng", start},
                            {"endLatLng", end},
                            {"duration", "1 min"},
                            {"distance", "0.1 km"}});
            path.push_back({{"path", {start, end}}, {"bounds", nlohmann::json::array()}});
        }
        routes.push_back({{"summary", fmt::format("Route {}", r)},
                          {"duration", "1 hour"},
                          {"distance", "12 km"},
                          {"copyright", "Map data"},
                          {"warnings", {"This route has tolls."}},
                          {"bounds", "51.50,-0.13,51.56,-0.11"},
                          {"endLatLng", "51.550000,-0.120000"},
                          {"destination", "Somewhere"},
                          {"path", path},
                          {"steps", list}});
    }
    return routes.dump();
}

void BM_DirectionsAnswerToScreenAndStrip(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXMapViewController& map = launchAppOnReadyPage();
    RunLoop& loop = RunLoop::main();
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    LXDirectionsManager::sharedManager().setDestinations({"51.500000,-0.120000", "51.550000,-0.120000"});
    auto directions = map.directionsTapped(nullptr);
    loop.advance(1);

    const int steps = static_cast<int>(state.range(0));
    const std::string reply = urlEncodeUsingEncoding(payload(steps));
    size_t buttons = 0;
    for (auto _ : state) {
        directions->getDirections();
        auto code = bridge.mostRecentBlockCode(kDirectionsMethodIdentifier);
        if (!code) {
            state.SkipWithError("no directions request was sent");
            break;
        }
        bridge.shouldStartLoadWithRequest(
            NSURLRequest::requestWithURL("wayfel+://runBlock/" + *code + "/SUCCESS/" + reply));
        // The first route selected (after its delay), then read: its steps on the screen and the strip.
        loop.advance(0.3);
        directions->directionsTableView()->simulateTapRow({0, 0});
        UIView::layoutPendingViews();
        buttons = map.directionsOverlay()->directionsButtons().size();
        if (buttons != static_cast<size_t>(steps) ||
            directions->directionsTableView()->numberOfRowsInSection(0) != steps + 1) {
            state.SkipWithError("the steps were not all shown");
            break;
        }
    }
    state.SetComplexityN(steps);
    state.counters["stepButtons"] = static_cast<double>(buttons);
    directions.reset();
    LXResetProcessState();
    LXJavascriptBridge::setTestSeams({});
}
BENCHMARK(BM_DirectionsAnswerToScreenAndStrip)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
