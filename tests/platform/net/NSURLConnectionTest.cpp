#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/NetTest.h"

namespace {

// A loopback port with a socket bound but not listening: connections to it
// are refused for as long as the object lives.
class RefusingPort {
public:
    RefusingPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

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

}  // namespace
