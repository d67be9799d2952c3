#include <gtest/gtest.h>

#include "core/managers/LXDirectionsManager.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXWebViewController.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/support/CoreTest.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeMapScreen.h"

namespace {

using Decision = LXWebViewController::LinkDecision;

class WebViewControllerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_app = FakeAppServices::install();
        m_mapScreen = FakeMapScreen::install();
    }

    static std::string page(const char* name) { return "file://" + (testData() / name).string(); }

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

    std::shared_ptr<FakeAppServices> m_app;
    std::shared_ptr<FakeMapScreen> m_mapScreen;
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
    auto* close = dynamic_cast<UIButton*>(viewer->navigationItem().leftBarButtonItem()->customView().get());
    ASSERT_NE(close, nullptr);
    close->sendActionsForControlEvents(UIControlEventTouchUpInside);
    loop().advance(1);
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(viewer->webView()->request()->url, page("titled.html"));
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
