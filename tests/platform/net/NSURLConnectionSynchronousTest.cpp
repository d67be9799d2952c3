#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/Log.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/NetTest.h"

namespace {

class NSURLConnectionSynchronousTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        auto& routes = m_server.routes();
        routes.Get("/text", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("caf\xC3\xA9 \xFF!", "text/plain");
        });
        routes.Get("/old", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/text");
        });
        routes.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 503;
            response.set_content("try later", "text/plain");
        });
        routes.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            m_server.arriveAndHold();
            response.set_content("late", "text/plain");
        });
        m_server.start();
    }

    // Runs `work` on a background queue and waits for it.
    template <class F>
    auto offMain(F work) {
        decltype(work()) result;
        DispatchQueue::global(DispatchQueue::Priority::Background).sync([&] { result = work(); });
        return result;
    }
};

TEST_F(NSURLConnectionSynchronousTest, ABackgroundQueueGetsTheWholeAnswerOrAnError) {
    const struct {
        std::string path;
        int status;  // 0: an error instead
        std::optional<std::string> text;
        long errorCode;  // of the text form
    } cases[] = {
        {"/text", 200, "café \xEF\xBF\xBD!", 0},
        {"/old", 200, "café \xEF\xBF\xBD!", 0},  // redirects are followed
        {"/broken", 503, std::nullopt, NSURLErrorBadServerResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        NSURLRequest request = NSURLRequest::requestWithURL(m_server.url(c.path));
        auto outcome = offMain([&] { return NSURLConnection::sendSynchronousRequest(request); });
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusCode, c.status);
        NSError error;
        auto text = offMain([&] { return NSURLConnection::stringWithContentsOfRequest(request, &error); });
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text ? 0 : error.code, c.errorCode);
    }
    // A mapped name reaches the loopback server like every other load.
    ASSERT_TRUE(HostMap::shared().map("sync.wayfel.test", m_server.port(), "127.0.0.1", m_server.port()));
    NSURLRequest mapped = NSURLRequest::requestWithURL(
        "http://sync.wayfel.test:" + std::to_string(m_server.port()) + "/text?key=secret");
    EXPECT_TRUE(offMain([&] { return NSURLConnection::stringWithContentsOfRequest(mapped, nullptr); }));
}

TEST_F(NSURLConnectionSynchronousTest, TheTimeoutBoundsTheWaitAndTheMainThreadIsNeverMadeToWait) {
    NSURLRequest held = NSURLRequest::requestWithURL(m_server.url("/held?key=secret"));
    held.timeoutInterval = 0.3;  // a real wait of 0.3 s
    auto outcome = offMain([&] { return NSURLConnection::sendSynchronousRequest(held); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, NSURLErrorTimedOut);
    EXPECT_FALSE(outcome.response);
    EXPECT_FALSE(Log::contains("secret")) << "logs never show a query";
    m_server.release();

    Log::clear();
    auto refused =
        NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(m_server.url("/text")));
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(Log::contains("synchronously on the main thread"));
}

}  // namespace
