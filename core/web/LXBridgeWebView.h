#pragma once
// The part of a web view the bridge drives: loading the hosted page, asking
// whether it loads, and evaluating JavaScript in it. The app's bridge holds a
// UIWebView through LXBridgeUIWebView; tests give it a scripted stand-in and
// deliver the page's navigations to the bridge themselves. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/NSURLRequest.h"

class UIView;

class LXBridgeWebView {
public:
    virtual ~LXBridgeWebView() = default;

    virtual void loadRequest(const NSURLRequest& request) = 0;
    virtual void stopLoading() = 0;
    virtual bool isLoading() const = 0;
    // The request of the page shown or being loaded.
    virtual std::optional<NSURLRequest> request() const = 0;
    // Synchronous; "" for undefined, null or an exception.
    virtual std::string stringByEvaluatingJavaScriptFromString(const std::string& script) = 0;
    // The view to keep in the window; null when there is none to show.
    virtual std::shared_ptr<UIView> view() const = 0;
};
