#include "host/standins/StandInServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include <httplib.h>

#include "platform/crypto/Crypto.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/styledtext/StyledText.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        return std::nullopt;
    }
    std::string content(static_cast<size_t>(size), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.gcount() != static_cast<std::streamsize>(content.size())) {
        return std::nullopt;
    }
    return content;
}

}  // namespace

struct StandInServer::Impl {
    // A route answers a GET (or HEAD) whose whole path matches `pattern`.
    using Handler = std::function<void(const httplib::Request&, const std::smatch&, httplib::Response&)>;
    struct Route {
        std::regex pattern;
        bool needsLogin;
        Handler handler;
    };

    explicit Impl(Options opts) : options(std::move(opts)) {
        if (options.resourceDir.empty()) {
            options.resourceDir = NSBundle::mainBundle().resourcePath() / "standins";
        }
        installPageRoutes();
        installHotelRoutes();
        installPhotoRoutes();
        installStreetViewAndRedirectRoutes();
    }

    // --- The map vendor's street-level stills and the maker's redirect ---

    void installStreetViewAndRedirectRoutes() {
        routes.push_back({std::regex("/maps/api/streetview"), false,
                          [this](const httplib::Request& req, const std::smatch&, httplib::Response& res) {
                              if (!streetViewSignatureMatches(req.target)) {
                                  res.status = 403;
                                  res.set_content("signature", "text/plain");
                                  return;
                              }
                              serveFile(options.resourceDir / "streetview" / "still.png", "image/png", res);
                          }});
        routes.push_back({std::regex("/redirect"), false,
                          [](const httplib::Request& req, const std::smatch&, httplib::Response& res) {
                              const std::string url = req.get_param_value("url");
                              const std::string scheme = lowercase(url.substr(0, url.find(':')));
                              if (url.empty() || (scheme != "http" && scheme != "https")) {
                                  res.status = 400;
                                  res.set_content("not a web address", "text/plain");
                                  return;
                              }
                              res.status = 200;
                              res.set_header("Cache-Control", "no-store");
                              res.set_content(
                                  "<html><head><title>Redirect</title></head><body><p>On to <a href=\"" +
                                      escapedForHTML(url) + "\">" + escapedForHTML(url) +
                                      "</a></p></body></html>",
                                  "text/html; charset=utf-8");
                          }});
    }

    // The signature is the last parameter: URL-safe base64 of the HMAC-SHA-1,
    // with one of the secrets, of the path and query before "&signature=".
    bool streetViewSignatureMatches(const std::string& target) const {
        const size_t name = target.rfind("&signature=");
        if (name == std::string::npos || target.find('&', name + 1) != std::string::npos) {
            return false;
        }
        const std::string given = target.substr(name + 11);
        const std::string signedPart = target.substr(0, name);
        for (const std::string& secret : options.streetViewSecrets) {
            std::string standard = secret;
            std::replace(standard.begin(), standard.end(), '-', '+');
            std::replace(standard.begin(), standard.end(), '_', '/');
            const std::optional<Bytes> key = base64Decode(standard);
            if (!key || key->empty()) {
                continue;
            }
            std::string expected = base64Encode(hmacSHA1(*key, signedPart));
            std::replace(expected.begin(), expected.end(), '+', '-');
            std::replace(expected.begin(), expected.end(), '/', '_');
            if (expected.size() == given.size()) {
                unsigned char differences = 0;
                for (size_t i = 0; i < given.size(); ++i) {
                    differences |= static_cast<unsigned char>(given[i] ^ expected[i]);
                }
                if (differences == 0) {
                    return true;
                }
            }
        }
        return false;
    }

    // --- Place photos ---

    // Every reference the page hands out gets one of the few small JPEG files
    // drawn by scripts/make_photos.py, chosen by the reference so that a place
    // shows the same photo every run. "/photos/<reference>.html" answers a web
    // page instead, for a client that must refuse what is not an image.
    void installPhotoRoutes() {
        routes.push_back({std::regex("/photos/([A-Za-z0-9_-]+)\\.jpg"), false,
                          [this](const httplib::Request&, const std::smatch& match, httplib::Response& res) {
                              unsigned sum = 0;
                              for (unsigned char c : match[1].str()) {
                                  sum += c;
                              }
                              const std::string name =
                                  "photo-" + std::to_string(sum % kPhotoCount + 1) + ".jpg";
                              serveFile(options.resourceDir / "photos" / name, "image/jpeg", res);
                          }});
        routes.push_back({std::regex("/photos/([A-Za-z0-9_-]+)\\.html"), false,
                          [](const httplib::Request&, const std::smatch&, httplib::Response& res) {
                              res.status = 200;
                              res.set_content("<html><body>Not a photo</body></html>",
                                              "text/html; charset=utf-8");
                          }});
    }
    static constexpr unsigned kPhotoCount = 4;

    // --- The hotel-affiliate service and the network test's server ---

    // The fixture is read when the first match is asked for: most runs never
    // ask, and a launch should not pay for it.
    const nlohmann::json& hotelFixture() const {
        std::call_once(hotelsRead, [this] {
            if (std::optional<std::string> text = readFile(options.resourceDir / "hotels.json")) {
                nlohmann::json fixture = nlohmann::json::parse(*text, nullptr, false);
                if (fixture.is_object() && fixture.contains("hotels") && fixture["hotels"].is_object()) {
                    hotels = fixture["hotels"];
                }
            }
            if (hotels.empty()) {
                LXLog("stand-in hotel fixture missing or unreadable: every place has no offer");
            }
        });
        return hotels;
    }

    void installHotelRoutes() {
        routes.push_back({std::regex("/hotels/v1/match"), false,
                          [this](const httplib::Request& req, const std::smatch&, httplib::Response& res) {
                              answerHotelMatch(req, res);
                          }});
        routes.push_back({std::regex("/hotels/logos/([A-Za-z0-9_-]+\\.png)"), false,
                          [this](const httplib::Request&, const std::smatch& match, httplib::Response& res) {
                              serveFile(options.resourceDir / "hotels" / match[1].str(), "image/png", res);
                          }});
        routes.push_back(
            {std::regex("/"), false,
             [this](const httplib::Request& req, const std::smatch&, httplib::Response& res) {
                 std::string host = lowercase(req.get_header_value("Host"));
                 host = host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
                 if (options.wellKnownHost.empty() || host != lowercase(options.wellKnownHost)) {
                     res.status = 404;
                     return;
                 }
                 res.status = 200;
                 res.set_header("Cache-Control", "no-cache");
                 res.set_content("<html><head><title>Success</title></head><body>Success</body></html>",
                                 "text/html; charset=utf-8");
             }});
    }

    bool hotelSignatureMatches(const httplib::Request& req) const {
        if (options.hotelSecret.empty()) {
            return false;
        }
        const std::string& target = req.target;
        const size_t query = target.find('?');
        const size_t name = target.rfind("signature_");
        if (query == std::string::npos || name == std::string::npos || name <= query ||
            (target[name - 1] != '&' && target[name - 1] != '?')) {
            return false;
        }
        const size_t equals = target.find('=', name);
        if (equals == std::string::npos || target.find('&', equals) != std::string::npos) {
            return false;  // the signature must be the last parameter
        }
        const std::string stamp = target.substr(name + 10, equals - name - 10);
        if (stamp.empty() ||
            !std::all_of(stamp.begin(), stamp.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return false;
        }
        const std::string data = target.substr(query, equals - query);
        const std::string expected =
            base64Encode(hmacSHA256(Bytes(options.hotelSecret.begin(), options.hotelSecret.end()), data));
        const std::string given = req.get_param_value(target.substr(name, equals - name));
        if (given.size() != expected.size()) {
            return false;
        }
        unsigned char differences = 0;
        for (size_t i = 0; i < given.size(); ++i) {
            differences |= static_cast<unsigned char>(given[i] ^ expected[i]);
        }
        return differences == 0;
    }

    void answerHotelMatch(const httplib::Request& req, httplib::Response& res) const {
        if (!hotelSignatureMatches(req)) {
            res.status = 403;
            res.set_content(R"({"success":false,"error":"signature"})", "application/json");
            return;
        }
        nlohmann::json result = nlohmann::json::array();
        const std::string place = req.get_param_value("googleID");
        const nlohmann::json& offers = hotelFixture();
        if (auto found = offers.find(place); found != offers.end() && found->contains("result")) {
            const std::string logos = "http://" + req.get_header_value("Host") + "/hotels/logos/";
            for (nlohmann::json provider : (*found)["result"]) {
                if (provider.contains("response") && provider["response"].is_object()) {
                    provider["response"]["provider_image_url_location"] = logos;
                }
                result.push_back(std::move(provider));
            }
        }
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        res.set_content(nlohmann::json{{"success", true}, {"result", result}}.dump(), "application/json");
    }

    void installPageRoutes() {
        routes.push_back({std::regex("/javscriptapi2\\.html"), true,
                          [this](const httplib::Request&, const std::smatch&, httplib::Response& res) {
                              serveFile(options.resourceDir / "javscriptapi2.html",
                                        "text/html; charset=utf-8", res);
                          }});
        // Only plain script names, so no request reaches outside the page folder.
        routes.push_back({std::regex("/page/([A-Za-z0-9_-]+\\.js)"), true,
                          [this](const httplib::Request&, const std::smatch& match, httplib::Response& res) {
                              serveFile(options.resourceDir / "page" / match[1].str(),
                                        "application/javascript; charset=utf-8", res);
                          }});
    }

    static void serveFile(const std::filesystem::path& path, const char* contentType,
                          httplib::Response& res) {
        std::optional<std::string> content = readFile(path);
        if (!content) {
            LXLog("stand-in file missing: {}", path.string());
            res.status = 404;
            return;
        }
        res.status = 200;
        res.set_header("Cache-Control", "no-cache");
        // What set_content does, without copying the file once more.
        res.body = std::move(*content);
        res.set_header("Content-Type", contentType);
    }

    // The user and password of a Basic login header; nullopt for anything else.
    static std::optional<std::pair<std::string, std::string>> basicLogin(const std::string& header) {
        const size_t space = header.find(' ');
        if (space == std::string::npos || lowercase(header.substr(0, space)) != "basic") {
            return std::nullopt;
        }
        std::string token = header.substr(space + 1);
        token.erase(0, token.find_first_not_of(' '));
        token.erase(token.find_last_not_of(' ') + 1);
        const std::optional<Bytes> decoded = base64Decode(token);
        if (!decoded) {
            return std::nullopt;
        }
        const std::string pair(decoded->begin(), decoded->end());
        const size_t colon = pair.find(':');
        if (colon == std::string::npos) {
            return std::nullopt;
        }
        return std::pair{pair.substr(0, colon), pair.substr(colon + 1)};
    }

    bool loginMatches(const std::optional<std::pair<std::string, std::string>>& login) const {
        return login && !options.password.empty() && login->first == options.user &&
               login->second == options.password;
    }

    std::optional<int> failureFor(const std::string& path) const {
        std::lock_guard lock(mutex);
        for (const std::string& key : {path, std::string(kAnyPath)}) {
            if (auto found = failures.find(key); found != failures.end()) {
                return found->second;
            }
        }
        return std::nullopt;
    }

    bool answersNonImage(const std::string& path) const {
        std::lock_guard lock(mutex);
        return nonImages.count(path) > 0 || nonImages.count(kAnyPath) > 0;
    }

    void waitWhileHeld(const std::string& path) {
        std::unique_lock lock(mutex);
        if (stopping || (!holds.count(path) && !holds.count(kAnyPath))) {
            return;
        }
        const uint64_t generation = releaseGeneration;
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return stopping || releaseGeneration != generation; });
        --held;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        StandInRequest record;
        record.method = req.method;
        record.path = req.path;
        for (const auto& [key, value] : req.params) {
            record.query.emplace(key, value);
        }
        record.host = req.get_header_value("Host");
        record.sentCredentials = req.has_header("Authorization");
        const auto login = basicLogin(req.get_header_value("Authorization"));
        record.user = login ? login->first : "";
        record.authorized = record.sentCredentials && loginMatches(login);

        const Route* route = nullptr;
        std::smatch match;
        for (const Route& candidate : routes) {
            if (std::regex_match(req.path, match, candidate.pattern)) {
                route = &candidate;
                break;
            }
        }
        if (!route) {
            res.status = 404;
        } else if (req.method != "GET" && req.method != "HEAD") {
            res.status = 405;
        } else if (route->needsLogin && !record.authorized) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"" + options.realm + "\"");
            res.set_content("login required", "text/plain");
        } else if (const std::optional<int> failure = failureFor(req.path)) {
            res.status = *failure;
        } else if (answersNonImage(req.path)) {
            res.status = 200;
            res.set_content("<html><body>not an image</body></html>", "text/html; charset=utf-8");
        } else {
            waitWhileHeld(req.path);
            route->handler(req, match, res);
        }
        record.status = res.status;

        std::lock_guard lock(mutex);
        log.push_back(std::move(record));
        while (log.size() > kRequestLogLimit) {
            log.pop_front();
        }
    }

    Options options;
    std::vector<Route> routes;
    mutable std::once_flag hotelsRead;
    mutable nlohmann::json hotels = nlohmann::json::object();  // written once, under hotelsRead
    httplib::Server server;
    std::thread thread;
    int port = 0;
    bool listenEnded = false;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<StandInRequest> log;
    std::map<std::string, int> failures;
    std::set<std::string> nonImages;
    std::set<std::string> holds;
    size_t held = 0;
    uint64_t releaseGeneration = 0;
    bool stopping = false;
};

StandInServer::StandInServer(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

StandInServer::~StandInServer() {
    stop();
}

int StandInServer::start() {
    Impl& impl = *m_impl;
    if (impl.port > 0) {
        return impl.port;
    }
    // One request per connection: a client's idle keep-alive connection would
    // otherwise hold stop() for the server's keep-alive timeout.
    impl.server.set_keep_alive_max_count(1);
    impl.server.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response& res) {
        impl.handle(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    const int port = impl.server.bind_to_any_port(kLoopback);
    if (port <= 0) {
        LXLog("stand-in server could not bind a loopback port");
        return 0;
    }
    impl.port = port;
    impl.thread = std::thread([&impl] {
        impl.server.listen_after_bind();
        std::lock_guard lock(impl.mutex);
        impl.listenEnded = true;
        impl.changed.notify_all();
    });
    // stop() only reaches a server that is already listening; the socket was
    // bound above, so connections made meanwhile wait in its backlog.
    std::unique_lock lock(impl.mutex);
    while (!impl.server.is_running() && !impl.listenEnded) {
        impl.changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    return port;
}

void StandInServer::stop() {
    Impl& impl = *m_impl;
    if (!impl.thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
        impl.changed.notify_all();
    }
    impl.server.stop();
    impl.thread.join();
}

int StandInServer::port() const {
    return m_impl->port;
}

std::string StandInServer::baseURL() const {
    return std::string("http://") + kLoopback + ":" + std::to_string(m_impl->port);
}

std::vector<StandInRequest> StandInServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->log.begin(), m_impl->log.end()};
}

std::vector<StandInRequest> StandInServer::requestsForPath(const std::string& path) const {
    std::vector<StandInRequest> matching;
    for (StandInRequest& request : requests()) {
        if (request.path == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

void StandInServer::clearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->log.clear();
}

void StandInServer::failPath(const std::string& path, int status) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->failures[path] = status;
}

void StandInServer::answerNonImage(const std::string& path) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->nonImages.insert(path);
}

void StandInServer::clearFailures() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->failures.clear();
    m_impl->nonImages.clear();
}

void StandInServer::holdPath(const std::string& path) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->holds.insert(path);
}

void StandInServer::release() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->holds.clear();
    ++m_impl->releaseGeneration;
    m_impl->changed.notify_all();
}

bool StandInServer::waitForHeldRequests(size_t count, double timeoutSeconds) const {
    std::unique_lock lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                    [&] { return m_impl->held >= count; });
}

size_t StandInServer::heldRequestCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->held;
}
