// A body larger than the request's limit is never held: the load stops as
// soon as the announced length or the bytes received pass it.

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/NetTest.h"

namespace {

constexpr uint64_t kLimit = 256 * 1024;
// What the endless route would send if nobody stopped reading.
constexpr size_t kEndlessBytes = 64 * 1024 * 1024;

class NSURLConnectionBodyLimitTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        auto& routes = m_server.routes();
        // Chunks without a length, for as long as the reader takes them.
        routes.Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream",
                [this](size_t offset, httplib::DataSink& sink) {
                    if (offset >= kEndlessBytes) {
                        sink.done();
                        return true;
                    }
                    const std::string chunk(64 * 1024, 'x');
                    if (!sink.write(chunk.data(), chunk.size())) {
                        return false;
                    }
                    m_sent += chunk.size();
                    return true;
                },
                [this](bool) { m_endlessDone.set_value(); });
        });
        // A length far past the limit, then nothing until the test ends.
        routes.Get("/announced", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(size_t{1} << 30, "application/octet-stream",
                                          [this](size_t, size_t, httplib::DataSink&) {
                                              m_server.arriveAndHold();
                                              return false;
                                          });
        });
        routes.Get("/small", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(kLimit, 'y'), "application/octet-stream");
        });
        m_server.start();
    }

    NSURLRequest limited(const std::string& path) {
        NSURLRequest request = NSURLRequest::requestWithURL(m_server.url(path));
        request.maximumBodySize = kLimit;
        request.cachePolicy = NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData;
        // Only a safety net: the refusals below come long before it.
        request.timeoutInterval = 20;
        return request;
    }

    std::atomic<size_t> m_sent{0};
    std::promise<void> m_endlessDone;
};

TEST_F(NSURLConnectionBodyLimitTest, AStreamedBodyStopsAtTheLimit) {
    Outcome outcome = fetch(limited("/endless"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.errorCode(), NSURLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(outcome.error->localizedDescription, "resource exceeds maximum size");
    EXPECT_FALSE(outcome.response);
    EXPECT_TRUE(outcome.data.empty());
    // The server learns the reader has gone at its next write.
    ASSERT_EQ(m_endlessDone.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_LT(m_sent.load(), kEndlessBytes / 4) << "what the sockets hold, not the whole body";
    EXPECT_TRUE(Log::contains(fmt::format("the answer is larger than {} bytes", kLimit)));
}

TEST_F(NSURLConnectionBodyLimitTest, AnAnnouncedLengthPastTheLimitEndsTheLoadBeforeItsBody) {
    // The server never sends a byte of the body: only its length can end the load.
    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection = NSURLConnection::connectionWithRequest(limited("/announced"), delegate);
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"fail -1103"});

    NSURLRequest request = limited("/announced");
    request.maximumBodySize = 0;  // the platform's default is far below the announced gigabyte
    EXPECT_EQ(fetch(request).errorCode(), NSURLErrorDataLengthExceedsMaximum);
}

TEST_F(NSURLConnectionBodyLimitTest, ABodyOfExactlyTheLimitLoads) {
    Outcome outcome = fetch(limited("/small"));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.data.size(), kLimit);
}

}  // namespace
