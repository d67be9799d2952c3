// Feeds arbitrary bytes as the page's answer to a search or a directions
// request: the JSON container is read as the bridge reads it, shown as a
// list of places and as routes, and every marker made from it is shown in
// the info window; every route and step is read as the directions strip
// reads it. Checks what must hold for any input: nothing throws or crashes,
// only places with a text position become markers, and the bubble's texts
// are valid UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXDirectionsRecord.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/process/LXCoreProcess.h"
#include "core/web/LXBridgeReplyParser.h"
#include "fuzz/FuzzCheck.h"
#include "map/LXInfoWindow.h"
#include "map/UIButton_directions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/UTF8.h"
#include "platform/mapview/MapView.h"

namespace {

// A simulated device with its own data folder, for the whole run.
void bootOnce() {
    static const bool booted = [] {
        useFuzzDevice();
        RunLoop::resetMain(RunLoop::ClockMode::Virtual);
        return true;
    }();
    (void)booted;
}

void showInBubble(LXInfoWindow& window, const std::shared_ptr<LXMarker>& marker) {
    window.loadMarker(marker);
    check(isValidUTF8(window.stringForCurrentMarker()), "the bubble's HTML is UTF-8");
    check(isValidUTF8(window.placeName()), "place names are UTF-8");
    (void)window.titleForExpandedView();
    (void)window.stringForDirections();
    (void)window.urlForShare();
}

void readRoutes(const nlohmann::json& routes) {
    if (!routes.is_array()) {
        return;
    }
    for (const nlohmann::json& route : routes) {
        (void)stringForDirectionsRoute(route);
        (void)directionsRecordInteger(route, "duration");
        (void)directionsRecordTexts(route, "transitModes");
        for (const nlohmann::json& step : directionsRouteSteps(route)) {
            check(isValidUTF8(stringForDirectionsStep(step)), "a step's HTML is UTF-8");
            (void)directionsRecordInteger(step, "numStops");
            (void)directionsRecordHas(step, "transitName");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    bootOnce();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<nlohmann::json> answer = LXBridgeReplyParser::parseDirections(text);
    if (!answer) {
        return 0;
    }
    auto map = std::make_shared<MapView>();
    LXMapOverlayManager::sharedManager().setMapView(map);
    auto window = std::make_shared<LXInfoWindow>();

    LXSearchManager::sharedManager().loadSearchResponse(*answer);
    for (const auto& marker : LXMapOverlayManager::sharedManager().searchMarkers()) {
        showInBubble(*window, marker);
    }
    if (const auto& kept = LXSearchManager::sharedManager().searchResults()) {
        for (const nlohmann::json& record : *kept) {
            auto position = record.is_object() ? record.find("position") : record.end();
            check(position != record.end() && position->is_string(), "only placed records are kept");
        }
    }

    LXDirectionsManager::sharedManager().loadDirectionsResult(*answer);
    RunLoop::main().advance(5);
    LXMapOverlayManager::sharedManager().updateForDirections();
    for (const auto& marker : LXMapOverlayManager::sharedManager().directionsMarkers()) {
        showInBubble(*window, marker);
    }
    readRoutes(*answer);

    window.reset();
    LXResetCoreProcessState();
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
    return 0;
}
