#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXWebViewController.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/net/HostMap.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/core/web/BridgeTestSupport.h"
#include "tests/support/FakeAppServices.h"

namespace {

// The navigation policy needs the app's navigation stack for outside addresses.
class BridgeNavigationTest : public BridgeTestBase {
protected:
    void SetUp() override {
        BridgeTestBase::SetUp();
        services = FakeAppServices::install();
        loop().runUntilIdle();
    }
    void TearDown() override {
        services.reset();
        BridgeTestBase::TearDown();
    }

    UINavigationController& navigation() { return *services->navigationController(); }

    // The address the viewer on screen holds, "" when none is shown.
    std::string viewerAddress() {
        auto* wrapper = dynamic_cast<LXModalNavigationController*>(navigation().presentedViewController());
        if (!wrapper) {
            return "";
        }
        auto* viewer = dynamic_cast<LXWebViewController*>(wrapper->topViewController());
        return viewer ? viewer->URLRequest().url : "";
    }

    std::shared_ptr<FakeAppServices> services;
};

TEST_F(BridgeNavigationTest, AddressesStayHiddenOpenTheViewerOrAreRefused) {
    enum Outcome { Load, Viewer, Refused };
    struct Case {
        std::string url;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"https://pages.wayfel.example/javscriptapi2.html?region=GB&key=K", Load},
        {"http://wayfel.example/terms", Load},
        {"https://www.WAYFEL.example./about", Load},
        {"https://wayfel.example.evil.example/", Viewer},
        {"https://notwayfel.example/", Viewer},
        {"https://evil.example/?next=https://wayfel.example/", Viewer},
        {"https://evil.example/wayfel.example", Viewer},
        {"https://www.example.com/", Viewer},
        {"file:///etc/passwd", Refused},
        {"FILE:///private/var/mobile", Refused},
        // Answers come first: a payload naming the maker's domain is still an answer.
        {"wayfel+://runBlock/1011121314/SUCCESS/https%3A%2F%2Fwayfel.example", Refused},
        {"wayfel+://load_complete", Refused},
    };
    for (const auto& c : cases) {
        navigation().dismissViewControllerAnimated(false);
        loop().runUntilIdle();
        bool allowed = navigate(c.url);
        loop().advance(1);
        EXPECT_EQ(allowed, c.outcome == Load) << c.url;
        EXPECT_EQ(viewerAddress(), c.outcome == Viewer ? c.url : "") << c.url;
        // The viewer loads the address, which this machine keeps from leaving it.
        EXPECT_EQ(HostMap::shared().takeRefusals().size(), c.outcome == Viewer ? 1u : 0u) << c.url;
    }
    EXPECT_TRUE(Log::contains("refusing a file address"));
}

TEST_F(BridgeNavigationTest, TheViewerClosesEveryScreenOverTheMapFirst) {
    auto sheet = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    navigation().presentViewController(sheet, false);
    navigation().pushViewController(std::make_shared<UIViewController>(), false);
    loop().runUntilIdle();
    EXPECT_FALSE(navigate("https://shop.example/offer"));
    loop().advance(1);
    EXPECT_EQ(services->popsToRoot, 1);
    EXPECT_EQ(viewerAddress(), "https://shop.example/offer");
    EXPECT_EQ(HostMap::shared().takeRefusals(), std::vector<std::string>{"shop.example:443"});
    EXPECT_EQ(navigation().viewControllers().size(), 1u);
    auto* wrapper = dynamic_cast<LXModalNavigationController*>(navigation().presentedViewController());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(wrapper->navigationBar().isTranslucent());
}

}  // namespace
