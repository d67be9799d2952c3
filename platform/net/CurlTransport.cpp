#include "platform/net/CurlTransport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/NSURLError.h"

namespace {

constexpr long kConnectTimeoutMs = 10000;
constexpr int kPollTimeoutMs = 1000;
constexpr const char* kUserAgent = "Wayfel/1.0";

// Set once the engine has been destroyed at exit: connections that outlive it
// (held by other statics) may still cancel, and must not reach a dead object.
std::atomic<bool> g_gone{false};

std::mutex g_resolveObserverMutex;
std::function<void(const std::string&)> g_resolveObserver;  // guarded by g_resolveObserverMutex

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Where a transfer's body goes: at most `limit` bytes of it.
struct BodySink {
    std::string* body = nullptr;
    uint64_t limit = 0;
    bool exceeded = false;
};

}  // namespace

struct CurlTransport::Transfer {
    TransferId id = 0;
    Request request;
    Done done;
    RunLoop* loop = nullptr;
    bool direct = false;  // done runs on the engine's thread (a caller blocked in perform)
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    Result result;
    BodySink sink;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headerList);
        curl_slist_free_all(connectTo);
    }
};

struct CurlTransport::State {
    std::mutex mutex;
    CURLM* multi = nullptr;
    std::thread thread;
    bool stopping = false;
    TransferId nextId = 1;
    std::vector<std::unique_ptr<Transfer>> queued;           // guarded by mutex
    std::vector<TransferId> cancels;                         // guarded by mutex
    std::map<TransferId, std::unique_ptr<Transfer>> active;  // the curl thread's own
};

namespace {

// Refusing the bytes (a short count) ends the transfer with a write error,
// before anything past the limit is held.
size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<BodySink*>(context);
    const size_t length = size * count;
    if (length > sink->limit - sink->body->size()) {
        sink->exceeded = true;
        return 0;
    }
    sink->body->append(data, length);
    return length;
}

// Header lines of every response on the way (redirects, "100 Continue")
// arrive here; each status line starts a fresh list so the last one wins.
size_t onHeader(char* data, size_t size, size_t count, void* context) {
    HTTPHeaders::addLine(std::string_view(data, size * count), *static_cast<HTTPHeaders::Fields*>(context));
    return size * count;
}

// Asks the request's admitsAddress before a connection's socket is made.
curl_socket_t onOpenSocket(void* context, curlsocktype purpose, curl_sockaddr* address) {
    const auto& admits = *static_cast<const std::function<bool(const std::string&)>*>(context);
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (address->family == AF_INET) {
        bytes = &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr;
    } else if (address->family == AF_INET6) {
        bytes = &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr;
    }
    if (purpose != CURLSOCKTYPE_IPCXN || bytes == nullptr ||
        inet_ntop(address->family, bytes, text, sizeof text) == nullptr || !admits(text)) {
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

int onResolverStart(void* /*resolver*/, void* /*reserved*/, void* context) {
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(g_resolveObserverMutex);
        observer = g_resolveObserver;
    }
    char* url = nullptr;
    if (observer &&
        curl_easy_getinfo(static_cast<CURL*>(context), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
        observer(url);
    }
    return 0;
}

}  // namespace

CurlTransport& CurlTransport::shared() {
    // The main loop exists before the engine, so it is destroyed after it:
    // transfers cut short at exit can still close their background work.
    RunLoop::main();
    static CurlTransport transport;
    return transport;
}

CurlTransport::CurlTransport() : m_state(std::make_unique<State>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_state->multi = curl_multi_init();
}

CurlTransport::~CurlTransport() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    curl_multi_wakeup(m_state->multi);
    if (m_state->thread.joinable()) {
        m_state->thread.join();
    }
    // The process is ending: what is still in flight is dropped unanswered.
    std::vector<std::unique_ptr<Transfer>> left = std::move(m_state->queued);
    for (auto& [id, transfer] : m_state->active) {
        curl_multi_remove_handle(m_state->multi, transfer->easy);
        left.push_back(std::move(transfer));
    }
    m_state->active.clear();
    for (auto& transfer : left) {
        RunLoop* loop = transfer->loop;
        transfer.reset();
        loop->endBackgroundWork();
    }
    curl_multi_cleanup(m_state->multi);
    curl_global_cleanup();
    g_gone = true;
}

void CurlTransport::ensureThread() {
    if (!m_state->thread.joinable()) {
        m_state->thread = std::thread([this] { run(); });
    }
}

CurlTransport::TransferId CurlTransport::start(Request request, Done done) {
    return enqueue(std::move(request), std::move(done), false);
}

CurlTransport::Result CurlTransport::perform(Request request) {
    struct Waiter {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<Result> result;
    };
    auto waiter = std::make_shared<Waiter>();
    TransferId id = enqueue(
        std::move(request),
        [waiter](Result result) {
            std::lock_guard lock(waiter->mutex);
            waiter->result = std::move(result);
            waiter->cv.notify_all();
        },
        true);
    if (id == 0) {
        Result ended;
        ended.curlCode = CURLE_FAILED_INIT;
        ended.curlError = "the process is ending";
        return ended;
    }
    // The transfer's own timeout bounds this wait.
    std::unique_lock lock(waiter->mutex);
    waiter->cv.wait(lock, [&] { return waiter->result.has_value(); });
    return std::move(*waiter->result);
}

CurlTransport::TransferId CurlTransport::enqueue(Request request, Done done, bool direct) {
    if (g_gone) {
        return 0;  // the process is ending
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->direct = direct;
    transfer->loop = &RunLoop::main();
    transfer->loop->beginBackgroundWork();
    TransferId id;
    {
        std::lock_guard lock(m_state->mutex);
        id = m_state->nextId++;
        transfer->id = id;
        m_state->queued.push_back(std::move(transfer));
        ensureThread();
    }
    curl_multi_wakeup(m_state->multi);
    return id;
}

void CurlTransport::cancel(TransferId id) {
    if (g_gone) {
        return;
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_state->cancels.push_back(id);
    }
    curl_multi_wakeup(m_state->multi);
}

namespace {

// False (with the reason in the result) when curl refuses an option.
bool configure(const CurlTransport::Request& r, CURL* easy, curl_slist*& headerList, curl_slist*& connectTo,
               CurlTransport::Result& result, BodySink& sink, char* errorBuffer) {
    bool ok = true;
    auto set = [&](CURLcode code) {
        if (code != CURLE_OK && ok) {
            ok = false;
            result.curlCode = code;
            result.curlError = curl_easy_strerror(code);
        }
    };
    set(curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    // The machine's proxy settings are not ours to follow.
    set(curl_easy_setopt(easy, CURLOPT_NOPROXY, "*"));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    // A redirect comes back as the answer: curl would look its host up before anyone checked it.
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    double timeout = r.timeout > 0 ? r.timeout : 60;
    auto timeoutMs = static_cast<long>(std::max(1.0, timeout * 1000));
    set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs));
    set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, kConnectTimeoutMs)));
    if (r.acceptCompressed) {
        set(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""));
    }
    set(curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent));
    sink.body = &result.body;
    sink.limit = r.maxBodySize > 0 ? r.maxBodySize : NSURLRequest::kDefaultMaximumBodySize;
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink));
    // An announced length past the limit ends the transfer before its body
    // (a HEAD answer's length is that of a body it never sends).
    if (r.method != "HEAD") {
        const auto most = static_cast<uint64_t>(std::numeric_limits<curl_off_t>::max());
        set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(std::min(sink.limit, most))));
    }
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &result.headers));

    if (r.method == "GET") {
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    } else if (r.method == "HEAD") {
        set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
    } else {
        if (r.method != "POST") {
            set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str()));
        }
        if (r.method == "POST" || !r.body.empty()) {
            set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size())));
            set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data()));
        }
    }

    // No "Expect: 100-continue" pause before a large body.
    headerList = curl_slist_append(headerList, "Expect:");
    for (const auto& [name, value] : r.headers) {
        if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
            continue;  // would split into further header lines
        }
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList));

    if (r.basicLogin) {
        set(curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
        set(curl_easy_setopt(easy, CURLOPT_USERNAME, r.basicLogin->first.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_PASSWORD, r.basicLogin->second.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L));
    }
    for (const std::string& entry : r.connectTo) {
        connectTo = curl_slist_append(connectTo, entry.c_str());
    }
    if (connectTo) {
        set(curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo));
    }
    if (r.admitsAddress) {
        set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket));
        set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &r.admitsAddress));
    }
    set(curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, onResolverStart));
    set(curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, easy));
    return ok;
}

}  // namespace

void CurlTransport::run() {
    State& s = *m_state;
    // Hands a finished transfer's result to its loop, then closes its background work.
    auto finish = [&](std::unique_ptr<Transfer> transfer) {
        if (transfer->easy) {
            curl_multi_remove_handle(s.multi, transfer->easy);
        }
        RunLoop* loop = transfer->loop;
        Done done = std::move(transfer->done);
        Result result = std::move(transfer->result);
        const bool direct = transfer->direct;
        transfer.reset();
        if (direct) {
            done(std::move(result));
        } else {
            loop->post(
                [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        }
        loop->endBackgroundWork();
    };

    for (;;) {
        std::vector<std::unique_ptr<Transfer>> queued;
        std::vector<TransferId> cancels;
        {
            std::lock_guard lock(s.mutex);
            if (s.stopping) {
                return;
            }
            queued.swap(s.queued);
            cancels.swap(s.cancels);
        }
        for (auto& transfer : queued) {
            transfer->easy = curl_easy_init();
            if (!transfer->easy) {
                transfer->result.curlCode = CURLE_OUT_OF_MEMORY;
                transfer->result.curlError = "could not make a curl handle";
                finish(std::move(transfer));
                continue;
            }
            curl_easy_setopt(transfer->easy, CURLOPT_PRIVATE, transfer.get());
            if (!configure(transfer->request, transfer->easy, transfer->headerList, transfer->connectTo,
                           transfer->result, transfer->sink, transfer->errorBuffer) ||
                curl_multi_add_handle(s.multi, transfer->easy) != CURLM_OK) {
                if (transfer->result.curlCode == 0) {
                    transfer->result.curlCode = CURLE_FAILED_INIT;
                }
                curl_easy_cleanup(transfer->easy);
                transfer->easy = nullptr;
                finish(std::move(transfer));
                continue;
            }
            TransferId id = transfer->id;
            s.active.emplace(id, std::move(transfer));
        }
        for (TransferId id : cancels) {
            auto it = s.active.find(id);
            if (it == s.active.end()) {
                continue;  // already finished
            }
            std::unique_ptr<Transfer> transfer = std::move(it->second);
            s.active.erase(it);
            transfer->result.cancelled = true;
            transfer->result.curlCode = CURLE_ABORTED_BY_CALLBACK;
            finish(std::move(transfer));
        }

        int running = 0;
        curl_multi_perform(s.multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(s.multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            char* privateData = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
            auto* raw = reinterpret_cast<Transfer*>(privateData);
            CURLcode code = message->data.result;
            auto it = s.active.find(raw->id);
            std::unique_ptr<Transfer> transfer = std::move(it->second);
            s.active.erase(it);
            Result& result = transfer->result;
            if (transfer->sink.exceeded || code == CURLE_FILESIZE_EXCEEDED) {
                code = CURLE_FILESIZE_EXCEEDED;
                result.bodyTooLarge = true;
                result.body.clear();
                result.body.shrink_to_fit();
                result.curlError = fmt::format("the answer is larger than {} bytes", transfer->sink.limit);
            } else if (code != CURLE_OK) {
                result.curlError =
                    transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(code);
            }
            result.curlCode = code;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &result.statusCode);
            char* url = nullptr;
            if (curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
                result.effectiveURL = url;
            }
            curl_off_t micros = 0;
            if (curl_easy_getinfo(transfer->easy, CURLINFO_TOTAL_TIME_T, &micros) == CURLE_OK) {
                result.seconds = static_cast<double>(micros) / 1e6;
            }
            finish(std::move(transfer));
        }
        curl_multi_poll(s.multi, nullptr, 0, kPollTimeoutMs, nullptr);
    }
}

std::optional<CurlTransport::URLParts> CurlTransport::parseURL(const std::string& url, long* errorCode) {
    auto fail = [&](long code) -> std::optional<URLParts> {
        if (errorCode) {
            *errorCode = code;
        }
        return std::nullopt;
    };
    size_t colon = url.find(':');
    bool hasScheme =
        colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (!hasScheme) {
        return fail(url.empty() ? NSURLErrorBadURL : NSURLErrorUnsupportedURL);
    }
    std::string scheme = lowered(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") {
        return fail(NSURLErrorUnsupportedURL);
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return fail(NSURLErrorBadURL);
    }
    auto part = [&](CURLUPart which, unsigned int flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK || !text) {
            return std::nullopt;
        }
        std::string out = text;
        curl_free(text);
        return out;
    };
    std::optional<std::string> host = part(CURLUPART_HOST, 0);
    std::optional<std::string> port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || host->empty() || !port) {
        return fail(NSURLErrorBadURL);
    }
    URLParts parts;
    parts.scheme = scheme;
    parts.host = lowered(*host);
    parts.port = std::atoi(port->c_str());
    parts.path = part(CURLUPART_PATH, 0).value_or("/");
    return parts;
}

std::optional<std::string> CurlTransport::resolveURL(const std::string& base, const std::string& reference) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    // Spaces and bytes past ASCII, which servers do send, are escaped rather than refused.
    const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE;
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), flags) != CURLUE_OK) {
        return std::nullopt;
    }
    char* text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) {
        return std::nullopt;
    }
    std::string resolved = text;
    curl_free(text);
    return resolved;
}

void CurlTransport::setResolveObserver(std::function<void(const std::string& url)> observer) {
    std::lock_guard lock(g_resolveObserverMutex);
    g_resolveObserver = std::move(observer);
}

long CurlTransport::urlErrorCode(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_ABORTED_BY_CALLBACK:
            return NSURLErrorCancelled;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return NSURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT:
            return NSURLErrorBadURL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return NSURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return NSURLErrorCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return NSURLErrorTimedOut;
        case CURLE_FILESIZE_EXCEEDED:
            return NSURLErrorDataLengthExceedsMaximum;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return NSURLErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return NSURLErrorBadServerResponse;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
            return NSURLErrorSecureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return NSURLErrorServerCertificateUntrusted;
        default:
            return NSURLErrorUnknown;
    }
}
