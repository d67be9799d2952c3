// A directions answer of about a megabyte, as the stand-in page writes it
// (its own routes, attributes slash-quoted, percent-escaped into the reply
// address), from the page's navigation to the routes the directions manager
// holds and on until it lets them go again; next to a bare parse of the same
// routes as plain JSON, whose document is freed within the timing too.

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/BenchDevice.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/web/LXBridgeScripts.h"
#include "core/web/LXBridgeWebView.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/settings/Settings.h"
#include "platform/web/JSContextHost.h"

namespace {

constexpr size_t kReplySize = 1 << 20;

// A page that is always ready and answers nothing by itself.
class ReadyPage : public LXBridgeWebView {
public:
    void loadRequest(const NSURLRequest&) override {}
    void stopLoading() override {}
    bool isLoading() const override { return false; }
    std::optional<NSURLRequest> request() const override { return std::nullopt; }
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override {
        return script == LXBridgeScripts::kReadinessProbe ? "[object WayfelAutocompleteService]" : "";
    }
    std::shared_ptr<UIView> view() const override { return nullptr; }
};

std::string readScript(const std::string& name) {
    std::ifstream in(NSBundle::mainBundle().resourcePath() / "standins" / "page" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PageAnswer {
    std::string json;     // the routes as plain JSON
    std::string payload;  // as the page escapes them into its reply address
};

// Driving routes across town from the stand-in page itself until they fill kReplySize.
std::optional<PageAnswer> pageAnswer() {
    JSContextHost page("http://pages.wayfel.test/javscriptapi2.html", [](const std::string&) {});
    for (const char* script : {"fixture.js", "util.js", "places.js", "directions.js"}) {
        if (!page.runScript(readScript(script), script, 1)) {
            return std::nullopt;
        }
    }
    page.evaluate("var benchRoutes = []; var benchSize = 0;"
                  "for (var i = 0; benchSize < " + std::to_string(kReplySize) + "; i++) {"
                  "  var from = {point: WayfelPage.point(51.47 + 0.001 * (i % 50), -0.21 + 0.002 * (i % 37)),"
                  "              name: 'A', description: 'A'};"
                  "  var to = {point: WayfelPage.point(51.54 - 0.001 * (i % 41), -0.03 - 0.002 * (i % 29)),"
                  "            name: 'B', description: 'B'};"
                  "  var route = WayfelPage.roadRoute(from, to, 'DRIVING', i % 3, {});"
                  "  benchRoutes.push(route); benchSize += JSON.stringify(route).length;"
                  "}");
    PageAnswer answer;
    answer.json = page.evaluate("JSON.stringify(benchRoutes)");
    answer.payload = page.evaluate("encodeURIComponent(WayfelPage.directionsPayload(benchRoutes))");
    if (answer.json.size() < kReplySize || answer.payload.empty()) {
        return std::nullopt;
    }
    return answer;
}

const std::optional<PageAnswer>& answer() {
    static const std::optional<PageAnswer> made = pageAnswer();
    return made;
}

void BM_DirectionsReplyToRoutes(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty() || !answer()) {
        state.SkipWithError("no temporary folder or no page answer");
        return;
    }
    Settings& settings = Settings::shared();
    settings.set("hosts.page", "https://pages.wayfel.example");
    settings.set("hosts.pageDomain", "wayfel.example");
    LXJavascriptBridge::TestSeams seams;
    seams.makeWebView = [](std::weak_ptr<UIWebViewDelegate>) { return std::make_shared<ReadyPage>(); };
    seams.openConnection = [](const NSURLRequest&, std::weak_ptr<NSURLConnectionDelegate>) {
        return std::shared_ptr<NSURLConnection>();
    };
    LXJavascriptBridge::setTestSeams(seams);
    LXJavascriptBridge::resetSharedBridge();
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();

    // The address carries the request's block code: ten digits, written in place each time.
    const std::string prefix = "wayfel+://runBlock/";
    NSURLRequest navigation =
        NSURLRequest::requestWithURL(prefix + std::string(10, '0') + "/SUCCESS/" + answer()->payload);
    const auto unused = std::make_shared<UIWebView>();
    size_t held = 0;
    for (auto _ : state) {
        const std::string code = bridge.requestDirectionsFrom(
            "51.470000,-0.210000", "51.540000,-0.030000", "DRIVING", false, false, std::nullopt, std::nullopt,
            [&directions](std::optional<nlohmann::json> routes, std::optional<std::string>) {
                if (routes) {
                    directions.loadDirectionsResult(std::move(*routes));
                }
            });
        navigation.url.replace(prefix.size(), code.size(), code);
        bridge.webViewShouldStartLoadWithRequest(*unused, navigation, UIWebViewNavigationType::Other);
        held += directions.directionsSteps() ? directions.directionsSteps()->size() : 0;

        // The routes go again, timed as the bare parse's document is.
        directions.clearCurrentDirections();

        // The answer's callback retires, and the rating prompt's count of
        // significant events, which the answer bumps on a queue of its own
        // (a write of the user's defaults, synced), is waited for: neither
        // is the reply's work, and the bare parse has neither.
        state.PauseTiming();
        RunLoop::main().advance(LXJavascriptBridge::kRetention + 1);
        state.ResumeTiming();
    }
    if (held == 0) {
        state.SkipWithError("the directions manager holds no routes");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(navigation.url.size()));
    LXJavascriptBridge::resetSharedBridge();
    LXJavascriptBridge::setTestSeams({});
    LXDirectionsManager::resetSharedManager();
}
BENCHMARK(BM_DirectionsReplyToRoutes)->Unit(benchmark::kMillisecond);

void BM_BareJSONParseOfTheSameRoutes(benchmark::State& state) {
    if (!answer()) {
        state.SkipWithError("no page answer");
        return;
    }
    const std::string& text = answer()->json;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BareJSONParseOfTheSameRoutes)->Unit(benchmark::kMillisecond);

}  // namespace
