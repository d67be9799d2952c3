#include "platform/web/UIWebView.h"

#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/files/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLError.h"
#include "platform/web/HTMLScriptExtractor.h"
#include "platform/web/JSContextHost.h"
#include "platform/web/WebURL.h"

namespace {

constexpr const char* kBlankPage = "about:blank";
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
constexpr int kFirstHTTPError = 400;

using FetchCompletion = std::function<void(const std::optional<NSHTTPURLResponse>&, const std::string& data,
                                           const std::optional<NSError>&)>;

bool isNetworkScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

bool isLoadableScheme(const std::string& scheme) {
    return isNetworkScheme(scheme) || scheme == "file";
}

// As in browsers, a page from the network never opens or reads the device's files.
bool isLocalFromNetwork(const std::string& pageURL, const std::string& target) {
    return isNetworkScheme(WebURL::scheme(pageURL)) && WebURL::scheme(target) == "file";
}

std::string charsetOf(const std::optional<NSHTTPURLResponse>& response) {
    if (!response) {
        return {};
    }
    if (!response->textEncodingName.empty()) {
        return response->textEncodingName;
    }
    auto found = response->headers.find("content-type");
    if (found == response->headers.end()) {
        return {};
    }
    const std::string& type = found->second;
    size_t at = type.find("charset=");
    if (at == std::string::npos) {
        return {};
    }
    std::string charset = type.substr(at + 8);
    charset = charset.substr(0, charset.find_first_of("; "));
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
        charset = charset.substr(1, charset.size() - 2);
    }
    return charset;
}

// One load in progress: the page itself, then its external scripts one after the other.
struct PageLoad {
    NSURLRequest request;
    std::optional<std::string> html;  // a page given as text instead of fetched
    std::shared_ptr<NSURLConnection> connection;
    std::vector<HTMLScriptExtractor::Script> scripts;
    size_t nextScript = 0;
    bool arrived = false;  // the page is this load's: its scripts are running

    void cancelConnection() {
        if (connection) {
            connection->cancel();
            connection.reset();
        }
    }
};

}  // namespace

struct UIWebView::Impl {
    explicit Impl(UIWebView& owner) : view(owner) {}
    ~Impl();

    void start(const NSURLRequest& request, std::optional<std::string> html);
    void stop();
    void fetch(const std::shared_ptr<PageLoad>& load, const NSURLRequest& request,
               FetchCompletion completion);
    void pageArrived(const std::shared_ptr<PageLoad>& load, const std::optional<NSHTTPURLResponse>& response,
                     const std::string& data, const std::optional<NSError>& error);
    void runScripts(const std::shared_ptr<PageLoad>& load);
    void finish(const std::shared_ptr<PageLoad>& load);
    void fail(const std::shared_ptr<PageLoad>& load, const NSError& error);
    void locationAssigned(const std::string& text);
    void pageStopped(const JSContextHost* stopped, const std::string& reason);
    // false when the delegate refused it or the address cannot be loaded.
    bool navigate(const std::string& url, UIWebViewNavigationType type);
    // Held across delegate calls made from the run loop: a delegate that lets go of
    // the view must not free it under the call.
    std::shared_ptr<UIView> keepAlive() { return view.weak_from_this().lock(); }

    UIWebView& view;
    std::optional<NSURLRequest> request;
    std::optional<std::string> htmlSource;  // the page given as text, for reload
    std::unique_ptr<JSContextHost> page;
    std::shared_ptr<PageLoad> load;
    std::deque<std::string> evaluated;
};

UIWebView::Impl::~Impl() {
    RunLoop::main().cancelTarget(this);
    stop();
    page.reset();
}

void UIWebView::Impl::stop() {
    // Forgotten before the cancel, so a completion that the cancel might call finds no load to end.
    std::shared_ptr<PageLoad> stopped = std::move(load);
    if (stopped) {
        stopped->cancelConnection();
    }
}

void UIWebView::Impl::start(const NSURLRequest& newRequest, std::optional<std::string> html) {
    stop();
    request = newRequest;
    htmlSource = html;
    auto current = std::make_shared<PageLoad>();
    current->request = newRequest;
    current->html = std::move(html);
    load = current;
    if (auto delegate = view.delegate()) {
        delegate->webViewDidStartLoad(view);
        if (load != current) {
            return;  // the delegate started or stopped another load meanwhile
        }
    }
    if (current->html) {
        // Like a fetched page, a page given as text arrives on a later turn of the loop.
        std::weak_ptr<PageLoad> weak = current;
        RunLoop::main().post(
            [this, weak] {
                auto arrived = weak.lock();
                if (!arrived || arrived != load) {
                    return;
                }
                auto keep = keepAlive();
                NSHTTPURLResponse response;
                response.url = arrived->request.url;
                response.statusCode = 200;
                response.mimeType = "text/html";
                response.textEncodingName = "utf-8";
                pageArrived(arrived, response, *arrived->html, std::nullopt);
            },
            this);
        return;
    }
    std::weak_ptr<PageLoad> weak = current;
    fetch(current, newRequest,
          [this, weak](const std::optional<NSHTTPURLResponse>& response, const std::string& data,
                       const std::optional<NSError>& error) {
              pageArrived(weak.lock(), response, data, error);
          });
}

void UIWebView::Impl::fetch(const std::shared_ptr<PageLoad>& forLoad, const NSURLRequest& fetchRequest,
                            FetchCompletion completion) {
    std::weak_ptr<PageLoad> weak = forLoad;
    // A PageLoad lives only in `load` (or on the stack of a call of this Impl), so a
    // live one means this Impl is alive too.
    auto guarded = [this, weak, completion = std::move(completion)](
                       const std::optional<NSHTTPURLResponse>& response, const std::string& data,
                       const std::optional<NSError>& error) {
        auto current = weak.lock();
        if (!current || current != load) {
            return;
        }
        current->connection.reset();
        auto keep = keepAlive();
        completion(response, data, error);
    };
    std::string scheme = WebURL::scheme(fetchRequest.url);
    if (isNetworkScheme(scheme)) {
        forLoad->connection = NSURLConnection::sendAsynchronousRequest(fetchRequest, guarded);
        return;
    }
    std::optional<NSHTTPURLResponse> response;
    std::string data;
    std::optional<NSError> error;
    if (scheme == "file") {
        std::string path = WebURL::percentDecode(WebURL::split(fetchRequest.url).path);
        // A folder or an unreadable file at the path is no page either.
        if (!FileSystem::current().readFile(path, &data)) {
            error = NSURLErrorMake(NSURLErrorResourceUnavailable, fetchRequest.url);
        } else {
            response = NSHTTPURLResponse{fetchRequest.url, 200, {}, "", ""};
        }
    } else {
        error = NSURLErrorMake(NSURLErrorUnsupportedURL, fetchRequest.url);
    }
    RunLoop::main().post([guarded, response, data, error] { guarded(response, data, error); }, this);
}

void UIWebView::Impl::pageArrived(const std::shared_ptr<PageLoad>& arrived,
                                  const std::optional<NSHTTPURLResponse>& response, const std::string& data,
                                  const std::optional<NSError>& error) {
    if (!arrived || arrived != load) {
        return;
    }
    if (error || !response) {
        fail(arrived, error.value_or(NSURLErrorMake(NSURLErrorBadServerResponse, arrived->request.url)));
        return;
    }
    if (response->statusCode >= kFirstHTTPError) {
        NSError httpError;
        httpError.domain = kWebKitErrorDomain;
        httpError.code = response->statusCode;
        httpError.localizedDescription =
            fmt::format("The server answered with HTTP status {}", response->statusCode);
        httpError.failingURL = arrived->request.url;
        fail(arrived, httpError);
        return;
    }
    // A fetched page lives at the address it finally came from (after redirects); a page
    // given as text lives at its base URL.
    std::string pageURL = arrived->request.url;
    if (!response->url.empty() && !arrived->html) {
        pageURL = response->url;
    }
    page.reset();
    page =
        std::make_unique<JSContextHost>(pageURL, [this](const std::string& text) { locationAssigned(text); });
    // Heard inside the page's own call: the page is let go on a later turn.
    page->setStopHandler([this, stopped = page.get()](const std::string& reason) {
        RunLoop::main().post([this, stopped, reason] { pageStopped(stopped, reason); }, this);
    });
    HTMLScriptExtractor::Document document = HTMLScriptExtractor::extract(data, pageURL, charsetOf(response));
    page->setTitle(document.title);
    arrived->scripts = std::move(document.scripts);
    arrived->nextScript = 0;
    arrived->arrived = true;
    runScripts(arrived);
}

void UIWebView::Impl::runScripts(const std::shared_ptr<PageLoad>& running) {
    while (running == load && running->nextScript < running->scripts.size()) {
        const HTMLScriptExtractor::Script& script = running->scripts[running->nextScript];
        if (page->isStopped()) {
            return;  // the stop fails the load
        }
        if (!script.src) {
            ++running->nextScript;
            page->runScript(script.text, page->pageURL(), script.line);
            continue;
        }
        std::string scriptURL = WebURL::resolve(page->pageURL(), *script.src);
        if (isLocalFromNetwork(page->pageURL(), scriptURL)) {
            LXLog("not loading the script {}: a page from the network reads no files",
                  WebURL::redacted(scriptURL));
            ++running->nextScript;
            continue;
        }
        std::weak_ptr<PageLoad> weak = running;
        fetch(running, NSURLRequest::requestWithURL(scriptURL),
              [this, weak, scriptURL](const std::optional<NSHTTPURLResponse>& response,
                                      const std::string& data, const std::optional<NSError>& error) {
                  auto current = weak.lock();
                  ++current->nextScript;
                  // A script that cannot be had is skipped, as browsers do; the page goes on.
                  if (error) {
                      LXLog("could not load the script {}: {}", WebURL::redacted(scriptURL),
                            error->localizedDescription);
                  } else if (!response || response->statusCode >= kFirstHTTPError) {
                      LXLog("could not load the script {}: HTTP status {}", WebURL::redacted(scriptURL),
                            response ? response->statusCode : 0);
                  } else {
                      page->runScript(data, scriptURL, 1);
                  }
                  runScripts(current);
              });
        return;
    }
    if (running != load || page->isStopped()) {
        return;
    }
    page->dispatchLoadEvents();
    if (page->isStopped()) {
        return;
    }
    finish(running);
}

void UIWebView::Impl::finish(const std::shared_ptr<PageLoad>& finished) {
    if (finished != load) {
        return;
    }
    load.reset();
    if (auto delegate = view.delegate()) {
        delegate->webViewDidFinishLoad(view);
    }
}

void UIWebView::Impl::fail(const std::shared_ptr<PageLoad>& failed, const NSError& error) {
    if (failed != load) {
        return;
    }
    load.reset();
    LXLog("could not load {}: {} ({} {})", WebURL::redacted(error.failingURL), error.localizedDescription,
          error.domain, error.code);
    if (auto delegate = view.delegate()) {
        delegate->webViewDidFailLoadWithError(view, error);
    }
}

void UIWebView::Impl::locationAssigned(const std::string& text) {
    // Called from inside the page's script: the delegate is asked on a later turn,
    // once per assignment and in order, with the text as the page wrote it.
    std::string url = WebURL::scheme(text).empty() && page ? WebURL::resolve(page->pageURL(), text) : text;
    // Pages ask for navigations by script, which the platform reports as Other.
    // A page stopped or replaced since then asks for nothing more.
    const JSContextHost* from = page.get();
    RunLoop::main().post(
        [this, url, from] {
            if (from && (page.get() != from || from->isStopped())) {
                return;
            }
            navigate(url, UIWebViewNavigationType::Other);
        },
        this);
}

// The page is let go (as a page whose web content ended), and the delegate
// hears that its load failed, whether it was still loading or had finished.
// A page stopped while the next one is on its way just goes: that load goes on.
void UIWebView::Impl::pageStopped(const JSContextHost* stopped, const std::string& reason) {
    if (page.get() != stopped) {
        return;
    }
    auto keep = keepAlive();
    NSError error;
    error.domain = kWebKitErrorDomain;
    error.code = UIWebView::kPageStoppedErrorCode;
    error.localizedDescription = "The page was stopped: " + reason;
    error.failingURL = page->pageURL();
    page.reset();
    if (load && load->arrived) {
        fail(load, error);
        return;
    }
    if (load) {
        return;
    }
    if (auto delegate = view.delegate()) {
        delegate->webViewDidFailLoadWithError(view, error);
    }
}

bool UIWebView::Impl::navigate(const std::string& url, UIWebViewNavigationType type) {
    auto keep = keepAlive();
    if (page && isLocalFromNetwork(page->pageURL(), url)) {
        LXLog("a page from the network may not open {}; the page stays", WebURL::redacted(url));
        return false;
    }
    NSURLRequest navigation = NSURLRequest::requestWithURL(url);
    auto delegate = view.delegate();
    if (delegate && !delegate->webViewShouldStartLoadWithRequest(view, navigation, type)) {
        return false;
    }
    std::string scheme = WebURL::scheme(url);
    if (!isLoadableScheme(scheme)) {
        LXLog("no way to load a {} address; the page stays", scheme.empty() ? "relative" : scheme);
        return false;
    }
    start(navigation, std::nullopt);
    return true;
}

UIWebView::UIWebView(const CGRect& frame) : UIView(frame), m_impl(std::make_unique<Impl>(*this)) {}

void UIWebView::simulateScriptNavigation(const std::string& url) {
    m_impl->locationAssigned(url);
}

UIWebView::~UIWebView() = default;

void UIWebView::loadRequest(const NSURLRequest& request) {
    if (auto delegate = this->delegate(); delegate && !delegate->webViewShouldStartLoadWithRequest(
                                                          *this, request, UIWebViewNavigationType::Other)) {
        return;
    }
    m_impl->start(request, std::nullopt);
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    m_impl->start(NSURLRequest::requestWithURL(baseURL.empty() ? kBlankPage : baseURL), html);
}

void UIWebView::stopLoading() {
    m_impl->stop();
}

void UIWebView::reload() {
    if (!m_impl->request) {
        return;
    }
    NSURLRequest request = *m_impl->request;
    if (m_impl->htmlSource) {
        std::optional<std::string> html = m_impl->htmlSource;
        m_impl->start(request, std::move(html));
        return;
    }
    if (auto delegate = this->delegate(); delegate && !delegate->webViewShouldStartLoadWithRequest(
                                                          *this, request, UIWebViewNavigationType::Reload)) {
        return;
    }
    m_impl->start(request, std::nullopt);
}

bool UIWebView::simulateLinkTap(const std::string& href) {
    std::string url = href;
    if (WebURL::scheme(href).empty() && m_impl->page) {
        url = WebURL::resolve(m_impl->page->pageURL(), href);
    } else if (WebURL::scheme(href).empty() && m_impl->request) {
        url = WebURL::resolve(m_impl->request->url, href);
    }
    return m_impl->navigate(url, UIWebViewNavigationType::LinkClicked);
}

bool UIWebView::isLoading() const {
    return m_impl->load != nullptr;
}

std::optional<NSURLRequest> UIWebView::request() const {
    return m_impl->request;
}

std::string UIWebView::title() const {
    return m_impl->page ? m_impl->page->title() : std::string();
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    m_impl->evaluated.push_back(script);
    while (m_impl->evaluated.size() > kHistoryLimit) {
        m_impl->evaluated.pop_front();
    }
    return m_impl->page ? m_impl->page->evaluate(script) : std::string();
}

const std::deque<std::string>& UIWebView::evaluatedScripts() const {
    return m_impl->evaluated;
}
