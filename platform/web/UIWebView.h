#pragma once
// A headless web view: loads a page through URL loading, parses its HTML,
// runs its scripts in JavaScriptCore with a small DOM (window, document,
// location, timers, console), lets its delegate allow or refuse every
// navigation, and evaluates JavaScript text for its host. Main thread only.
//
// A page from the network (http or https) never opens a file address nor
// loads a script from one; the app itself may still load a file page. A
// page whose script passes its limits (JSContextHost::ScriptLimits: CPU time
// and memory over all its runs) is stopped and let go, and the delegate
// hears webViewDidFailLoadWithError with kPageStoppedErrorCode, whether the
// page was still loading or had finished.
//
// This header fixes the interface the app codes against; the implementation
// lives beside it.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIView.h"

class UIWebView;

enum class UIWebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    // Asked before the view loads a request (its own loads and the page's navigations).
    virtual bool webViewShouldStartLoadWithRequest(UIWebView& /*webView*/, const NSURLRequest& /*request*/,
                                                   UIWebViewNavigationType /*navigationType*/) {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView& /*webView*/) {}
    virtual void webViewDidFinishLoad(UIWebView& /*webView*/) {}
    virtual void webViewDidFailLoadWithError(UIWebView& /*webView*/, const NSError& /*error*/) {}
};

class UIWebView : public UIView {
public:
    explicit UIWebView(const CGRect& frame = {});
    ~UIWebView() override;
    std::string className() const override { return "UIWebView"; }

    std::shared_ptr<UIWebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadRequest(const NSURLRequest& request);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void stopLoading();
    void reload();
    bool isLoading() const;
    // The request of the page shown or being loaded.
    std::optional<NSURLRequest> request() const;
    std::string title() const;

    // A finger on a link of the page: a main-frame navigation to `href`
    // (resolved against the page's address), asked of the delegate with the
    // link-clicked type, then loaded. false when the delegate refused it or
    // the address cannot be loaded.
    bool simulateLinkTap(const std::string& href);

    // Runs `script` in the page synchronously; "" for undefined, null or an exception.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // For tests and the host: the page navigates to `url` as its own script
    // would by assigning window.location (a relative address is resolved
    // against the page's; the delegate is asked on a later turn, with Other).
    void simulateScriptNavigation(const std::string& url);

    // Every script evaluated through stringByEvaluatingJavaScriptFromString, oldest
    // first (the newest kHistoryLimit kept), for tests and the host.
    const std::deque<std::string>& evaluatedScripts() const;
    static constexpr size_t kHistoryLimit = 1000;

    // The "WebKitErrorDomain" code of a page stopped for its script, as the
    // platform reports a page whose web content ended.
    static constexpr long kPageStoppedErrorCode = 2;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::weak_ptr<UIWebViewDelegate> m_delegate;
};
