#include "platform/net/NSURLConnection.h"

#include <algorithm>
#include <cctype>

#include "platform/dispatch/RunLoop.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/HeldLoads.h"
#include "platform/net/HostMap.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "platform/net/NSURLError.h"

namespace {

constexpr long kMaxRedirects = 10;
constexpr double kDefaultTimeout = 60;

// The URL as a log may show it: no login, no query (it may carry keys).
std::string forLog(const std::string& url) {
    std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(url, nullptr);
    if (!parts) {
        return "an unusable URL";
    }
    return parts->scheme + "://" + parts->host + ":" + std::to_string(parts->port) + parts->path;
}

NSHTTPURLResponse responseFrom(const CurlTransport::Result& result, const std::string& requestURL) {
    NSHTTPURLResponse response;
    response.url = result.effectiveURL.empty() ? requestURL : result.effectiveURL;
    response.statusCode = static_cast<int>(result.statusCode);
    response.headers = HTTPHeaders::folded(result.headers);
    if (auto it = response.headers.find("content-type"); it != response.headers.end()) {
        HTTPHeaders::ContentType type = HTTPHeaders::contentType(it->second);
        response.mimeType = type.mimeType;
        response.textEncodingName = type.charset;
    }
    return response;
}

// What the transport is asked to do for `request`: the request as written,
// with our timeout and redirect limits and the host map's address overrides.
// Compression pays across a network; on this machine it only costs both ends
// time, so servers reached over loopback are not offered it.
CurlTransport::Request wireRequest(const NSURLRequest& request) {
    CurlTransport::Request wire;
    wire.url = request.url;
    wire.method = request.httpMethod.empty() ? "GET" : request.httpMethod;
    wire.headers.assign(request.headers.begin(), request.headers.end());
    wire.body = request.body;
    wire.timeout = request.timeoutInterval > 0 ? request.timeoutInterval : kDefaultTimeout;
    wire.maxRedirects = kMaxRedirects;
    wire.maxBodySize = request.maximumBodySize;
    wire.connectTo = HostMap::shared().connectToEntries();
    std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(request.url, nullptr);
    wire.acceptCompressed = !(parts && HostMap::shared().reachesLoopback(parts->host, parts->port));
    if (HostMap::shared().isLoopbackOnly()) {
        wire.admitsAddress = [](const std::string& address) {
            if (HostMap::isLoopbackAddress(address)) {
                return true;
            }
            HostMap::shared().noteRefusedAddress(address);
            return false;
        };
    }
    return wire;
}

// The error for a URL whose host this machine may not reach (HostMap's
// loopback-only mode), or nullopt when the load may go ahead.
std::optional<NSError> refusedHost(const CurlTransport::URLParts& parts, const std::string& url) {
    if (HostMap::shared().admits(parts.host, parts.port)) {
        return std::nullopt;
    }
    return NSURLErrorMake(NSURLErrorCannotConnectToHost, url);
}

}  // namespace

NSURLConnection::NSURLConnection(Private, NSURLRequest request, Completion completion,
                                 std::weak_ptr<NSURLConnectionDelegate> delegate)
    : m_request(std::move(request)),
      m_currentRequest(m_request),
      m_completion(std::move(completion)),
      m_delegate(std::move(delegate)),
      m_delegateForm(!m_completion) {}

std::shared_ptr<NSURLConnection> NSURLConnection::sendAsynchronousRequest(const NSURLRequest& request,
                                                                          Completion completion) {
    if (!completion) {
        completion = [](const std::optional<NSHTTPURLResponse>&, const std::string&,
                        const std::optional<NSError>&) {};
    }
    auto connection = std::make_shared<NSURLConnection>(Private{}, request, std::move(completion),
                                                        std::weak_ptr<NSURLConnectionDelegate>());
    connection->begin();
    return connection;
}

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    const NSURLRequest& request, std::weak_ptr<NSURLConnectionDelegate> delegate) {
    auto connection = std::make_shared<NSURLConnection>(Private{}, request, nullptr, std::move(delegate));
    connection->begin();
    return connection;
}

NSURLConnection::SynchronousResult NSURLConnection::sendSynchronousRequest(const NSURLRequest& request) {
    SynchronousResult outcome;
    if (RunLoop::main().isMainThread()) {
        LXLog("refusing to load {} synchronously on the main thread", forLog(request.url));
        outcome.error = NSURLErrorMake(NSURLErrorUnknown, request.url);
        return outcome;
    }
    long errorCode = 0;
    std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(request.url, &errorCode);
    if (!parts) {
        outcome.error = NSURLErrorMake(errorCode, request.url);
        return outcome;
    }
    if ((outcome.error = refusedHost(*parts, request.url))) {
        return outcome;
    }
    if (HeldLoads::matches(request)) {
        const double timeout = request.timeoutInterval > 0 ? request.timeoutInterval : kDefaultTimeout;
        const HeldLoads::Outcome held = HeldLoads::wait(timeout);
        if (held != HeldLoads::Outcome::Released) {
            const long code = held == HeldLoads::Outcome::TimedOut ? NSURLErrorTimedOut : NSURLErrorCancelled;
            if (held == HeldLoads::Outcome::TimedOut) {
                LXLog("loading {} failed: no answer in time (error {})", forLog(request.url), code);
            }
            outcome.error = NSURLErrorMake(code, request.url);
            return outcome;
        }
    }
    CurlTransport::Result result = CurlTransport::shared().perform(wireRequest(request));
    if (result.curlCode != 0) {
        long code = CurlTransport::urlErrorCode(result.curlCode);
        LXLog("loading {} failed: {} (error {})", forLog(request.url), result.curlError, code);
        outcome.error = NSURLErrorMake(code, request.url);
        return outcome;
    }
    outcome.response = responseFrom(result, request.url);
    outcome.data = std::move(result.body);
    return outcome;
}

std::optional<std::string> NSURLConnection::stringWithContentsOfRequest(const NSURLRequest& request,
                                                                        NSError* error) {
    SynchronousResult outcome = sendSynchronousRequest(request);
    if (!outcome.error && outcome.response && outcome.response->statusCode >= 400) {
        LXLog("{} answered with HTTP status {}", forLog(request.url), outcome.response->statusCode);
        outcome.error = NSURLErrorMake(NSURLErrorBadServerResponse, request.url);
    }
    if (outcome.error) {
        if (error) {
            *error = *outcome.error;
        }
        return std::nullopt;
    }
    return repairedUTF8(outcome.data);
}

void NSURLConnection::post(std::function<void(NSURLConnection&)> step) {
    RunLoop::main().post([self = shared_from_this(), step = std::move(step)] {
        if (!self->m_finished) {
            step(*self);
        }
    });
}

void NSURLConnection::begin() {
    long errorCode = 0;
    std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(m_request.url, &errorCode);
    if (!parts) {
        NSError error = NSURLErrorMake(errorCode, m_request.url);
        post([error](NSURLConnection& self) { self.fail(error); });
        return;
    }
    NSURLRequestCachePolicy policy = m_request.cachePolicy;
    if (m_request.httpMethod == "GET" && policy != NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData) {
        std::optional<NSCachedURLResponse> cached =
            NSURLCache::sharedURLCache()->cachedResponseForRequest(m_request);
        bool usable = cached && (policy != NSURLRequestCachePolicy::UseProtocolCachePolicy ||
                                 NSURLCache::isFresh(*cached, RunLoop::main().now()));
        if (usable) {
            post([cached = std::move(*cached)](NSURLConnection& self) {
                self.deliver(cached.response, cached.data);
            });
            return;
        }
    }
    if (policy == NSURLRequestCachePolicy::ReturnCacheDataDontLoad) {
        NSError error = NSURLErrorMake(NSURLErrorResourceUnavailable, m_request.url);
        post([error](NSURLConnection& self) { self.fail(error); });
        return;
    }
    // What the cache answers never leaves the machine; anything else may not.
    if (std::optional<NSError> refused = refusedHost(*parts, m_request.url)) {
        post([error = *refused](NSURLConnection& self) { self.fail(error); });
        return;
    }
    if (HeldLoads::matches(m_request)) {
        hold();
        return;
    }
    startTransfer(m_request, std::nullopt);
}

// Nothing is on the wire, so the only clock the load's timeout can run on is the loop's.
void NSURLConnection::hold() {
    m_held = true;
    std::shared_ptr<NSURLConnection> self = shared_from_this();
    HeldLoads::park(
        this, m_request.timeoutInterval > 0 ? m_request.timeoutInterval : kDefaultTimeout,
        [self] {
            self->m_held = false;
            if (!self->m_finished) {
                self->startTransfer(self->m_request, std::nullopt);
            }
        },
        [self] {
            self->m_held = false;
            if (!self->m_finished) {
                LXLog("loading {} failed: no answer in time (error {})", forLog(self->m_request.url),
                      NSURLErrorTimedOut);
                self->fail(NSURLErrorMake(NSURLErrorTimedOut, self->m_request.url));
            }
        });
}

void NSURLConnection::startTransfer(const NSURLRequest& request, std::optional<NSURLCredential> login) {
    m_currentRequest = request;
    CurlTransport::Request wire = wireRequest(request);
    if (login) {
        wire.basicLogin = std::make_pair(login->user, login->password);
    }
    // The transport holds the connection until its result has been handed back.
    m_transfer = CurlTransport::shared().start(
        std::move(wire),
        [self = shared_from_this()](CurlTransport::Result r) { self->transferEnded(std::move(r)); });
}

void NSURLConnection::transferEnded(CurlTransport::Result result) {
    m_transfer = 0;
    if (m_finished) {
        return;
    }
    if (result.curlCode != 0) {
        long code = CurlTransport::urlErrorCode(result.curlCode);
        LXLog("loading {} failed: {} (error {})", forLog(m_currentRequest.url), result.curlError, code);
        fail(NSURLErrorMake(code, m_currentRequest.url));
        return;
    }
    NSHTTPURLResponse response = responseFrom(result, m_currentRequest.url);
    if (response.statusCode == 401) {
        if (std::optional<std::string> realm = HTTPHeaders::basicRealm(result.headers)) {
            challenge(result, std::move(response), *realm);
            return;
        }
    }
    // Checked before the copy: an answer too large for an entry is never duplicated for the cache.
    std::shared_ptr<NSURLCache> cache = NSURLCache::sharedURLCache();
    if (NSURLCache::isStorable(response, m_request) && result.body.size() <= cache->maximumEntrySize()) {
        NSCachedURLResponse cached{response, result.body, RunLoop::main().now()};
        cache->storeCachedResponse(cached, m_request);
    }
    deliver(response, result.body);
}

// A server's Basic login request. The protection space is that of the URL
// that answered (after any redirects), and a retry goes to that URL, so the
// credential reaches only the space it was stored for.
void NSURLConnection::challenge(const CurlTransport::Result& result, NSHTTPURLResponse response,
                                const std::string& realm) {
    std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(response.url, nullptr);
    if (!parts) {
        fail(NSURLErrorMake(NSURLErrorBadServerResponse, m_currentRequest.url));
        return;
    }
    NSURLAuthenticationChallenge challenge;
    challenge.protectionSpace = NSURLProtectionSpace{parts->host, parts->port, parts->scheme, realm,
                                                     kNSURLAuthenticationMethodHTTPBasic};
    challenge.previousFailureCount = m_loginAttempts;
    challenge.failureResponse = response;

    bool useStorage = true;
    if (m_delegateForm) {
        std::shared_ptr<NSURLConnectionDelegate> delegate = m_delegate.lock();
        if (!delegate) {
            m_finished = true;
            return;
        }
        useStorage = delegate->connectionShouldUseCredentialStorage(*this);
        if (m_finished) {
            return;
        }
        if (useStorage) {
            challenge.proposedCredential =
                NSURLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
                    challenge.protectionSpace);
        }
        delegate->didReceiveAuthenticationChallenge(*this, challenge);
        if (m_finished) {
            return;
        }
    }
    // One retry per connection: a credential the server refused is not sent again.
    if (useStorage && m_loginAttempts == 0) {
        std::optional<NSURLCredential> credential =
            NSURLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
                challenge.protectionSpace);
        if (credential) {
            ++m_loginAttempts;
            NSURLRequest retry = m_currentRequest;
            retry.url = response.url;
            if (!result.effectiveMethod.empty() && result.effectiveMethod != retry.httpMethod) {
                retry.httpMethod = result.effectiveMethod;  // a redirect turned a POST into a GET
                retry.body.clear();
            }
            startTransfer(retry, credential);
            return;
        }
    }
    if (m_delegateForm) {
        deliver(response, result.body);
        return;
    }
    LXLog("login to {} (realm \"{}\") {}", forLog(response.url), realm,
          m_loginAttempts > 0 ? "was refused" : "is needed and none is stored");
    fail(NSURLErrorMake(NSURLErrorUserCancelledAuthentication, m_request.url));
}

void NSURLConnection::deliver(const NSHTTPURLResponse& response, const std::string& data) {
    if (!m_delegateForm) {
        m_finished = true;
        Completion completion = std::move(m_completion);
        m_completion = nullptr;
        completion(response, data, std::nullopt);
        return;
    }
    std::shared_ptr<NSURLConnectionDelegate> delegate = m_delegate.lock();
    if (!delegate) {
        m_finished = true;
        return;
    }
    delegate->didReceiveResponse(*this, response);
    if (m_finished) {
        return;
    }
    if (!data.empty()) {
        delegate->didReceiveData(*this, data);
        if (m_finished) {
            return;
        }
    }
    m_finished = true;
    delegate->didFinishLoading(*this);
}

void NSURLConnection::fail(const NSError& error) {
    m_finished = true;
    if (!m_delegateForm) {
        Completion completion = std::move(m_completion);
        m_completion = nullptr;
        completion(std::nullopt, std::string(), error);
        return;
    }
    if (std::shared_ptr<NSURLConnectionDelegate> delegate = m_delegate.lock()) {
        delegate->didFailWithError(*this, error);
    }
}

void NSURLConnection::cancel() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_held) {
        m_held = false;
        HeldLoads::forget(this);
    }
    if (m_transfer != 0) {
        CurlTransport::shared().cancel(m_transfer);
        m_transfer = 0;
    }
    if (!m_delegateForm) {
        // Heard later, like every other answer; the completion form has no other way to learn it.
        RunLoop::main().post([self = shared_from_this(), completion = std::move(m_completion)] {
            completion(std::nullopt, std::string(), NSURLErrorMake(NSURLErrorCancelled, self->m_request.url));
        });
        m_completion = nullptr;
    }
}
