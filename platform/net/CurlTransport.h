#pragma once
// The HTTP engine under URL loading: libcurl's multi interface on one
// background thread. A transfer is handed over whole (method, headers, body,
// login, host mappings) and its result comes back as one value, posted to the
// main run loop that was current when it started; that loop counts the
// transfer as background work from start() until the result is posted, so
// RunLoop::runUntilIdle() waits for it. Every transfer has a wall-clock limit
// (its timeout), so a silent server cannot hold the loop forever, and a size
// limit on its body: a Content-Length above it ends the transfer before any
// body is read, and so does the first byte past it (counted after content
// decoding, so a small compressed answer cannot unpack into a huge one).
//
// Proxies from the environment are never used. The engine knows nothing of
// caching, credential storage, challenges or redirects: NSURLConnection
// decides those, and follows a redirect as a new transfer once it has checked
// where it leads, so curl is only ever handed a URL that was checked.
//
// Threads: start() and cancel() from the main thread; the done callback runs
// on the main thread. perform() from any other thread: it blocks its caller
// until the transfer ends (its timeout bounds the wait). The engine's thread
// starts with the first transfer and is joined when the process exits.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/NSURLRequest.h"

class CurlTransport {
public:
    struct Request {
        std::string url;
        std::string method = "GET";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        double timeout = 60;  // seconds of wall time for the whole transfer
        // Basic login (user, password), sent with this request.
        std::optional<std::pair<std::string, std::string>> basicLogin;
        std::vector<std::string> connectTo;  // "host:port:target:targetPort"
        // Offer the encodings curl can undo (gzip, brotli...); off for servers on this machine.
        bool acceptCompressed = true;
        // Bytes of body the transfer takes in (0: the default); past them it ends with bodyTooLarge.
        uint64_t maxBodySize = NSURLRequest::kDefaultMaximumBodySize;
        // When set, asked on the engine's thread before the connection is
        // made, with its numeric address; false refuses it, and the transfer
        // fails as if the host could not be reached.
        std::function<bool(const std::string& address)> admitsAddress;
    };
    struct Result {
        int curlCode = 0;  // CURLcode; 0 is success
        std::string curlError;
        long statusCode = 0;
        // The response's headers in order, names lower-cased (a redirect's
        // Location among them: it is not followed here).
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string effectiveURL;
        double seconds = 0;  // wall time the transfer took
        bool cancelled = false;
        // The body (or its Content-Length) passed maxBodySize; curlCode is CURLE_FILESIZE_EXCEEDED.
        bool bodyTooLarge = false;
    };
    using TransferId = uint64_t;
    using Done = std::function<void(Result)>;

    struct URLParts {
        std::string scheme;  // lower-cased
        std::string host;    // lower-cased; an IPv6 address keeps its brackets
        int port = 0;        // the scheme's default when the URL has none
        std::string path;
    };

    static CurlTransport& shared();

    // The parts of an http or https URL; nullopt with the NSURLError code
    // (bad URL, or unsupported URL for any other scheme or none). Any thread.
    static std::optional<URLParts> parseURL(const std::string& url, long* errorCode);
    // `reference` (a redirect's Location, say) read against `base` as a
    // browser does: a relative one is resolved, an absolute one taken as it
    // is (of any scheme). nullopt when it cannot be read. Any thread.
    static std::optional<std::string> resolveURL(const std::string& base, const std::string& reference);
    // The NSURLError code for a failed transfer's curl code. Any thread.
    static long urlErrorCode(int curlCode);

    // For tests: called on the engine's thread whenever curl is about to
    // resolve the host of a transfer's connection, with the URL it loads (a
    // mapped name is resolved as its loopback target). Null stops it. Any thread.
    static void setResolveObserver(std::function<void(const std::string& url)> observer);

    ~CurlTransport();
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    TransferId start(Request request, Done done);
    // The whole transfer on the calling thread's time: returns its result.
    Result perform(Request request);
    // The transfer stops at once; its done callback still runs, with cancelled set.
    void cancel(TransferId id);

private:
    struct Transfer;
    struct State;
    CurlTransport();
    TransferId enqueue(Request request, Done done, bool direct);
    void ensureThread();
    void run();

    std::unique_ptr<State> m_state;
};
