#include "platform/net/NSURLConnection.h"

#include <algorithm>
#include <cctype>

#include <strings.h>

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

// The most redirects one load follows; one more fails it with NSURLErrorHTTPTooManyRedirects.
constexpr long kMaxRedirects = 10;
constexpr double kDefaultTimeout = 60;

double timeoutOf(const NSURLRequest& request) {
    return request.timeoutInterval > 0 ? request.timeoutInterval : kDefaultTimeout;
}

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

std::string methodOf(const NSURLRequest& request) {
    return request.httpMethod.empty() ? "GET" : request.httpMethod;
}

// What the transport is asked to do for `request`: the request as written,
// with what is left of its timeout and the host map's address overrides.
// Compression pays across a network; on this machine it only costs both ends
// time, so servers reached over loopback are not offered it.
CurlTransport::Request wireRequest(const NSURLRequest& request, double secondsLeft) {
    CurlTransport::Request wire;
    wire.url = request.url;
    wire.method = methodOf(request);
    wire.headers.assign(request.headers.begin(), request.headers.end());
    wire.body = request.body;
    wire.timeout = secondsLeft;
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

bool sameOrigin(const CurlTransport::URLParts& a, const CurlTransport::URLParts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// Where a hop's answer leads: to the next hop's request, to an error, or
// (neither set) nowhere: it is the load's answer.
struct NextHop {
    std::optional<NSURLRequest> request;
    std::optional<NSError> error;
};

// Redirects are followed here, one hop at a time, rather than by curl: each
// hop is checked as a first request is (an http or https URL whose host this
// machine may reach) before it is sent, so in loopback-only mode no name
// outside the host map is ever looked up. `redirects` have been followed so
// far, and `secondsLeft` remain of the load's timeout.
NextHop nextHop(const NSURLRequest& current, const CurlTransport::Result& answer, long redirects,
                double secondsLeft) {
    const long status = answer.statusCode;
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
        return {};
    }
    auto location = std::find_if(answer.headers.begin(), answer.headers.end(),
                                 [](const auto& field) { return field.first == "location"; });
    if (location == answer.headers.end() || location->second.empty()) {
        return {};  // nowhere to go: the redirect itself is the answer
    }
    auto failed = [&](long code, const std::string& url, const std::string& why) {
        LXLog("loading {} failed: {} (error {})", forLog(current.url), why, code);
        return NextHop{std::nullopt, NSURLErrorMake(code, url)};
    };
    if (redirects >= kMaxRedirects) {
        return failed(NSURLErrorHTTPTooManyRedirects, current.url,
                      fmt::format("more than {} redirects", kMaxRedirects));
    }
    if (secondsLeft <= 0) {
        return failed(NSURLErrorTimedOut, current.url, "no answer in time");
    }
    std::optional<std::string> target = CurlTransport::resolveURL(current.url, location->second);
    long code = NSURLErrorBadURL;
    std::optional<CurlTransport::URLParts> to =
        target ? CurlTransport::parseURL(*target, &code) : std::nullopt;
    if (!to) {
        return failed(code, target.value_or(current.url),
                      fmt::format("redirected to {}", target ? forLog(*target) : "an unusable URL"));
    }
    if (std::optional<NSError> refused = refusedHost(*to, *target)) {
        return {std::nullopt, refused};
    }
    NSURLRequest next = current;
    next.url = *target;
    // As browsers do: a 303 asks for a GET, a 301 or 302 turns a POST into
    // one, and a 307 or 308 repeats the request as it was.
    const std::string method = methodOf(current);
    if (status == 303 ? method != "GET" && method != "HEAD"
                      : (status == 301 || status == 302) && method == "POST") {
        next.httpMethod = "GET";
        next.body.clear();
    }
    // A login or cookie written into the headers stays with the server it was written for.
    std::optional<CurlTransport::URLParts> from = CurlTransport::parseURL(current.url, nullptr);
    if (!from || !sameOrigin(*from, *to)) {
        std::erase_if(next.headers, [](const auto& field) {
            return strcasecmp(field.first.c_str(), "authorization") == 0 ||
                   strcasecmp(field.first.c_str(), "cookie") == 0;
        });
    }
    return {std::move(next), std::nullopt};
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
        const HeldLoads::Outcome held = HeldLoads::wait(timeoutOf(request));
        if (held != HeldLoads::Outcome::Released) {
            const long code = held == HeldLoads::Outcome::TimedOut ? NSURLErrorTimedOut : NSURLErrorCancelled;
            if (held == HeldLoads::Outcome::TimedOut) {
                LXLog("loading {} failed: no answer in time (error {})", forLog(request.url), code);
            }
            outcome.error = NSURLErrorMake(code, request.url);
            return outcome;
        }
    }
    NSURLRequest current = request;
    double secondsSpent = 0;
    for (long redirects = 0;; ++redirects) {
        CurlTransport::Result result =
            CurlTransport::shared().perform(wireRequest(current, timeoutOf(request) - secondsSpent));
        if (result.curlCode != 0) {
            long code = CurlTransport::urlErrorCode(result.curlCode);
            LXLog("loading {} failed: {} (error {})", forLog(current.url), result.curlError, code);
            outcome.error = NSURLErrorMake(code, current.url);
            return outcome;
        }
        secondsSpent += result.seconds;
        NextHop next = nextHop(current, result, redirects, timeoutOf(request) - secondsSpent);
        if (!next.request) {
            if (next.error) {
                outcome.error = std::move(next.error);
            } else {
                outcome.response = responseFrom(result, current.url);
                outcome.data = std::move(result.body);
            }
            return outcome;
        }
        current = std::move(*next.request);
    }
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
    startTransfer(m_request);
}

// Nothing is on the wire, so the only clock the load's timeout can run on is the loop's.
void NSURLConnection::hold() {
    m_held = true;
    std::shared_ptr<NSURLConnection> self = shared_from_this();
    HeldLoads::park(
        this, timeoutOf(m_request),
        [self] {
            self->m_held = false;
            if (!self->m_finished) {
                self->startTransfer(self->m_request);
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

void NSURLConnection::startTransfer(const NSURLRequest& request) {
    m_currentRequest = request;
    CurlTransport::Request wire = wireRequest(request, timeoutOf(m_request) - m_secondsSpent);
    // A login goes only to the server of its protection space, whichever hop reaches it.
    if (m_login) {
        const NSURLProtectionSpace& space = m_login->second;
        std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(request.url, nullptr);
        if (parts && parts->scheme == space.protocol && parts->host == space.host &&
            parts->port == space.port) {
            wire.basicLogin = std::make_pair(m_login->first.user, m_login->first.password);
        }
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
    m_secondsSpent += result.seconds;
    NextHop next = nextHop(m_currentRequest, result, m_redirects, timeoutOf(m_request) - m_secondsSpent);
    if (next.error) {
        fail(*next.error);
        return;
    }
    if (next.request) {
        ++m_redirects;
        startTransfer(*next.request);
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
// that answered (after any redirects), and a retry goes to that URL with its
// own time, so the credential reaches only the space it was stored for.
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
            m_login = std::make_pair(*credential, challenge.protectionSpace);
            m_secondsSpent = 0;
            startTransfer(m_currentRequest);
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
