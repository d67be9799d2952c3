#include <gtest/gtest.h>

#include "platform/social/SLComposeViewController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

class SLComposeViewControllerTest : public WayfelTest {};

TEST_F(SLComposeViewControllerTest, EachServiceIsSwitchedOnItsOwnAndUnknownServicesHaveNoSheet) {
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeFacebook));
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeTwitter));
    SLComposeViewController::setServiceAvailable(SLServiceTypeTwitter, false);
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeFacebook));
    EXPECT_FALSE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeTwitter));
    EXPECT_FALSE(SLComposeViewController::isAvailableForServiceType("com.apple.social.sinaweibo"));
    EXPECT_FALSE(SLComposeViewController::composeViewControllerForServiceType("com.apple.social.sinaweibo"));
    // A sheet exists for a known service even without an account, as the system's does.
    EXPECT_TRUE(SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter));
    SLComposeViewController::resetSimulation();
    EXPECT_TRUE(SLComposeViewController::isAvailableForServiceType(SLServiceTypeTwitter));
}

TEST_F(SLComposeViewControllerTest, OnlyADonePostIsKeptTheHandlerRunsOnceAndTheSheetLeaves) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    for (auto result : {SLComposeViewControllerResult::Cancelled, SLComposeViewControllerResult::Done}) {
        SCOPED_TRACE(SLComposeViewController::resultName(result));
        auto sheet = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeFacebook);
        EXPECT_TRUE(sheet->setInitialText("Kew Gardens"));
        EXPECT_TRUE(sheet->addURL("https://maps.example/maps?q=1"));
        EXPECT_FALSE(sheet->addURL(""));
        std::vector<SLComposeViewControllerResult> handled;
        sheet->setCompletionHandler([&handled](SLComposeViewControllerResult r) { handled.push_back(r); });
        root->presentViewController(sheet, false, nullptr);
        loop().runUntilIdle();
        ASSERT_EQ(root->presentedViewController(), sheet.get());
        EXPECT_TRUE(sheet->finish(result));
        EXPECT_FALSE(sheet->finish(SLComposeViewControllerResult::Done));
        EXPECT_FALSE(sheet->setInitialText("later"));
        loop().advance(1);
        EXPECT_EQ(handled, std::vector<SLComposeViewControllerResult>{result});
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    const auto posts = SLComposeViewController::posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].serviceType, SLServiceTypeFacebook);
    EXPECT_EQ(posts[0].initialText, "Kew Gardens");
    EXPECT_EQ(posts[0].urls, std::vector<std::string>{"https://maps.example/maps?q=1"});
}

}  // namespace
