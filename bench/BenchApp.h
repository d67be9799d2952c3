#pragma once
// The app launched for the benches that play the page's replies through the
// screens: the generated settings, a hosted page that is ready at once and
// answers nothing by itself, no network, help seen. Call inside a
// BenchDevice's life; end with LXResetProcessState() and
// LXJavascriptBridge::setTestSeams({}). Main thread.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/LXAppDelegate.h"
#include "app/LXApplicationMain.h"
#include "core/settings/LXGeneratedSettings.h"
#include "core/web/LXBridgeScripts.h"
#include "core/web/LXBridgeWebView.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/settings/Settings.h"

// The hosted page, ready at once; the bench plays its replies.
class BenchReadyPage : public LXBridgeWebView {
public:
    void loadRequest(const NSURLRequest& request) override { m_request = request; }
    void stopLoading() override {}
    bool isLoading() const override { return false; }
    std::optional<NSURLRequest> request() const override { return m_request; }
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override {
        return script == LXBridgeScripts::kReadinessProbe ? "[object Object]" : "";
    }
    std::shared_ptr<UIView> view() const override { return nullptr; }

private:
    std::optional<NSURLRequest> m_request;
};

// Launches the app and lets the page say it has loaded; the map screen.
inline LXMapViewController& launchAppOnReadyPage() {
    for (const auto& [key, value] : LXGeneratedSettings()) {
        Settings::shared().set(key, value);
    }
    Settings::shared().set("hosts.page", "https://pages.wayfel.example");
    Settings::shared().set("hosts.pageDomain", "wayfel.example");
    Settings::shared().set("page.password", "bench-password");
    LXJavascriptBridge::TestSeams seams;
    seams.makeWebView = [](std::weak_ptr<UIWebViewDelegate>) { return std::make_shared<BenchReadyPage>(); };
    seams.openConnection = [](const NSURLRequest&, std::weak_ptr<NSURLConnectionDelegate>) {
        return std::shared_ptr<NSURLConnection>();
    };
    LXJavascriptBridge::setTestSeams(std::move(seams));
    NSUserDefaults::standardUserDefaults().setBool(true, "Show How To Details");
    LXApplicationMain(nlohmann::json::object(), false);
    RunLoop::main().runUntilIdle();
    LXJavascriptBridge::sharedBridge().shouldStartLoadWithRequest(
        NSURLRequest::requestWithURL("wayfel+://load_complete"));
    return *LXAppDelegate::shared()->viewController();
}
