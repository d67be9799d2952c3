// Cost per fix of playing a GPX track from its file to the location
// manager's delegate on the virtual clock: reading the file, scheduling the
// points and delivering each at its time. A hundred-thousand-point track must
// cost the same per fix as a thousand-point one.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/BenchDevice.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/location/CLLocationManager.h"
#include "platform/location/CLLocationManagerDelegate.h"
#include "platform/location/LocationSimulator.h"

namespace {

class CountingDelegate : public CLLocationManagerDelegate {
public:
    void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& locations) override {
        fixes += static_cast<int64_t>(locations.size());
    }
    int64_t fixes = 0;
};

// A walk north-east, one point a second.
std::filesystem::path writeTrack(const std::filesystem::path& folder, int64_t points) {
    std::filesystem::path file = folder / fmt::format("walk-{}.gpx", points);
    std::ofstream out(file, std::ios::binary);
    out << R"(<?xml version="1.0" encoding="UTF-8"?>)" << "\n"
        << R"(<gpx version="1.1" creator="bench" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>)"
        << "\n";
    for (int64_t i = 0; i < points; ++i) {
        const int64_t seconds = 43200 + i;
        out << fmt::format(R"(<trkpt lat="{:.6f}" lon="{:.6f}"><ele>{}</ele>)", 51.5 + 1e-5 * static_cast<double>(i),
                           -0.13 + 1e-5 * static_cast<double>(i), 20 + i % 7)
            << fmt::format("<time>2015-06-{:02d}T{:02d}:{:02d}:{:02d}Z</time></trkpt>\n", 1 + seconds / 86400,
                           seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    }
    out << "</trkseg></trk></gpx>\n";
    return file;
}

void BM_GPXPlaybackPerFix(benchmark::State& state) {
    const BenchDevice device;
    if (device.dataDir().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int64_t points = state.range(0);
    const std::filesystem::path file = writeTrack(device.dataDir(), points);
    LocationSimulator::reset();
    LocationSimulator::shared().setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
    CountingDelegate delegate;
    {
        CLLocationManager manager;
        manager.setDelegate(&delegate);
        manager.startUpdatingLocation();
        RunLoop& loop = RunLoop::main();
        for (auto _ : state) {
            std::string error;
            if (LocationSimulator::shared().playGPX(file, &error) != static_cast<size_t>(points)) {
                state.SkipWithError(error.c_str());
                break;
            }
            loop.advance(static_cast<double>(points) + 1);
        }
    }
    if (delegate.fixes != static_cast<int64_t>(state.iterations()) * points) {
        state.SkipWithError("fixes went missing");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * points);
    LocationSimulator::reset();
}
BENCHMARK(BM_GPXPlaybackPerFix)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
