#include "core/ui/LXWebViewController.h"

#include "platform/analytics/AnalyticsClient.h"

LXWebViewController::LXWebViewController(NSURLRequest request)
    : m_URLRequest(std::move(request)), m_webView(std::make_shared<UIWebView>()) {
    AnalyticsClient::sharedClient().logEvent("Web Viewer Loaded");
}

void LXWebViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The delegate is set here: shared_from_this is not usable in the constructor.
    m_webView->setDelegate(std::dynamic_pointer_cast<LXWebViewController>(shared_from_this()));
    m_webView->setFrame(view()->bounds());
    m_webView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(m_webView);
}
