// Place details of a place with many reviews and photos: showing the place
// from the details cache, opening its reviews, which lays every review out,
// and paging through its photo gallery to the end, each photo fetched from
// the loopback stand-in, decoded, shown and drawn as it comes. The URL cache
// keeps nothing, so every photo comes over the loopback each time, as on a
// first visit. The cost per review and photo must not grow with their
// number.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "bench/BenchDevice.h"
#include "core/managers/LXMarker.h"
#include "core/web/LXHotelAPI.h"
#include "host/standins/StandInServer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/ViewPainter.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPhotoGalleryViewController.h"
#include "screens/LXPlaceDetailsReviewsView.h"
#include "screens/LXPlaceDetailsViewController.h"

namespace {

constexpr double kWidth = 320;
constexpr double kHeight = 568;

nlohmann::json placeWith(int64_t reviews, int64_t photos, const std::string& photoServer) {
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
        pictures.push_back({{"url", photoServer + "/photos/place-K-" + std::to_string(i) + ".jpg"}});
    }
    return {{"place_id", "K"},
            {"international_phone_number", "+44 20 7946 0343"},
            {"website", "http://example.com/"},
            {"rating", 4.2},
            {"reviews", list},
            {"photos", pictures}};
}

// The page's photo as the screen shows it: drawn into a frame of its own size.
bool drawn(cairo_surface_t* frame, const UIView& page) {
    cairo_t* cr = cairo_create(frame);
    paintView(cr, page);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
}

// range(0) reviews and 2/5 as many photos: 50 and 20, or 500 and 200.
void BM_PlaceDetailsLayout(benchmark::State& state) {
    const BenchDevice device;
    StandInServer photoServer(StandInServer::Options{});
    if (device.dataDir().empty() || photoServer.start() == 0) {
        state.SkipWithError("no temporary folder or no loopback stand-in");
        return;
    }
    NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(0, 0, "BenchNothingKept"));
    const int64_t reviews = state.range(0);
    const int64_t photos = reviews * 2 / 5;
    const nlohmann::json place = placeWith(reviews, photos, photoServer.baseURL());
    auto screen = std::make_shared<LXPlaceDetailsViewController>(nullptr);
    screen->view()->setFrame({CGPoint{0, 0}, CGSize{kWidth, kHeight}});
    screen->cacheDetails("K", place);
    auto marker = LXMarker::markerWithPosition({51.5, -0.12}, LXMarkerTypeSearchResult);
    marker->setTitle("A busy place");
    marker->setPlacesKey("K");
    RunLoop& loop = RunLoop::main();
    cairo_surface_t* frame =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth), static_cast<int>(kHeight));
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
        loop.runUntilIdle();  // the first photo, on the screen's own row

        // Each page is swiped to in turn; the gallery fetches the page beyond it.
        auto gallery = std::make_shared<LXPhotoGalleryViewController>(place["photos"]);
        gallery->view()->setFrame({CGPoint{0, 0}, CGSize{kWidth, kHeight}});
        gallery->viewWillAppear(false);
        const double pageWidth = gallery->scrollView()->frame().size.width;
        bool shown = true;
        for (int64_t page = 0; page < photos && shown; ++page) {
            gallery->scrollView()->setContentOffset({static_cast<double>(page) * pageWidth, 0});
            loop.runUntilIdle();
            const bool even = page % 2 == 0;
            const LXLazyImageView& image = even ? *gallery->imageView1() : *gallery->imageView2();
            shown = image.image() && drawn(frame, even ? *gallery->imageView1S() : *gallery->imageView2S());
        }
        if (!shown || gallery->imageView1()->fetchCount() + gallery->imageView2()->fetchCount() != photos) {
            state.SkipWithError("not every photo was fetched and shown");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (reviews + photos));
    cairo_surface_destroy(frame);
    screen.reset();
    loop.runUntilIdle();
    photoServer.stop();
    NSURLCache::setSharedURLCache(nullptr);
    LXHotelAPI::resetSharedAPI();
}
BENCHMARK(BM_PlaceDetailsLayout)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
