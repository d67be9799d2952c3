// A snapshot of the launched app's screen (the map screen with help over it,
// as the demo takes first) painted alone, and painted then encoded as PNG:
// the difference is what the encoding costs, which should stay well under
// the painting it records.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <nlohmann/json.hpp>

#include "app/LXApplicationMain.h"
#include "app/LXProcess.h"
#include "bench/BenchDevice.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/mapview/MapViewPainter.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewPainter.h"

namespace {

// The launched app's key window; nullptr (and the bench skipped) without one.
UIWindow* launchedWindow(benchmark::State& state) {
    static bool registered = (registerMapViewPainter(), true);
    (void)registered;
    LXApplicationMain(nlohmann::json::object(), false);
    RunLoop::main().runUntilIdle();
    UIWindow* window = UIWindow::keyWindow();
    if (!window) {
        state.SkipWithError("the app has no window");
    }
    return window;
}

void BM_SnapshotPaintOnly(benchmark::State& state) {
    const BenchDevice device;
    UIWindow* window = device.dataDir().empty() ? nullptr : launchedWindow(state);
    if (!window) {
        return;
    }
    const double scale = UIScreen::mainScreen().scale();
    const CGSize size = window->bounds().size;
    for (auto _ : state) {
        CairoSurface surface = UIGraphics::createBitmap(UIGraphics::pixelsForPoints(size.width, scale),
                                                        UIGraphics::pixelsForPoints(size.height, scale));
        cairo_t* cr = cairo_create(surface.get());
        cairo_scale(cr, scale, scale);
        paintView(cr, *window);
        cairo_destroy(cr);
        cairo_surface_flush(surface.get());
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
    }
    LXResetProcessState();
}
BENCHMARK(BM_SnapshotPaintOnly)->Unit(benchmark::kMillisecond);

void BM_SnapshotPaintAndEncode(benchmark::State& state) {
    const BenchDevice device;
    UIWindow* window = device.dataDir().empty() ? nullptr : launchedWindow(state);
    if (!window) {
        return;
    }
    const double scale = UIScreen::mainScreen().scale();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> png = paintViewToPNGData(*window, scale);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
    LXResetProcessState();
}
BENCHMARK(BM_SnapshotPaintAndEncode)->Unit(benchmark::kMillisecond);

}  // namespace
