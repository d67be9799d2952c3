// A text search's reply of 10, 100 and 1,000 places, from the page's answer
// to what the user sees: the bridge parses it, the search screen checks its
// rows and hands them to the search manager, the overlay manager puts a
// marker per place on the map and fits the camera, and the results list
// reloads. Counted per place: the cost of a place should not grow with the
// size of the reply.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/LXProcess.h"
#include "bench/BenchApp.h"
#include "bench/BenchDevice.h"
#include "core/managers/LXSearchManager.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "screens/LXSearchAutocompleteViewController.h"

namespace {

// `count` places spread over central London, shaped as the page writes them.
std::string payload(int count) {
    nlohmann::json places = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        places.push_back({{"title", fmt::format("Café {}", i)},
                          {"description", fmt::format("{} Drover Street, London WC2", i + 1)},
                          {"position", fmt::format("{:.6f},{:.6f}", 51.48 + 0.00006 * i, -0.2 + 0.00015 * i)},
                          {"types", {"cafe", "food", "point_of_interest", "establishment"}},
                          {"placesKey", fmt::format("WFP{:020d}", i)}});
    }
    return places.dump();
}

void BM_SearchReplyToMapAndList(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LXMapViewController& map = launchAppOnReadyPage();
    RunLoop& loop = RunLoop::main();
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    auto search = map.searchAutocompleteViewController();

    const int count = static_cast<int>(state.range(0));
    const std::string reply = urlEncodeUsingEncoding(payload(count));
    size_t markers = 0;
    for (auto _ : state) {
        // Starting the search (and writing it to the recent searches) is not the reply's work.
        state.PauseTiming();
        search->searchWithString("cafe");
        auto code = bridge.mostRecentBlockCode(kSearchMethodIdentifier);
        state.ResumeTiming();
        if (!code) {
            state.SkipWithError("no search request was sent");
            break;
        }
        bridge.shouldStartLoadWithRequest(
            NSURLRequest::requestWithURL("wayfel+://runBlock/" + *code + "/SUCCESS/" + reply));
        loop.runUntilIdle();
        UIView::layoutPendingViews();
        markers = map.mapView()->overlays().size();
        if (search->searchTableView()->numberOfRowsInSection(0) != count ||
            LXSearchManager::sharedManager().searchResults()->size() != static_cast<size_t>(count)) {
            state.SkipWithError("the places were not all shown");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["overlays"] = static_cast<double>(markers);
    search.reset();
    LXResetProcessState();
    LXJavascriptBridge::setTestSeams({});
}
BENCHMARK(BM_SearchReplyToMapAndList)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
