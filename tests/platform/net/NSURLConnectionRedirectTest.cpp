// Redirects are followed by URL loading one hop at a time, each hop checked
// before it is sent.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/NetTest.h"

namespace {

class NSURLConnectionRedirectTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        auto& routes = m_server.routes();
        // The method, the body and the headers a login or cookie travels in, as they arrived.
        auto echo = [](const httplib::Request& request, httplib::Response& response) {
            std::string text = request.method + " " + request.body;
            for (const char* name : {"Authorization", "Cookie"}) {
                if (request.has_header(name)) {
                    text += std::string(" +") + name;
                }
            }
            response.set_content(text, "text/plain");
        };
        routes.Get("/echo", echo);
        routes.Post("/echo", echo);
        routes.Put("/echo", echo);
        auto redirect = [&routes](const std::string& path, std::string location, int status) {
            auto handler = [location, status](const httplib::Request&, httplib::Response& response) {
                response.set_redirect(location, status);
            };
            routes.Get(path, handler);
            routes.Post(path, handler);
            routes.Put(path, handler);
        };
        redirect("/301", "/echo", 301);
        redirect("/302", "/echo", 302);
        redirect("/303", "/echo", 303);
        redirect("/307", "/echo", 307);
        redirect("/308", "/echo", 308);
        redirect("/dir/relative", "../echo", 302);
        redirect("/loop", "/loop", 302);
        redirect("/gopher", "gopher://127.0.0.1/x", 302);
        // The same server under a mapped name (another origin), and a name that
        // never resolves, which no mapping covers.
        redirect("/to-stand-in", "http://pages.wayfel.test/echo", 307);
        redirect("/probe", "http://probe-name.invalid/", 302);
        routes.Get("/no-location", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_content("stay", "text/plain");
        });
        m_server.start();
        ASSERT_TRUE(HostMap::shared().map("pages.wayfel.test", 80, "127.0.0.1", m_server.port()));
    }
};

// Each hop of a redirect is checked against the host map before it is
// followed, so curl is never handed a name to look up: every host it resolves
// is a loopback address or a mapped name (which it resolves as its target).
TEST_F(NSURLConnectionRedirectTest, ARedirectToAnUnmappedNameIsRefusedBeforeTheNameIsLookedUp) {
    struct Resolved {
        std::mutex mutex;
        std::vector<std::string> urls;
    };
    auto resolved = std::make_shared<Resolved>();
    CurlTransport::setResolveObserver([resolved](const std::string& url) {
        std::lock_guard lock(resolved->mutex);
        resolved->urls.push_back(url);
    });

    Outcome probe = fetch(m_server.url("/probe"));
    EXPECT_EQ(probe.errorCode(), NSURLErrorCannotConnectToHost);
    EXPECT_FALSE(probe.response);
    EXPECT_EQ(HostMap::shared().takeRefusals(), std::vector<std::string>{"probe-name.invalid:80"});
    // The delegate and blocking forms follow redirects the same way.
    auto delegate = std::make_shared<RecordingDelegate>();
    NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(m_server.url("/probe")), delegate);
    NSURLConnection::SynchronousResult blocking;
    DispatchQueue::global(DispatchQueue::Priority::Background).async([&] {
        blocking =
            NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(m_server.url("/probe")));
    });
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"fail -1004"});
    ASSERT_TRUE(blocking.error);
    EXPECT_EQ(blocking.error->code, NSURLErrorCannotConnectToHost);
    EXPECT_EQ(HostMap::shared().takeRefusals(),
              (std::vector<std::string>{"probe-name.invalid:80", "probe-name.invalid:80"}));

    // A redirect to a mapped stand-in name is followed.
    Outcome standIn = fetch(m_server.url("/to-stand-in"));
    ASSERT_FALSE(standIn.error) << standIn.error->localizedDescription;
    EXPECT_EQ(standIn.data, "GET ");
    EXPECT_EQ(standIn.response->url, "http://pages.wayfel.test/echo");
    EXPECT_EQ(m_server.seen().back().header("Host"), "pages.wayfel.test");

    CurlTransport::setResolveObserver(nullptr);
    std::lock_guard lock(resolved->mutex);
    EXPECT_FALSE(resolved->urls.empty());
    for (const std::string& url : resolved->urls) {
        std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(url, nullptr);
        ASSERT_TRUE(parts) << url;
        EXPECT_TRUE(HostMap::shared().reachesLoopback(parts->host, parts->port)) << "curl looked up " << url;
    }
}

TEST_F(NSURLConnectionRedirectTest, HopsChangeTheMethodAsBrowsersDoAndEndAtTheLimit) {
    struct Case {
        std::string method;
        std::string path;
        std::string answer;  // the echo, or "" for an error
        long error = 0;
    };
    const std::string kept = " +Authorization +Cookie";
    const Case cases[] = {
        {"POST", "/301", "GET " + kept},
        {"POST", "/302", "GET " + kept},
        {"PUT", "/302", "PUT form=1" + kept},  // only a POST turns into a GET
        {"POST", "/303", "GET " + kept},
        {"PUT", "/303", "GET " + kept},
        {"POST", "/307", "POST form=1" + kept},
        {"PUT", "/308", "PUT form=1" + kept},
        {"GET", "/dir/relative", "GET " + kept},
        // Another origin: the login and cookie headers stay behind, the body goes on.
        {"POST", "/to-stand-in", "POST form=1"},
        {"GET", "/gopher", "", NSURLErrorUnsupportedURL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        NSURLRequest request = NSURLRequest::requestWithURL(m_server.url(c.path));
        request.httpMethod = c.method;
        if (c.method != "GET") {
            request.body = "form=1";
        }
        request.headers = {{"Authorization", "Bearer token"}, {"Cookie", "a=1"}};
        size_t before = m_server.seen().size();
        Outcome outcome = fetch(request);
        EXPECT_EQ(outcome.errorCode(), c.error);
        if (c.error == 0) {
            EXPECT_EQ(outcome.data, c.answer);
            EXPECT_EQ(m_server.seen().size() - before, 2u);
        }
    }
    // The first request and ten redirects.
    size_t before = m_server.seen().size();
    EXPECT_EQ(fetch(m_server.url("/loop")).errorCode(), NSURLErrorHTTPTooManyRedirects);
    EXPECT_EQ(m_server.seen().size() - before, 11u);

    // A redirect with nowhere to go is the answer.
    Outcome stays = fetch(m_server.url("/no-location"));
    ASSERT_TRUE(stays.response);
    EXPECT_EQ(stays.response->statusCode, 302);
    EXPECT_EQ(stays.data, "stay");
}

}  // namespace
