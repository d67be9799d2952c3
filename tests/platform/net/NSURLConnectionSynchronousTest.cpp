#include <atomic>

#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/Log.h"
#include "platform/net/HeldLoads.h"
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
    // A host off this machine is refused at once, as by the other forms.
    NSURLRequest outside = NSURLRequest::requestWithURL("http://example.com/text");
    auto refused = offMain([&] { return NSURLConnection::sendSynchronousRequest(outside); });
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, NSURLErrorCannotConnectToHost);
    EXPECT_EQ(HostMap::shared().takeRefusals(), std::vector<std::string>{"example.com:80"});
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

// A held blocking load gives its queue's share of the loop back: the loop goes
// on, and the load ends when its timeout passes on the loop's clock or when it
// is released.
TEST_F(NSURLConnectionSynchronousTest, AHeldLoadWaitsOnTheLoopsClock) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "released" : "timed out");
        HeldLoads::hold([](const NSURLRequest&) { return true; });
        NSURLRequest request = NSURLRequest::requestWithURL(m_server.url("/text"));
        request.timeoutInterval = 3;
        std::atomic<bool> done{false};
        NSURLConnection::SynchronousResult outcome;
        DispatchQueue::global(DispatchQueue::Priority::Background).async([&] {
            outcome = NSURLConnection::sendSynchronousRequest(request);
            done = true;
        });
        loop().runUntilIdle();
        EXPECT_FALSE(done);
        EXPECT_EQ(HeldLoads::count(), 1u);
        if (release) {
            HeldLoads::release();
            loop().runUntilIdle();
        } else {
            loop().advance(3);
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(outcome.error ? outcome.error->code : 0L, release ? 0L : static_cast<long>(NSURLErrorTimedOut));
        EXPECT_EQ(outcome.response.has_value(), release);
        HeldLoads::hold(nullptr);
    }
}

}  // namespace
