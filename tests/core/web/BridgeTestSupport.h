#pragma once
// A scripted hidden page for bridge tests: the bridge drives it as it drives
// the web view, and the test plays the page's part by handing the bridge the
// navigations the page would make. Main thread only.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/web/LXBridgeScripts.h"
#include "core/web/LXBridgeWebView.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/settings/Settings.h"
#include "tests/support/CoreTest.h"

class FakeBridgePage : public LXBridgeWebView {
public:
    void loadRequest(const NSURLRequest& request) override {
        loads.push_back(request);
        current = request;
        loading = true;
        ready = false;
    }
    void stopLoading() override {
        ++stops;
        loading = false;
    }
    bool isLoading() const override { return loading; }
    std::optional<NSURLRequest> request() const override { return current; }
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override {
        if (script == LXBridgeScripts::kReadinessProbe) {
            return ready ? "[object Object]" : "";
        }
        scripts.push_back(script);
        return "";
    }
    std::shared_ptr<UIView> view() const override { return nullptr; }

    bool ready = false;
    bool loading = false;
    int stops = 0;
    std::optional<NSURLRequest> current;
    std::vector<NSURLRequest> loads;
    // Every script but the readiness probe, oldest first.
    std::vector<std::string> scripts;
};

// What a completion was given, and how often.
struct Outcome {
    int calls = 0;
    std::optional<nlohmann::json> result;
    std::optional<std::string> error;

    LXBridgeCompletion completion() {
        return [this](std::optional<nlohmann::json> r, std::optional<std::string> e) {
            ++calls;
            result = std::move(r);
            error = std::move(e);
        };
    }
};

class BridgeTestBase : public CoreTest {
protected:
    static constexpr const char* kPageHost = "https://pages.wayfel.example";
    static constexpr const char* kPassword = "Zq8RbT2mXw4LpN6vHc1KsJ9dYf3GaE7u";

    void SetUp() override {
        CoreTest::SetUp();
        Settings& settings = Settings::shared();
        settings.set("hosts.page", kPageHost);
        settings.set("hosts.pageDomain", "wayfel.example");
        settings.set("page.password", kPassword);
        settings.set("edition0.googleBrowserKey", "DEMOkey0123456789abcdefghijklmnopqrstuv");
        LXJavascriptBridge::TestSeams seams;
        seams.makeWebView = [this](std::weak_ptr<UIWebViewDelegate>) {
            m_page = std::make_shared<FakeBridgePage>();
            return m_page;
        };
        seams.openConnection = [this](const NSURLRequest& request, std::weak_ptr<NSURLConnectionDelegate>) {
            loginRequests.push_back(request);
            return std::shared_ptr<NSURLConnection>();
        };
        seams.blockCodeSeed = 1;
        LXJavascriptBridge::setTestSeams(std::move(seams));
    }
    void TearDown() override {
        CoreTest::TearDown();
        LXJavascriptBridge::setTestSeams({});
    }

    LXJavascriptBridge& bridge() { return LXJavascriptBridge::sharedBridge(); }
    FakeBridgePage& page() {
        bridge();
        return *m_page;
    }

    // The page's navigations.
    bool navigate(const std::string& url) {
        return bridge().shouldStartLoadWithRequest(NSURLRequest::requestWithURL(url));
    }
    void pageReady() {
        page().loading = false;
        page().ready = true;
        EXPECT_FALSE(navigate("wayfel+://load_complete"));
    }
    void answer(const std::string& code, const std::string& status, const std::string& payload) {
        EXPECT_FALSE(navigate("wayfel+://runBlock/" + code + "/" + status + "/" + payload));
    }

    std::vector<NSURLRequest> loginRequests;

private:
    std::shared_ptr<FakeBridgePage> m_page;
};
