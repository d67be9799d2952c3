#include "core/web/LXBridgeUIWebView.h"

LXBridgeUIWebView::LXBridgeUIWebView(std::weak_ptr<UIWebViewDelegate> delegate)
    : m_webView(std::make_shared<UIWebView>(CGRectMake(0, 0, 1, 1))) {
    m_webView->setDelegate(std::move(delegate));
}

void LXBridgeUIWebView::loadRequest(const NSURLRequest& request) {
    m_webView->loadRequest(request);
}

void LXBridgeUIWebView::stopLoading() {
    m_webView->stopLoading();
}

bool LXBridgeUIWebView::isLoading() const {
    return m_webView->isLoading();
}

std::optional<NSURLRequest> LXBridgeUIWebView::request() const {
    return m_webView->request();
}

std::string LXBridgeUIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    return m_webView->stringByEvaluatingJavaScriptFromString(script);
}

std::shared_ptr<UIView> LXBridgeUIWebView::view() const {
    return m_webView;
}
