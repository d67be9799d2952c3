#pragma once
// The in-app web viewer: a screen holding one page's request and the web view
// that shows it, always presented inside an LXModalNavigationController. So
// far it is made and presented, and keeps its request; loading the page, the
// close button, the title and the link filter come with the viewer itself.
// Main thread only.

#include <memory>

#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"

class LXWebViewController : public UIViewController, public UIWebViewDelegate {
public:
    // Nothing loads yet.
    explicit LXWebViewController(NSURLRequest request);
    std::string className() const override { return "LXWebViewController"; }

    const NSURLRequest& URLRequest() const { return m_URLRequest; }
    const std::shared_ptr<UIWebView>& webView() const { return m_webView; }

    void viewDidLoad() override;

private:
    NSURLRequest m_URLRequest;
    std::shared_ptr<UIWebView> m_webView;
};
