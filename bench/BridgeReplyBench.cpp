// Directions are the largest page answers (a megabyte for a long transit
// journey with many steps). Handling one means splitting the address,
// undoing the percent escapes, parsing and, for the page's slash-quoted
// attributes, repairing and parsing again; measured against a bare JSON parse
// of the same text.

#include <nlohmann/json.hpp>
#include <string>

#include <benchmark/benchmark.h>

#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/web/LXBridgeReplyParser.h"

namespace {

constexpr size_t kReplySize = 1 << 20;

// Routes of steps whose instructions carry HTML attributes, written as the
// page writes them (slash-quote) or as valid JSON (backslash-quote).
std::string directionsText(bool slashQuoted) {
    const std::string quote = slashQuoted ? "/\"" : "\\\"";
    std::string text = "[";
    for (int route = 0; text.size() < kReplySize; ++route) {
        text += route ? ",{" : "{";
        text += "\"summary\":\"A40 and Euston Road\",\"bounds\":\"51.500000,-0.200000,51.600000,-0.100000\",";
        text += "\"steps\":[";
        for (int step = 0; step < 40; ++step) {
            text += step ? "," : "";
            text += "{\"html_instructions\":\"Turn <b>left</b> onto <b>Euston Road</b><div style=" + quote +
                    "font-size:0.9em" + quote + ">Pass by the station (on the right in 200 m)</div>\",";
            text += "\"distance\":{\"text\":\"0.2 km\",\"value\":" + std::to_string(180 + step) + "},";
            text += "\"duration\":{\"text\":\"1 min\",\"value\":" + std::to_string(40 + step) + "},";
            text += "\"start_location\":\"51.528100,-0.134200\",\"end_location\":\"51.529300,-0.127800\",";
            text += "\"polyline\":\"gfo}EtohhUxD@bAxJmGF\"}";
        }
        text += "]}";
    }
    text += "]";
    return text;
}

std::string replyAddress(const std::string& payload) {
    return "wayfel+://runBlock/1011121314/SUCCESS/" + urlEncodeUsingEncoding(payload);
}

void handle(benchmark::State& state, const std::string& address) {
    for (auto _ : state) {
        auto reply = LXBridgeReplyParser::parse(address);
        auto decoded = LXBridgeReplyParser::removePercentEncoding(reply.payload);
        auto routes = LXBridgeReplyParser::parseDirections(*decoded);
        benchmark::DoNotOptimize(routes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(address.size()));
}

void BM_DirectionsReplyNeedingRepair(benchmark::State& state) {
    static const std::string address = replyAddress(directionsText(true));
    handle(state, address);
}
BENCHMARK(BM_DirectionsReplyNeedingRepair)->Unit(benchmark::kMillisecond);

void BM_DirectionsReplyValid(benchmark::State& state) {
    static const std::string address = replyAddress(directionsText(false));
    handle(state, address);
}
BENCHMARK(BM_DirectionsReplyValid)->Unit(benchmark::kMillisecond);

void BM_BareJSONParse(benchmark::State& state) {
    static const std::string text = directionsText(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BareJSONParse)->Unit(benchmark::kMillisecond);

}  // namespace
