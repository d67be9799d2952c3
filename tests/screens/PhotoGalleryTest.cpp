// The lazy image view's loading and refusals, and the gallery's paging with
// two reused image views.

#include <gtest/gtest.h>

#include "host/standins/StandInServer.h"
#include "platform/net/HostMap.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImage.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPhotoGalleryViewController.h"
#include "tests/screens/PlaceDetailsTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RefusingPort.h"

namespace {

using json = nlohmann::json;

class LazyImageTest : public PlaceDetailsTest {
protected:
    // The photos' host is on this machine and refuses every connection: a
    // photo the cache does not hold fails at once.
    void SetUp() override {
        PlaceDetailsTest::SetUp();
        ASSERT_TRUE(HostMap::shared().map("photos.invalid", 80, "127.0.0.1", m_photoHost.port()));
    }
    // The shared cache answers `url` as if the server had: the view's fetch uses it whatever its age.
    void seed(const std::string& url, const std::string& mimeType, const std::string& body,
              std::map<std::string, std::string> headers = {}) {
        NSCachedURLResponse cached;
        cached.response.url = url;
        cached.response.statusCode = 200;
        cached.response.mimeType = mimeType;
        cached.response.headers = std::move(headers);
        cached.data = body;
        NSURLCache::sharedURLCache()->storeCachedResponse(cached, NSURLRequest::requestWithURL(url));
    }
    static std::string png() {
        auto image = UIImage::imageWithColor(UIColor::colorWithWhite(0.5, 1), {4, 4});
        std::vector<uint8_t> bytes = image->pngData();
        return std::string(bytes.begin(), bytes.end());
    }
    void seedPhoto(const std::string& url) { seed(url, "image/png", png()); }
    static std::string photoURL(int i) { return "http://photos.invalid/p" + std::to_string(i) + ".png"; }

    RefusingPort m_photoHost;
};

}  // namespace

TEST_F(LazyImageTest, ShowsImagesAndRefusesWhatIsNot) {
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::pair<std::string, std::string>> answer;  // MIME type and body
        std::string refusal;
        bool image;
    };
    const std::string big(LXLazyImageView::kMaximumBytes + 1, 'x');
    const std::vector<Case> cases = {
        {"an image", "http://photos.invalid/ok.png", {{"image/png", png()}}, "", true},
        {"a web page",
         "http://photos.invalid/page.png",
         {{"text/html", "<html></html>"}},
         "not an image",
         false},
        {"too big", "http://photos.invalid/big.png", {{"image/png", big}}, "too big", false},
        {"not decodable",
         "https://photos.invalid/bad.jpg",
         {{"image/jpeg", "not a jpeg"}},
         "undecodable",
         false},
        {"a file", "file:///etc/passwd", std::nullopt, "not http", false},
        {"a data URL", "data:image/png;base64,AAAA", std::nullopt, "not http", false},
    };
    // Roomy enough to hold even the answer that is too big for the view.
    NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(uint64_t{1} << 30, 0, "lazy"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer) {
            seed(c.url, c.answer->first, c.answer->second);
        }
        auto view = std::make_shared<LXLazyImageView>(CGRect{CGPoint{0, 0}, CGSize{100, 100}});
        view->loadImageAtURL(c.url);
        settle();
        EXPECT_EQ(view->lastRefusal(), c.refusal);
        EXPECT_EQ(view->image() != nullptr, c.image);
        EXPECT_EQ(view->highlightedImage() != nullptr, c.image);
        EXPECT_FALSE(view->spinner()->isAnimating());
        EXPECT_FALSE(view->isLoading());
        EXPECT_EQ(view->fetchCount(), c.answer ? 1 : 0);
    }
}

// A failed fetch stops the spinner, and asking again tries again; a shown image is not fetched twice.
TEST_F(LazyImageTest, FailedFetchCanBeRetried) {
    auto view = std::make_shared<LXLazyImageView>(CGRect{CGPoint{0, 0}, CGSize{100, 100}});
    const std::string url = "http://127.0.0.1:9/closed.png";
    view->loadImageAtURL(url);
    EXPECT_TRUE(view->spinner()->isAnimating());
    for (int i = 0; i < 200 && view->isLoading(); ++i) {
        loop().advance(0.1);
        settle();
    }
    EXPECT_EQ(view->lastRefusal(), "failed");
    EXPECT_FALSE(view->spinner()->isAnimating());
    seedPhoto(url);
    view->loadImageAtURL(url);
    settle();
    EXPECT_EQ(view->fetchCount(), 2);
    EXPECT_TRUE(view->image());
    view->loadImageAtURL(url);
    EXPECT_EQ(view->fetchCount(), 2);
}

TEST_F(LazyImageTest, OneDimmingOverlayAndCancelOnDestruction) {
    auto view = std::make_shared<LXLazyImageView>(CGRect{CGPoint{0, 0}, CGSize{100, 100}});
    view->loadImageAtURL(photoURL(1), true);
    view->loadImageAtURL(photoURL(2), false);
    view->loadImageAtURL(photoURL(3), true);
    size_t overlays = 0;
    for (const auto& child : view->subviews()) {
        overlays += child == view->tintView() ? 1 : 0;
    }
    EXPECT_EQ(overlays, 1u);
    EXPECT_EQ(view->subviews().size(), 2u);  // the overlay and the spinner
    view->touchesBegan({}, UIEvent{});
    EXPECT_DOUBLE_EQ(view->tintView()->alpha(), LXLazyImageView::kTouchAlpha);
    view->touchesEnded({}, UIEvent{});
    EXPECT_DOUBLE_EQ(view->tintView()->alpha(), 0);
    // Gone while its fetch runs: the answer reaches nobody.
    seedPhoto(photoURL(4));
    view->loadImageAtURL(photoURL(4));
    view.reset();
    settle();
}

TEST_F(LazyImageTest, GalleryPagesWithTwoViews) {
    json photos = json::array();
    for (int i = 0; i < 5; ++i) {
        seedPhoto(photoURL(i));
        photos.push_back({{"url", photoURL(i)}});
    }
    auto gallery = std::make_shared<LXPhotoGalleryViewController>(photos);
    gallery->view()->setFrame({CGPoint{0, 0}, CGSize{320, 480}});
    gallery->viewWillAppear(false);
    settle();
    UIScrollView& pager = *gallery->scrollView();
    EXPECT_EQ(pager.frame().size.width, 360);
    EXPECT_EQ(pager.contentSize().width, 1800);
    EXPECT_EQ(gallery->title(), "1 of 5");
    EXPECT_EQ(gallery->imageView1()->url(), photoURL(0));
    EXPECT_EQ(gallery->imageView2()->url(), photoURL(1));
    EXPECT_TRUE(gallery->imageView1()->image());

    // From page 2 towards 3 the odd container takes photo 3; back towards 1 it takes photo 1.
    pager.setContentOffset({2 * 360 + 50, 0});
    EXPECT_EQ(gallery->imageView2()->url(), photoURL(3));
    EXPECT_EQ(gallery->imageView2S()->frame().origin.x, 3 * 360);
    EXPECT_EQ(gallery->title(), "3 of 5");
    pager.setContentOffset({2 * 360 - 50, 0});
    EXPECT_EQ(gallery->imageView2()->url(), photoURL(1));
    EXPECT_EQ(gallery->imageView2S()->frame().origin.x, 360);

    // A rotation keeps the page in view.
    pager.setContentOffset({2 * 360, 0});
    gallery->view()->setFrame({CGPoint{0, 0}, CGSize{480, 320}});
    gallery->viewDidLayoutSubviews();
    EXPECT_EQ(pager.contentOffset().x, 2 * 520);
    EXPECT_EQ(gallery->imageView1S()->frame().origin.x, 2 * 520);

    EXPECT_EQ(gallery->urlForPhotoAtIndex(5), std::nullopt);
    EXPECT_EQ(gallery->urlForPhotoAtIndex(-1), std::nullopt);
}

TEST_F(LazyImageTest, PullingTheFirstPageRightCloses) {
    for (double pull : {60.0, 71.0}) {
        SCOPED_TRACE(pull);
        auto gallery = std::make_shared<LXPhotoGalleryViewController>(json::array({{{"url", photoURL(0)}}}));
        gallery->view()->setFrame({CGPoint{0, 0}, CGSize{320, 480}});
        gallery->viewWillAppear(false);
        gallery->scrollView()->setContentOffset({-pull, 0});
        EXPECT_EQ(gallery->didClose(), pull > LXPhotoGalleryViewController::kPullToCloseDistance);
        EXPECT_EQ(gallery->scrollView()->delegate() == nullptr, gallery->didClose());
    }
    // Not a list, or an empty one: no photos, no load, no division by a zero width.
    auto empty = std::make_shared<LXPhotoGalleryViewController>(json("photos"));
    empty->view()->setFrame({CGPoint{0, 0}, CGSize{0, 0}});
    empty->viewWillAppear(false);
    EXPECT_EQ(empty->numberOfPhotos(), 0u);
    EXPECT_EQ(empty->title(), "1 of 0");
}

// An answer announced larger than the view takes is not read: the view
// refuses it as soon as the length arrives, without waiting for its body.
TEST_F(LazyImageTest, AnAnswerLargerThanTheLimitIsNotRead) {
    LoopbackServer server;
    server.routes().Get("/big.png", [&server](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(LXLazyImageView::kMaximumBytes + 1, "image/png",
                                      [&server](size_t, size_t, httplib::DataSink&) {
                                          server.arriveAndHold();
                                          return false;
                                      });
    });
    server.start();
    auto view = std::make_shared<LXLazyImageView>(CGRect{CGPoint{0, 0}, CGSize{100, 100}});
    view->loadImageAtURL(server.url("/big.png"));
    settle();
    EXPECT_EQ(view->lastRefusal(), "too big");
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(view->spinner()->isAnimating());
    view->loadImageAtURL(server.url("/big.png"));
    EXPECT_EQ(view->fetchCount(), 1) << "a refusal is not asked again";
    server.stop();
}

// The stand-ins' photos are real JPEG files; a web page or a failing path is refused, and a retry succeeds.
TEST_F(LazyImageTest, LoadsTheStandInsPhotos) {
    StandInServer server(StandInServer::Options{.password = "x"});
    ASSERT_GT(server.start(), 0);
    auto load = [this](LXLazyImageView& view, const std::string& url) {
        view.loadImageAtURL(url);
        for (int i = 0; i < 200 && view.isLoading(); ++i) {
            loop().advance(0.05);
            settle();
        }
    };
    auto view = std::make_shared<LXLazyImageView>(CGRect{CGPoint{0, 0}, CGSize{100, 100}});
    load(*view, server.baseURL() + "/photos/WPHd6FAJ0TTNwTOc8BoxTprrqSa.jpg");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 96);
    EXPECT_EQ(view->image()->pixelHeight(), 64);
    const UIImage::Pixel ground = view->image()->pixelAt(4, 60);
    EXPECT_GT(ground.green, ground.blue);

    load(*view, server.baseURL() + "/photos/WPHpage.html");
    EXPECT_EQ(view->lastRefusal(), "not an image");
    EXPECT_FALSE(view->image());

    server.failPath("/photos/WPHgone.jpg", 500);
    load(*view, server.baseURL() + "/photos/WPHgone.jpg");
    EXPECT_EQ(view->lastRefusal(), "not an image");
    server.stop();
    load(*view, server.baseURL() + "/photos/WPHelse.jpg");
    EXPECT_EQ(view->lastRefusal(), "failed");
    EXPECT_FALSE(view->spinner()->isAnimating());
}
