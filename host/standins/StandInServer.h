#pragma once
// Loopback stand-ins for the maker's services: one HTTP server on 127.0.0.1
// with a port chosen by the system. It serves the hosted page
// "/javscriptapi2.html" and its scripts "/page/<name>.js" behind HTTP Basic
// login; the hotel-affiliate service "/hotels/v1/match" (signed requests,
// answered from the fixture hotels.json) with the providers' logos
// "/hotels/logos/<name>.png"; "/" under the well-known web server's name,
// the page the rating prompt's network test asks for; the map vendor's
// street-level stills "/maps/api/streetview" (signed requests only); and the
// maker's "/redirect?url=…", answered with a page naming where it would lead
// (nothing is fetched from outside). It keeps a log of every
// request it received, and can be told to fail or to hold requests so that
// tests meet broken and slow services.
//
// A hotel request is answered only when its last parameter,
// "signature_<milliseconds>", holds the base64 HMAC-SHA-256 (with the
// configured secret) of the query from its "?" up to that parameter's name;
// anything else gets 403.
//
// Threads: construct, start, stop and destroy on one thread (the host's or a
// test's main thread). The request log and the fault controls may be used
// from any thread. Requests are answered on the server's own threads.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/standins/StandInRequest.h"

class StandInServer {
public:
    struct Options {
        // The page's Basic login. An empty password refuses every login, so a
        // misconfigured stand-in is never an open one.
        std::string user = "default";
        std::string password;
        std::string realm = "Wayfel";
        // Folder holding javscriptapi2.html, page/, hotels.json and hotels/;
        // empty means the bundle's "standins" folder.
        std::filesystem::path resourceDir;
        // The hotel service's signing secret. Empty refuses every hotel request.
        std::string hotelSecret;
        // The host name (as the Host header names it) under which "/" answers
        // as the well-known web server; empty: "/" is not served.
        std::string wellKnownHost;
        // The URL-safe base64 secrets a street-level still's signature may be
        // made with (one per edition). None refuses every still.
        std::vector<std::string> streetViewSecrets;
    };

    // Fault controls take a path ("/javscriptapi2.html") or this, meaning every path.
    static constexpr const char* kAnyPath = "*";

    explicit StandInServer(Options options);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Starts listening; returns the port, or 0 with a log line when no socket
    // could be bound. Once per server; later calls return the same port.
    int start();
    // Releases held requests, stops listening and waits for the server's threads.
    void stop();
    int port() const;
    // "http://127.0.0.1:<port>".
    std::string baseURL() const;

    // Every request answered so far, oldest first (the newest kRequestLogLimit are kept).
    std::vector<StandInRequest> requests() const;
    std::vector<StandInRequest> requestsForPath(const std::string& path) const;
    void clearRequests();
    static constexpr size_t kRequestLogLimit = 10000;

    // Requests for `path` that pass the login get `status` with an empty body.
    void failPath(const std::string& path, int status);
    // Requests for `path` that pass the login get 200 with an HTML body, where
    // an image is expected. clearFailures() ends these too.
    void answerNonImage(const std::string& path);
    void clearFailures();

    // Requests for `path` that pass the login wait, unanswered, until release().
    void holdPath(const std::string& path);
    // Ends every hold and lets the waiting requests be answered.
    void release();
    // Waits until at least `count` requests are held or `timeoutSeconds` passed
    // (a safety net, not a clock to wait on); true when they are.
    bool waitForHeldRequests(size_t count, double timeoutSeconds = 10) const;
    size_t heldRequestCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
