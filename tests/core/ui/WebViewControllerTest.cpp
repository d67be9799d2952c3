#include <ctime>

#include <gtest/gtest.h>

#include "core/managers/LXDirectionsManager.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXWebViewController.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/web/JSContextHost.h"
#include "tests/support/CoreTest.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeMapScreen.h"
#include "tests/support/LoopbackServer.h"

namespace {

using Decision = LXWebViewController::LinkDecision;

class WebViewControllerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_app = FakeAppServices::install();
        m_mapScreen = FakeMapScreen::install();
        m_server.routes().set_mount_point("/", testData().string());
        m_server.start();
    }
    void TearDown() override {
        CoreTest::TearDown();
        m_server.stop();
    }

    // The viewer shows web pages only: the test's pages come from a server on this machine.
    std::string page(const char* name) const { return m_server.url(std::string("/") + name); }

    // The viewer presented over the app as its callers present it.
    std::shared_ptr<LXWebViewController> open(const std::string& url, bool animated = true) {
        auto viewer = std::make_shared<LXWebViewController>(NSURLRequest::requestWithURL(url));
        presentViewController(*m_app->navigationController(),
                              std::make_shared<LXModalNavigationController>(viewer), animated, true, nullptr);
        if (animated) {
            loop().advance(1);  // the presentation's animation, then the page
        }
        return viewer;
    }
    UIViewController* presented() { return m_app->navigationController()->presentedViewController(); }
    // The close button, as the user touches it.
    void close(LXWebViewController& viewer) {
        auto* button =
            dynamic_cast<UIButton*>(viewer.navigationItem().leftBarButtonItem()->customView().get());
        ASSERT_NE(button, nullptr);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        loop().advance(1);
    }

    std::shared_ptr<FakeAppServices> m_app;
    std::shared_ptr<FakeMapScreen> m_mapScreen;
    LoopbackServer m_server;
};

TEST_F(WebViewControllerTest, TheLinkFilterDecidesInItsOrder) {
    const struct {
        const char* url;
        Decision decision;
        bool allowed;
        std::optional<std::string> destination;
        std::optional<std::string> follow;
    } cases[] = {
        // Only the vendor's site is filtered, recognised by its host and not by the text.
        {"https://example.com/search?site=maps.google.com&daddr=x", Decision::Load, true, {}, {}},
        {"https://maps.google.evil.com/maps?daddr=x", Decision::Load, true, {}, {}},
        {"https://maps.google.com/local_url?daddr=x", Decision::Load, true, {}, {}},
        {"https://maps.google.com/maps/place/Somerset+House", Decision::Load, true, {}, {}},
        {"https://maps.google.com/maps?q=cafe&daddr=x", Decision::Load, true, {}, {}},  // "q=" comes first
        {"https://maps.google.com/maps?daddr=Main+St%2C+Springfield&saddr=x",
         Decision::Directions,
         false,
         "Main St, Springfield",
         {}},
        {"http://MAPS.google.co.uk/maps?daddr=Caf%C3%A9+Rouge",
         Decision::Directions,
         false,
         "Café Rouge",
         {}},
        {"https://maps.google.com/maps?daddr=%E2%82", Decision::Directions, false, std::nullopt, {}},
        {"https://maps.google.com/iphone/promo?mapsurl=https%3A%2F%2Fmaps.google.com%2Fmaps%2Fplace%2FX",
         Decision::Promotion,
         true,
         {},
         "https://maps.google.com/maps/place/X"},
        {"https://maps.google.com/iphone/promo", Decision::Promotion, true, {}, {}},
        {"https://maps.google.com/iphone/promo?mapsurl=javascript:alert(1)",
         Decision::Promotion,
         true,
         {},
         {}},
        {"https://maps.google.com/iphone/promo?mapsurl=https%3A%2F%2Fevil.example%2F",
         Decision::Promotion,
         true,
         {},
         {}},
        {"http://maps.google.com/", Decision::VendorHome, true, {}, {}},
        {"https://maps.google.com/", Decision::VendorHome, true, {}, {}},
        {"https://maps.google.com/about", Decision::Load, true, {}, {}},
        // Web pages only.
        {"file:///etc/hostname", Decision::NotWeb, false, {}, {}},
        {"FILE:///etc/passwd", Decision::NotWeb, false, {}, {}},
        {"data:text/html,<script>alert(1)</script>", Decision::NotWeb, false, {}, {}},
        {"javascript:alert(1)", Decision::NotWeb, false, {}, {}},
        {"about:blank", Decision::NotWeb, false, {}, {}},
        {"ftp://example.com/file", Decision::NotWeb, false, {}, {}},
        {"wayfel+://load_complete", Decision::NotWeb, false, {}, {}},
        {"http:///no-host", Decision::NotWeb, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        LXWebViewController::LinkOutcome outcome = LXWebViewController::linkFilterDecision(c.url);
        EXPECT_EQ(outcome.decision, c.decision);
        EXPECT_EQ(outcome.allowed, c.allowed);
        EXPECT_EQ(outcome.destination, c.destination);
        EXPECT_EQ(outcome.followURL, c.follow);
    }
    Settings::shared().set("hosts.shareMapWeb", "https://maps.example.org");
    EXPECT_EQ(LXWebViewController::linkFilterDecision("https://maps.example.org/?daddr=Home").destination,
              "Home");
}

TEST_F(WebViewControllerTest, ADirectionsLinkBecomesOurDirectionsRequestAndClosesTheViewer) {
    auto viewer = open(page("titled.html"));
    ASSERT_EQ(viewer->title(), "Somerset House");
    EXPECT_FALSE(viewer->webView()->simulateLinkTap(
        "https://maps.google.com/maps?daddr=Main+St%2C+Springfield&saddr=x"));
    EXPECT_EQ(LXDirectionsManager::sharedManager().destinations(),
              (std::vector<std::string>{"", "Main St, Springfield"}));
    EXPECT_EQ(viewer->webView()->request()->url, page("titled.html")) << "nothing loads";
    loop().advance(0.4);
    EXPECT_TRUE(m_mapScreen->calls.empty());
    loop().advance(0.1);
    EXPECT_EQ(m_mapScreen->calls, std::vector<std::string>{"directionsTapped"})
        << "the map screen opens the directions screen half a second later";
}

TEST_F(WebViewControllerTest, TheSpinnerShowsWhileLoadingThenThePagesTitle) {
    const struct {
        const char* page;
        std::string title;
    } cases[] = {
        {"titled.html", "Somerset House"},
        {"untitled.html", ""},
        {"missing.html", ""},  // a failed load leaves an empty title
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto viewer = open(page(c.page), false);
        EXPECT_TRUE(viewer->isShowingSpinner()) << "the load starts as the viewer appears";
        loop().runUntilIdle();
        EXPECT_FALSE(viewer->isShowingSpinner());
        EXPECT_EQ(viewer->title(), c.title);
        EXPECT_TRUE(viewer->navigationItem().hidesBackButton());
    }
}

TEST_F(WebViewControllerTest, ShownAgainTheViewerStartsAgainFromItsStoredPage) {
    auto viewer = open(page("titled.html"));
    EXPECT_TRUE(viewer->webView()->simulateLinkTap(page("untitled.html")));
    loop().runUntilIdle();
    EXPECT_EQ(viewer->title(), "");
    viewer->presentViewController(std::make_shared<UIViewController>(), false);
    viewer->dismissViewControllerAnimated(false);
    loop().runUntilIdle();
    EXPECT_EQ(viewer->webView()->request()->url, page("titled.html"));
    EXPECT_EQ(viewer->title(), "Somerset House");
}

TEST_F(WebViewControllerTest, PromotionsAreFollowedAFewTimesInARowAndNeverIntoAClosedViewer) {
    const std::string promotion = "https://maps.google.com/iphone/promo?mapsurl=";
    // A promotion whose target is itself a promotion leads round in a circle.
    const std::string circle = promotion + "https%3A%2F%2Fmaps.google.com%2Fiphone%2Fpromo%3Fmapsurl%3D";
    auto viewer = open(page("titled.html"));
    // The follows the viewer schedules (taken back at once, so nothing loads for real).
    std::vector<size_t> follows;
    for (int i = 0; i < LXWebViewController::kMaxPromotionFollows + 2; ++i) {
        EXPECT_TRUE(viewer->webViewShouldStartLoadWithRequest(
            *viewer->webView(), NSURLRequest::requestWithURL(circle), UIWebViewNavigationType::LinkClicked));
        follows.push_back(loop().cancelTarget(viewer.get()));
    }
    EXPECT_EQ(follows, (std::vector<size_t>{1, 1, 1, 0, 0})) << "three in a row, then no more";
    // An ordinary page between promotions starts the count again.
    viewer->webViewShouldStartLoadWithRequest(*viewer->webView(),
                                              NSURLRequest::requestWithURL(page("untitled.html")),
                                              UIWebViewNavigationType::LinkClicked);
    viewer->webViewShouldStartLoadWithRequest(*viewer->webView(), NSURLRequest::requestWithURL(circle),
                                              UIWebViewNavigationType::LinkClicked);

    // Closing cancels the follow that was due 0.1 s later.
    close(*viewer);
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(viewer->webView()->request()->url, page("titled.html"));
}

// Neither the user, nor a page's link or script, nor the viewer's own request
// reaches a file.
TEST_F(WebViewControllerTest, OnlyWebPagesLoad) {
    auto viewer = open(page("titled.html"));
    ASSERT_EQ(viewer->title(), "Somerset House");
    EXPECT_FALSE(viewer->webView()->simulateLinkTap("file:///etc/hostname"));
    viewer->webView()->stringByEvaluatingJavaScriptFromString("location.href = 'file:///etc/hostname'");
    viewer->webView()->simulateScriptNavigation("data:text/html,<title>Data</title>");
    loop().runUntilIdle();
    EXPECT_EQ(viewer->webView()->request()->url, page("titled.html"));
    EXPECT_EQ(viewer->title(), "Somerset House");
    close(*viewer);

    auto local = open("file://" + (testData() / "titled.html").string());
    loop().runUntilIdle();
    EXPECT_FALSE(local->webView()->request()) << "nothing loads";
    EXPECT_EQ(local->title(), "");
}

// A page whose script runs away is stopped, in one long run or in a chain of
// short promise jobs: the viewer shows the failure and the app goes on.
TEST_F(WebViewControllerTest, APageStoppedForItsScriptShowsAsFailed) {
    for (const char* script :
         {"setTimeout(function () { while (true) {} }, 0)",
          "setTimeout(function () { function f() { Promise.resolve().then(f); } f(); }, 0)"}) {
        SCOPED_TRACE(script);
        JSContextHost::setScriptLimits({0.2, JSContextHost::ScriptLimits{}.memoryBytes});
        auto viewer = open(page("titled.html"));
        ASSERT_FALSE(viewer->lastError());
        viewer->webView()->stringByEvaluatingJavaScriptFromString(script);
        // Stopped once past its limit, not whenever the engine happens to look: CPU time, not a clock.
        const auto cpuSeconds = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        };
        const double before = cpuSeconds();
        loop().runUntilIdle();
        EXPECT_LT(cpuSeconds() - before, 2.0);
        JSContextHost::setScriptLimits({});
        ASSERT_TRUE(viewer->lastError());
        EXPECT_EQ(viewer->lastError()->code, UIWebView::kPageStoppedErrorCode);
        EXPECT_EQ(viewer->title(), "");
        EXPECT_FALSE(viewer->isShowingSpinner());
        EXPECT_NE(presented(), nullptr) << "the viewer stays, and can be closed";
        close(*viewer);
        EXPECT_EQ(presented(), nullptr);
    }
}

TEST_F(WebViewControllerTest, TheVendorsHomePageReturnsToTheMap) {
    auto viewer = open(page("titled.html"));
    ASSERT_NE(presented(), nullptr);
    viewer->webViewShouldStartLoadWithRequest(*viewer->webView(),
                                              NSURLRequest::requestWithURL("https://maps.google.com/"),
                                              UIWebViewNavigationType::LinkClicked);
    loop().advance(1);
    EXPECT_EQ(m_app->popsToRoot, 1);
    EXPECT_EQ(presented(), nullptr);
}

}  // namespace
