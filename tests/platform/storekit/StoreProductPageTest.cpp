#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/storekit/SKStoreProductViewController.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/WayfelTest.h"

namespace {

class StoreProductPageTest : public WayfelTest {};

struct Delegate : SKStoreProductViewControllerDelegate {
    int finished = 0;
    void productViewControllerDidFinish(SKStoreProductViewController&) override { ++finished; }
};

TEST_F(StoreProductPageTest, LoadsAnswerOnTheRunLoopAsScriptedAndAreRecorded) {
    struct Case {
        bool succeed;
        nlohmann::json parameters;
        bool loaded;
        std::string identifier;
    };
    const Case cases[] = {
        {true, {{SKStoreProductParameterITunesItemIdentifier, "585027354"}}, true, "585027354"},
        {true, {{SKStoreProductParameterITunesItemIdentifier, 585027354}}, true, "585027354"},
        {false, {{SKStoreProductParameterITunesItemIdentifier, "585027354"}}, false, "585027354"},
        {true, nlohmann::json::object(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.dump());
        SKStoreProductViewController::setLoadsSucceed(c.succeed);
        auto page = std::make_shared<SKStoreProductViewController>();
        int calls = 0;
        std::optional<SKStoreError> error;
        page->loadProductWithParameters(c.parameters, [&](bool loaded, const std::optional<SKStoreError>& e) {
            ++calls;
            EXPECT_EQ(loaded, c.loaded);
            error = e;
        });
        std::weak_ptr<SKStoreProductViewController> weak = page;
        page.reset();
        EXPECT_EQ(calls, 0) << "the answer comes later";
        loop().advance(SKStoreProductViewController::kLoadDuration);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(error.has_value(), !c.loaded);
        EXPECT_TRUE(weak.expired()) << "the store lets the page go once it has answered";
        EXPECT_EQ(SKStoreProductViewController::requestedItemIdentifiers().back(), c.identifier);
    }
    EXPECT_EQ(SKStoreProductViewController::requestedItemIdentifiers().size(), 4u);
}

TEST_F(StoreProductPageTest, DoneTellsTheDelegate) {
    auto page = std::make_shared<SKStoreProductViewController>();
    auto delegate = std::make_shared<Delegate>();
    page->setDelegate(delegate);
    page->loadProductWithParameters({{SKStoreProductParameterITunesItemIdentifier, "1"}}, nullptr);
    loop().advance(1);
    EXPECT_TRUE(page->isLoaded());
    UIButton* done = nullptr;
    for (const auto& subview : page->view()->subviews()) {
        if (auto* button = dynamic_cast<UIButton*>(subview.get()); button && button->debugText() == "Done") {
            done = button;
        }
    }
    ASSERT_NE(done, nullptr);
    done->simulateTap();
    EXPECT_EQ(delegate->finished, 1);
}

}  // namespace
