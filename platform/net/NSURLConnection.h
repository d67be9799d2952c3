#pragma once
// URL loading over HTTP and HTTPS. A connection starts as soon as it is made
// and never blocks: the transfer runs on the network thread (CurlTransport)
// and everything the caller hears runs later on the main run loop, never
// inside the call that started it.
//
// Two forms:
// - sendAsynchronousRequest: one completion with the response and its body,
//   or an error. An HTTP status of 400 or above is a response, not an error.
//   A server's Basic login request is answered with the stored default
//   credential for its protection space; with none, or when that credential
//   is refused, the completion gets NSURLErrorUserCancelledAuthentication.
//   Cancelling gives NSURLErrorCancelled.
// - connectionWithRequest: a delegate hears didReceiveResponse, then the
//   whole body in one didReceiveData (left out when empty), then
//   didFinishLoading, or didFailWithError. A login request goes to the
//   delegate first (NSURLConnectionDelegate). After cancel() the delegate
//   hears nothing more. The delegate is held weakly; a connection whose
//   delegate is gone ends silently.
//
// Both follow redirects (301, 302, 303, 307, 308) one hop at a time, up to 10
// (one more fails the load with NSURLErrorHTTPTooManyRedirects). A Location is
// read against the URL that answered, and each hop is checked before it is
// sent, as the first request is: an http or https URL (else
// NSURLErrorUnsupportedURL), a host the host map lets it reach. A 303 turns
// any method but HEAD into GET and a 301 or 302 turns a POST into one, without
// the body; a 307 or 308 repeats the request. The request's timeout covers its
// hops together (a login's retry has its own). A login is only ever sent to the host, port and scheme of the
// protection space it belongs to, and an Authorization or Cookie header the
// request carries only to the server it was first sent to. A body larger than the
// request's maximumBodySize is never held: the load fails with
// NSURLErrorDataLengthExceedsMaximum as soon as its Content-Length or its
// bytes pass it. GET requests consult the shared NSURLCache by the request's
// cache policy:
// - UseProtocolCachePolicy: a stored response younger than its max-age is used;
// - ReloadIgnoringLocalCacheData: the cache is never read;
// - ReturnCacheDataElseLoad: a stored response is used whatever its age;
// - ReturnCacheDataDontLoad: a stored response or NSURLErrorResourceUnavailable.
// Successful (200) answers are stored unless marked "no-store" or larger than
// the cache's maximumEntrySize().
// Mapped host names (HostMap) are connected to their loopback targets; servers
// on this machine are not offered compressed answers. In HostMap's
// loopback-only mode a load whose host would leave the machine fails at once
// with NSURLErrorCannotConnectToHost, before any name is looked up, as does
// one redirected off it, before the redirect is followed. Loads
// that HeldLoads picks wait unsent until it lets them go.
//
// Main thread only (but see the blocking form below). The connection keeps
// itself alive until it has ended.
//
// The blocking form, sendSynchronousRequest, is for background queues: the
// load runs on the calling thread's time and returns its outcome, bounded by
// the request's timeout. On the main thread it is refused at once with an
// error, so the main loop never waits on the network. It follows redirects
// and mapped hosts like the other forms, but neither reads nor fills the URL
// cache and answers no login request (a 401 comes back as a response).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/net/CurlTransport.h"
#include "platform/net/NSURLConnectionDelegate.h"
#include "platform/net/NSURLCredential.h"
#include "platform/net/NSURLProtectionSpace.h"
#include "platform/net/NSURLRequest.h"

class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
    struct Private {};

public:
    using Completion = std::function<void(const std::optional<NSHTTPURLResponse>& response,
                                          const std::string& data, const std::optional<NSError>& error)>;

    static std::shared_ptr<NSURLConnection> sendAsynchronousRequest(const NSURLRequest& request,
                                                                    Completion completion);
    static std::shared_ptr<NSURLConnection> connectionWithRequest(
        const NSURLRequest& request, std::weak_ptr<NSURLConnectionDelegate> delegate);

    struct SynchronousResult {
        std::optional<NSHTTPURLResponse> response;
        std::string data;
        std::optional<NSError> error;
    };
    static SynchronousResult sendSynchronousRequest(const NSURLRequest& request);
    // The blocking form for a text: the body of an answer below status 400 as
    // UTF-8, stray bytes replaced by U+FFFD; nullopt with `error` (when given)
    // set for a failed load or an HTTP error status.
    static std::optional<std::string> stringWithContentsOfRequest(const NSURLRequest& request,
                                                                  NSError* error);

    NSURLConnection(Private, NSURLRequest request, Completion completion,
                    std::weak_ptr<NSURLConnectionDelegate> delegate);
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

    void cancel();
    const NSURLRequest& originalRequest() const { return m_request; }
    // True once the load has ended: delivered, failed or cancelled.
    bool isFinished() const { return m_finished; }

private:
    void begin();
    void hold();
    void startTransfer(const NSURLRequest& request);
    void transferEnded(CurlTransport::Result result);
    void challenge(const CurlTransport::Result& result, NSHTTPURLResponse response, const std::string& realm);
    void deliver(const NSHTTPURLResponse& response, const std::string& data);
    void fail(const NSError& error);
    void post(std::function<void(NSURLConnection&)> step);

    NSURLRequest m_request;
    NSURLRequest m_currentRequest;  // the request on the wire: a redirect's hop, or a login's retry
    Completion m_completion;
    std::weak_ptr<NSURLConnectionDelegate> m_delegate;
    const bool m_delegateForm;
    CurlTransport::TransferId m_transfer = 0;
    long m_loginAttempts = 0;
    // The credential of a login retry, with the space it may be sent to.
    std::optional<std::pair<NSURLCredential, NSURLProtectionSpace>> m_login;
    long m_redirects = 0;
    double m_secondsSpent = 0;  // on the wire, by the hops since the first request or the retry
    bool m_finished = false;
    bool m_held = false;  // by HeldLoads
};
