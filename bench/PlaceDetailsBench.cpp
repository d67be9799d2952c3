// Place details of a place with many reviews and photos: showing the place
// from the details cache and opening its reviews, which lays every review
// out. The cost per review and photo must not grow with their number.

#include <memory>
#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXMarker.h"
#include "core/web/LXHotelAPI.h"
#include "platform/dispatch/RunLoop.h"
#include "screens/LXPlaceDetailsReviewsView.h"
#include "screens/LXPlaceDetailsViewController.h"

namespace {

nlohmann::json placeWith(int64_t reviews, int64_t photos) {
    nlohmann::json list = nlohmann::json::array();
    for (int64_t i = 0; i < reviews; ++i) {
        list.push_back({{"author_name", "Reviewer " + std::to_string(i)},
                        {"text", "Lovely spot: fish &amp; chips were the best on the street, number " +
                                     std::to_string(i) + "."},
                        {"aspects", nlohmann::json::array({{{"type", "food"}, {"rating", i % 4}},
                                                           {{"type", "service"}, {"rating", 3}}})}});
    }
    nlohmann::json pictures = nlohmann::json::array();
    for (int64_t i = 0; i < photos; ++i) {
        pictures.push_back({{"url", "file:///photos/" + std::to_string(i) + ".jpg"}});
    }
    return {{"place_id", "K"},
            {"international_phone_number", "+44 20 7946 0343"},
            {"website", "http://example.com/"},
            {"rating", 4.2},
            {"reviews", list},
            {"photos", pictures}};
}

// range(0) reviews and 2/5 as many photos: 50 and 20, or 500 and 200.
void BM_PlaceDetailsLayout(benchmark::State& state) {
    const BenchDevice device;
    const int64_t reviews = state.range(0);
    const int64_t photos = reviews * 2 / 5;
    auto screen = std::make_shared<LXPlaceDetailsViewController>(nullptr);
    screen->view()->setFrame({CGPoint{0, 0}, CGSize{320, 568}});
    screen->cacheDetails("K", placeWith(reviews, photos));
    auto marker = LXMarker::markerWithPosition({51.5, -0.12}, LXMarkerTypeSearchResult);
    marker->setTitle("A busy place");
    marker->setPlacesKey("K");
    for (auto _ : state) {
        screen->loadDetailsForMarker(marker);
        auto* row = dynamic_cast<LXPlaceDetailsReviewsView*>(
            screen->rowWithTag(LXPlaceDetailsViewController::kReviewsTag));
        if (!row) {
            state.SkipWithError("no reviews row");
            break;
        }
        row->expandTapped();
        if (row->allViews().size() != static_cast<size_t>(reviews)) {
            state.SkipWithError("not every review is shown");
            break;
        }
        benchmark::DoNotOptimize(screen->containerScrollView()->contentSize());
    }
    state.SetItemsProcessed(state.iterations() * (reviews + photos));
    screen.reset();
    LXHotelAPI::resetSharedAPI();
}
BENCHMARK(BM_PlaceDetailsLayout)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
