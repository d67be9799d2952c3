// Coordinate and bounds texts are written and read for every marker, route
// and page call, and image URLs are signed per place-details photo row.

#include <benchmark/benchmark.h>

#include "core/web/NSString_LX_CoordinateBounds.h"
#include "core/web/NSString_LX_Coordinates.h"

namespace {

constexpr std::string_view kSecret = "vNIXE0xscrmjlyV-12Nj_BvUPaw=";

void BM_WriteCoordinate(benchmark::State& state) {
    CLLocationCoordinate2D c{51.507351, -0.127758};
    for (auto _ : state) {
        benchmark::DoNotOptimize(stringWithCLLocationCoordinate(c));
    }
}
BENCHMARK(BM_WriteCoordinate);

void BM_ReadCoordinate(benchmark::State& state) {
    std::string text = "51.507351,-0.127758";
    for (auto _ : state) {
        benchmark::DoNotOptimize(coordinateValue(text));
    }
}
BENCHMARK(BM_ReadCoordinate);

void BM_WriteBounds(benchmark::State& state) {
    CoordinateBounds bounds({51.28, -0.489}, {51.686, 0.236});
    for (auto _ : state) {
        benchmark::DoNotOptimize(stringWithCoordinateBounds(bounds));
    }
}
BENCHMARK(BM_WriteBounds);

void BM_ReadBounds(benchmark::State& state) {
    std::string text = "51.280000,-0.489000,51.686000,0.236000";
    for (auto _ : state) {
        benchmark::DoNotOptimize(coordinateBoundsValue(text));
    }
}
BENCHMARK(BM_ReadBounds);

void BM_SignStreetViewURL(benchmark::State& state) {
    CLLocationCoordinate2D c{51.507351, -0.127758};
    for (auto _ : state) {
        benchmark::DoNotOptimize(streetViewURLStringWithSize(
            CGSizeMake(320, 200), c, "AIzaSyExampleExampleExampleExample12345", kSecret));
    }
}
BENCHMARK(BM_SignStreetViewURL);

}  // namespace
