#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/net/HeldLoads.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/NetTest.h"
#include "tests/support/RefusingPort.h"

namespace {

class NSURLConnectionTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        auto& routes = m_server.routes();
        routes.Get("/hello", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Wayfel", "yes");
            response.set_content("hello " + request.get_header_value("X-Request"),
                                 "text/plain; charset=\"ISO-8859-1\"");
        });
        routes.Get("/old", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/hello");
        });
        // Off to an address of the documentation range, which leads nowhere.
        routes.Get("/away", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("http://192.0.2.1/elsewhere");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such page", "text/html");
        });
        routes.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            m_server.arriveAndHold();
            response.set_content("late", "text/plain");
        });
        m_server.start();
    }
};

TEST_F(NSURLConnectionTest, CompletionGetsResponseHeadersTypeAndBodyOnTheMainLoopLater) {
    struct Case {
        std::string path;
        int status;
        std::string finalPath;
        std::string body;
        std::string mimeType;
        std::string charset;
    };
    const Case cases[] = {
        {"/hello", 200, "/hello", "hello abc", "text/plain", "iso-8859-1"},
        {"/old", 200, "/hello", "hello abc", "text/plain", "iso-8859-1"},  // the final URL after a redirect
        {"/missing", 404, "/missing", "no such page", "text/html", ""},    // a status, not an error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NSURLRequest request = NSURLRequest::requestWithURL(m_server.url(c.path));
        request.headers["X-Request"] = "abc";
        auto outcome = send(request);
        EXPECT_EQ(outcome->calls, 0) << "never inside the call that starts the load";
        loop().runUntilIdle();
        ASSERT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMainThread);
        ASSERT_FALSE(outcome->error) << outcome->error->localizedDescription;
        ASSERT_TRUE(outcome->response);
        EXPECT_EQ(outcome->response->statusCode, c.status);
        EXPECT_EQ(outcome->response->url, m_server.url(c.finalPath));
        EXPECT_EQ(outcome->response->mimeType, c.mimeType);
        EXPECT_EQ(outcome->response->textEncodingName, c.charset);
        EXPECT_EQ(outcome->data, c.body);
    }
    Outcome hello = fetch(m_server.url("/hello"));
    ASSERT_TRUE(hello.response);
    EXPECT_EQ(hello.response->headers.at("x-wayfel"), "yes");
    EXPECT_EQ(hello.response->headers.count("X-Wayfel"), 0u) << "names are lower-cased";
}

TEST_F(NSURLConnectionTest, DelegateHearsResponseThenDataThenFinishOrOneFailure) {
    RefusingPort refusing;
    struct Case {
        std::string url;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {m_server.url("/hello"), {"response 200", "data hello ", "finish"}},
        {m_server.url("/missing"), {"response 404", "data no such page", "finish"}},
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", {"fail -1004"}},
        {"gopher://127.0.0.1/x", {"fail -1002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto connection =
            NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(c.url), delegate);
        EXPECT_TRUE(delegate->events.empty());
        connection.reset();  // loading keeps the connection alive
        loop().runUntilIdle();
        EXPECT_EQ(delegate->events, c.events);
    }
}

TEST_F(NSURLConnectionTest, FailuresComeBackAsErrorsNeverAsEmptySuccess) {
    RefusingPort refusing;
    struct Case {
        std::string url;
        double timeout;
        long code;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", 60, NSURLErrorCannotConnectToHost},
        // The handler holds its answer well past the limit: a real wait of 0.3 s.
        {m_server.url("/held"), 0.3, NSURLErrorTimedOut},
        {"http://exa mple.com/", 60, NSURLErrorBadURL},
        {"http://", 60, NSURLErrorBadURL},
        {"", 60, NSURLErrorBadURL},
        {"ftp://127.0.0.1/x", 60, NSURLErrorUnsupportedURL},
        {"wayfel+://load_complete", 60, NSURLErrorUnsupportedURL},
        {"127.0.0.1/x", 60, NSURLErrorUnsupportedURL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        NSURLRequest request = NSURLRequest::requestWithURL(c.url);
        request.timeoutInterval = c.timeout;
        Outcome outcome = fetch(request);
        ASSERT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.response);
        EXPECT_TRUE(outcome.data.empty());
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "NSURLErrorDomain");
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(outcome.error->failingURL, c.url);
        EXPECT_FALSE(outcome.error->localizedDescription.empty());
    }
}

TEST_F(NSURLConnectionTest, CancelStopsATransferInFlight) {
    std::shared_ptr<NSURLConnection> connection;
    auto outcome = send(NSURLRequest::requestWithURL(m_server.url("/held")), &connection);
    m_server.waitForArrival();
    connection->cancel();
    connection->cancel();
    EXPECT_TRUE(connection->isFinished());
    // The server still holds its answer: the loop goes idle only because the transfer was dropped.
    loop().runUntilIdle();
    ASSERT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->errorCode(), NSURLErrorCancelled);

    // A delegate hears nothing after cancel, even from a response already on its way.
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->onResponse = [](NSURLConnection& loading) { loading.cancel(); };
    NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(m_server.url("/hello")), delegate);
    auto silent = std::make_shared<RecordingDelegate>();
    NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(m_server.url("/hello")), silent)
        ->cancel();
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"response 200"});
    EXPECT_TRUE(silent->events.empty());
}

TEST_F(NSURLConnectionTest, MappedHostReachesTheLoopbackServerWithItsOwnName) {
    std::string name = "pages.wayfel.test:" + std::to_string(m_server.port());
    ASSERT_TRUE(HostMap::shared().map("Pages.Wayfel.Test", m_server.port(), "127.0.0.1", m_server.port()));
    Outcome outcome = fetch("http://" + name + "/hello");
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    EXPECT_EQ(outcome.data, "hello ");
    EXPECT_EQ(outcome.response->url, "http://" + name + "/hello");
    ASSERT_FALSE(m_server.seen().empty());
    EXPECT_EQ(m_server.seen().back().header("Host"), name);
    // A server on this machine is not asked to compress: it would only cost both ends time.
    EXPECT_FALSE(m_server.seen().back().has("Accept-Encoding"));
    struct Case {
        std::string host;
        int port;
        bool loopback;
    };
    for (const Case& c : std::vector<Case>{{"pages.wayfel.test", m_server.port(), true},
                                           {"pages.wayfel.test", m_server.port() + 1, false},
                                           {"127.0.0.1", 80, true},
                                           {"127.8.9.10", 8080, true},
                                           {"[::1]", 443, true},
                                           {"localhost", 80, false},
                                           {"example.com", 443, false}}) {
        EXPECT_EQ(HostMap::shared().reachesLoopback(c.host, c.port), c.loopback) << c.host << ":" << c.port;
    }

    for (const char* target : {"10.0.0.1", "localhost", "example.com", "0.0.0.0"}) {
        SCOPED_TRACE(target);
        Log::clear();
        EXPECT_FALSE(HostMap::shared().map("elsewhere.wayfel.test", 80, target, m_server.port()));
        EXPECT_TRUE(Log::contains("only loopback addresses"));
    }
    EXPECT_FALSE(HostMap::shared().lookup("elsewhere.wayfel.test", 80));
    EXPECT_TRUE(HostMap::shared().map("v6.wayfel.test", 80, "::1", 8080));
    EXPECT_EQ(HostMap::shared().lookup("V6.wayfel.test", 80), std::make_pair(std::string("::1"), 8080));
}

// The fixture keeps every test on this machine; this one looks at the refusals themselves.
TEST_F(NSURLConnectionTest, LoopbackOnlyRefusesEveryHostOffThisMachineAtOnce) {
    ASSERT_TRUE(HostMap::shared().isLoopbackOnly());
    // Refused before any name is looked up: the refusal is noted before the loop has run.
    auto outside = send(NSURLRequest::requestWithURL("https://example.com/x?key=secret"));
    auto delegate = std::make_shared<RecordingDelegate>();
    NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL("http://example.com:8080/"),
                                           delegate);
    EXPECT_EQ(HostMap::shared().takeRefusals(),
              (std::vector<std::string>{"example.com:443", "example.com:8080"}));
    loop().runUntilIdle();
    EXPECT_EQ(outside->errorCode(), NSURLErrorCannotConnectToHost);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"fail -1004"});
    EXPECT_FALSE(Log::contains("secret"));

    // A redirect off the machine is refused before it is followed.
    EXPECT_EQ(fetch(m_server.url("/away")).errorCode(), NSURLErrorCannotConnectToHost);
    EXPECT_EQ(HostMap::shared().takeRefusals(), std::vector<std::string>{"192.0.2.1:80"});

    // Loopback addresses and mapped names go ahead.
    EXPECT_FALSE(fetch(m_server.url("/old")).error);
    ASSERT_TRUE(HostMap::shared().map("pages.wayfel.test", 80, "127.0.0.1", m_server.port()));
    EXPECT_FALSE(fetch("http://pages.wayfel.test/hello").error);
    EXPECT_TRUE(HostMap::shared().takeRefusals().empty());
}

// A service that does not answer: held loads wait unsent and the loop does not
// wait for them; their timeouts run on its clock; release sends them on.
TEST_F(NSURLConnectionTest, HeldLoadsWaitUnsentWhileTheLoopsClockRuns) {
    HeldLoads::hold(
        [](const NSURLRequest& request) { return request.url.find("/hello") != std::string::npos; });
    NSURLRequest brief = NSURLRequest::requestWithURL(m_server.url("/hello?brief"));
    brief.timeoutInterval = 5;
    auto timesOut = send(brief);
    auto released = send(NSURLRequest::requestWithURL(m_server.url("/hello?long")));
    std::shared_ptr<NSURLConnection> connection;
    auto cancelled = send(NSURLRequest::requestWithURL(m_server.url("/hello?cancelled")), &connection);
    auto unheld = send(NSURLRequest::requestWithURL(m_server.url("/missing")));
    loop().runUntilIdle();
    EXPECT_EQ(unheld->response->statusCode, 404);
    EXPECT_EQ(m_server.seen().size(), 1u) << "held loads are not sent";
    EXPECT_EQ(HeldLoads::count(), 3u);
    connection->cancel();
    EXPECT_EQ(HeldLoads::count(), 2u);

    loop().advance(4.9);
    EXPECT_EQ(timesOut->calls, 0);
    loop().advance(0.1);
    EXPECT_EQ(timesOut->errorCode(), NSURLErrorTimedOut);
    EXPECT_EQ(released->calls, 0);

    HeldLoads::release();
    loop().runUntilIdle();
    EXPECT_EQ(released->data, "hello ");
    EXPECT_EQ(cancelled->errorCode(), NSURLErrorCancelled);
    EXPECT_EQ(cancelled->calls, 1);
    EXPECT_EQ(fetch(m_server.url("/hello")).data, "hello ") << "a release holds no more";
    EXPECT_EQ(HeldLoads::count(), 0u);
}

}  // namespace
