#pragma once
// The bridge's web view on the platform's UIWebView: a hidden view of one
// point square whose delegate is the bridge. Main thread only.

#include <memory>

#include "core/web/LXBridgeWebView.h"
#include "platform/web/UIWebView.h"

class LXBridgeUIWebView : public LXBridgeWebView {
public:
    explicit LXBridgeUIWebView(std::weak_ptr<UIWebViewDelegate> delegate);

    void loadRequest(const NSURLRequest& request) override;
    void stopLoading() override;
    bool isLoading() const override;
    std::optional<NSURLRequest> request() const override;
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override;
    std::shared_ptr<UIView> view() const override;

    UIWebView& webView() const { return *m_webView; }

private:
    std::shared_ptr<UIWebView> m_webView;
};
