#pragma once
// The in-app web viewer: one page in a web view that fills the screen, with a
// close button, a spinner in the bar while a page loads and the page's own
// title once it has. Its callers wrap it in an LXModalNavigationController and
// present it full screen (a place's website, a link of a directions step, a
// page the hosted page tried to open).
//
// It loads its stored request every time it comes on screen. It shows web
// pages only: an address that is not http or https (a file, data, javascript
// or any other scheme) is refused, whether it is the stored request, a link
// or a page's script navigating. Links into the map vendor's public site are
// filtered (linkFilterDecision): a directions link becomes a directions
// request of ours, a promotion link is followed to the map address it
// carries, the vendor's home page takes the user back to the map screen;
// every other web address loads as usual. A page that fails, including one
// stopped for its script's time or memory, leaves the spinner gone and an
// empty title (lastError() says why).
//
// The vendor's site is the host of the "hosts.shareMapWeb" setting (M, the
// host share links use), or that host with another top-level domain (M
// without its last label, followed by a dot and a domain of one or two short
// labels). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"

class LXWebViewController : public UIViewController, public UIWebViewDelegate {
public:
    // Nothing loads yet.
    explicit LXWebViewController(NSURLRequest request);
    ~LXWebViewController() override;
    std::string className() const override { return "LXWebViewController"; }

    const NSURLRequest& URLRequest() const { return m_URLRequest; }
    const std::shared_ptr<UIWebView>& webView() const { return m_webView; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    uint32_t supportedInterfaceOrientations() const override;

    // The presenting controller dismisses the viewer, animated.
    void close();
    // Destination 1 of the directions becomes `destination` (destination 0
    // empty), the directions screen opens half a second later, and the viewer's
    // stack pops to its root.
    void showDirectionsTo(const std::string& destination);

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                           UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) override;

    // How many promotion links in a row are followed to the address they carry.
    static constexpr int kMaxPromotionFollows = 3;
    static constexpr double kPromotionLoadDelay = 0.1;
    static constexpr double kDirectionsDelay = 0.5;

    // --- For tests and the host ---
    enum class LinkDecision { Load, Directions, Promotion, VendorHome, NotWeb };
    struct LinkOutcome {
        LinkDecision decision = LinkDecision::Load;
        bool allowed = true;
        // Directions: the destination text (nullopt when its escapes do not decode).
        std::optional<std::string> destination;
        // Promotion: the address to load next (nullopt: none, or not one to follow).
        std::optional<std::string> followURL;
    };
    // The filter's verdict on an address, without acting on it.
    static LinkOutcome linkFilterDecision(const std::string& url);
    // The vendor's host (M) as configured.
    static std::string vendorHost();
    bool isShowingSpinner() const;
    // Why the page shown failed (to load, or later, stopped for its script); nullopt from each start of a
    // load.
    const std::optional<NSError>& lastError() const { return m_lastError; }

private:
    NSURLRequest m_URLRequest;
    std::shared_ptr<UIWebView> m_webView;
    int m_promotionFollows = 0;
    std::optional<NSError> m_lastError;
};
