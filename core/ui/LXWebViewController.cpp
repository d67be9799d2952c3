#include "core/ui/LXWebViewController.h"

#include <algorithm>
#include <cctype>

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/web/LXBridgeReplyParser.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSStringReplacing.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/web/WebURL.h"

namespace {

constexpr const char* kDefaultShareMapWeb = "https://maps.google.com";
constexpr const char* kPromotionTag = "promotion";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The host of an address, lower-cased, without a final dot; "" when it has none.
std::string hostOf(std::string_view url) {
    WebURL::Parts parts = WebURL::split(url);
    if (!parts.hasAuthority) {
        return {};
    }
    std::string host = lowered(WebURL::host(parts));
    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    return host;
}

bool isWebAddress(std::string_view url) {
    std::string scheme = WebURL::scheme(url);
    return (scheme == "http" || scheme == "https") && !hostOf(url).empty();
}

// M itself, or M with another top-level domain ("maps.google.de", "maps.google.co.uk").
bool isVendorHost(const std::string& host) {
    const std::string vendor = LXWebViewController::vendorHost();
    if (vendor.empty() || host.empty()) {
        return false;
    }
    if (host == vendor) {
        return true;
    }
    size_t lastDot = vendor.rfind('.');
    if (lastDot == std::string::npos) {
        return false;
    }
    const std::string stem = vendor.substr(0, lastDot + 1);  // m and its dot
    if (host.size() <= stem.size() || host.compare(0, stem.size(), stem) != 0) {
        return false;
    }
    // What follows is a top-level domain: one or two short labels of letters.
    std::string rest = host.substr(stem.size());
    int labels = 0;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t dot = rest.find('.', start);
        std::string label = rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.size() > 3 ||
            !std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalpha(c); })) {
            return false;
        }
        ++labels;
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return labels <= 2;
}

}  // namespace

LXWebViewController::LXWebViewController(NSURLRequest request)
    : m_URLRequest(std::move(request)), m_webView(std::make_shared<UIWebView>()) {
    AnalyticsClient::sharedClient().logEvent("Web Viewer Loaded");
}

LXWebViewController::~LXWebViewController() {
    RunLoop::main().cancelTarget(this);
}

std::string LXWebViewController::vendorHost() {
    return hostOf(Settings::shared().valueOr("hosts.shareMapWeb", kDefaultShareMapWeb));
}

void LXWebViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The delegate is set here: shared_from_this is not usable in the constructor.
    m_webView->setDelegate(std::dynamic_pointer_cast<LXWebViewController>(shared_from_this()));
    m_webView->setFrame(view()->bounds());
    m_webView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(m_webView);
}

void LXWebViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    navigationItem().setHidesBackButton(true);
    auto close = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeClose);
    if (auto button = close->customButton()) {
        button->addTarget(
            this, [this](UIControl&, const UIEvent*) { this->close(); }, UIControlEventTouchUpInside);
    }
    navigationItem().setLeftBarButtonItem(close);
}

void LXWebViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    m_promotionFollows = 0;
    m_webView->loadRequest(m_URLRequest);
}

void LXWebViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // A promotion's target must not load into a viewer that is leaving.
    RunLoop::main().cancelTarget(this, kPromotionTag);
}

uint32_t LXWebViewController::supportedInterfaceOrientations() const {
    return UIInterfaceOrientationMaskAll;
}

void LXWebViewController::close() {
    RunLoop::main().cancelTarget(this, kPromotionTag);
    if (UIViewController* presenter = presentingViewController()) {
        presenter->dismissViewControllerAnimated(true);
    }
}

void LXWebViewController::showDirectionsTo(const std::string& destination) {
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    directions.clearDestinations();
    directions.setDestination(destination, 1);
    // Scheduled on the map screen, as its own delayed call.
    std::shared_ptr<LXMapScreen> mapScreen = LXMapScreen::shared();
    std::weak_ptr<LXMapScreen> weakScreen = mapScreen;
    RunLoop::main().postAfter(
        kDirectionsDelay,
        [weakScreen] {
            if (auto screen = weakScreen.lock()) {
                screen->directionsTapped();
            }
        },
        mapScreen.get(), "directionsTapped:");
    if (UINavigationController* navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}

LXWebViewController::LinkOutcome LXWebViewController::linkFilterDecision(const std::string& url) {
    LinkOutcome outcome;
    if (!isWebAddress(url)) {
        outcome.decision = LinkDecision::NotWeb;
        outcome.allowed = false;
        return outcome;
    }
    // The vendor's site is recognised by the address's host, not by its text:
    // another site's query may well mention it.
    if (!isVendorHost(hostOf(url))) {
        return outcome;
    }
    if (url.find("local_url?") != std::string::npos) {
        return outcome;
    }
    const std::string vendor = vendorHost();
    if (stringByReplacingOccurrencesOfString(url, "https", "http")
            .rfind("http://" + vendor + "/maps/place/", 0) == 0) {
        return outcome;  // place pages load in the viewer
    }
    if (url.find("q=") != std::string::npos) {
        return outcome;  // searches load in the viewer
    }
    if (size_t at = url.find("daddr="); at != std::string::npos) {
        std::string value = url.substr(at + 6);
        value = value.substr(0, value.find('&'));
        std::replace(value.begin(), value.end(), '+', ' ');
        outcome.decision = LinkDecision::Directions;
        outcome.allowed = false;
        outcome.destination = LXBridgeReplyParser::removePercentEncoding(value);
        return outcome;
    }
    if (url.find("iphone/promo") != std::string::npos) {
        outcome.decision = LinkDecision::Promotion;
        if (size_t at = url.find("mapsurl="); at != std::string::npos) {
            std::optional<std::string> target =
                LXBridgeReplyParser::removePercentEncoding(url.substr(at + 8));
            // Only the vendor's own pages over the web: never another scheme or site.
            if (target && isWebAddress(*target) && isVendorHost(hostOf(*target))) {
                outcome.followURL = target;
            }
        }
        return outcome;
    }
    if (url == "http://" + vendor + "/" || url == "https://" + vendor + "/") {
        outcome.decision = LinkDecision::VendorHome;
    }
    return outcome;
}

bool LXWebViewController::webViewShouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                            UIWebViewNavigationType) {
    LinkOutcome outcome = linkFilterDecision(request.url);
    switch (outcome.decision) {
        case LinkDecision::Load:
            m_promotionFollows = 0;
            break;
        case LinkDecision::Directions:
            if (!outcome.destination) {
                LXLog("a directions link whose destination does not decode: asking with none");
            }
            showDirectionsTo(outcome.destination.value_or(""));
            break;
        case LinkDecision::Promotion:
            if (!outcome.followURL) {
                break;
            }
            if (m_promotionFollows >= kMaxPromotionFollows) {
                LXLog("not following a promotion link: {} in a row already", m_promotionFollows);
                break;
            }
            ++m_promotionFollows;
            RunLoop::main().postAfter(
                kPromotionLoadDelay,
                [this, target = *outcome.followURL] {
                    m_webView->loadRequest(NSURLRequest::requestWithURL(target));
                },
                this, kPromotionTag);
            break;
        case LinkDecision::VendorHome:
            m_promotionFollows = 0;
            if (std::shared_ptr<LXAppServices> app = LXAppServices::shared()) {
                app->popMainNavigationControllerToRootAndDismissModals();
            }
            break;
        case LinkDecision::NotWeb:
            LXLog("the web viewer shows only http and https pages, not {}", WebURL::redacted(request.url));
            break;
    }
    return outcome.allowed;
}

void LXWebViewController::webViewDidStartLoad(UIWebView&) {
    m_lastError.reset();
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    spinner->startAnimating();
    navigationItem().setTitleView(spinner);
}

void LXWebViewController::webViewDidFinishLoad(UIWebView& webView) {
    navigationItem().setTitleView(nullptr);
    setTitle(webView.stringByEvaluatingJavaScriptFromString("document.title"));
}

void LXWebViewController::webViewDidFailLoadWithError(UIWebView&, const NSError& error) {
    m_lastError = error;
    navigationItem().setTitleView(nullptr);
    setTitle("");
}

bool LXWebViewController::isShowingSpinner() const {
    auto* spinner = dynamic_cast<UIActivityIndicatorView*>(
        const_cast<LXWebViewController*>(this)->navigationItem().titleView().get());
    return spinner != nullptr && spinner->isAnimating();
}
