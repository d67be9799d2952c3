#include <atomic>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/NetTest.h"

namespace {

using Policy = NSURLRequestCachePolicy;

class NSURLCacheTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        // Every answer carries a serial number, so a test sees whether it came from the server.
        auto serve = [this](const std::string& cacheControl) {
            return [this, cacheControl](const httplib::Request&, httplib::Response& response) {
                if (!cacheControl.empty()) {
                    response.set_header("Cache-Control", cacheControl);
                }
                response.set_content("answer " + std::to_string(++m_served), "text/plain");
            };
        };
        m_server.routes().Get("/fresh", serve("public, max-age=60"));
        m_server.routes().Get("/plain", serve(""));
        m_server.routes().Get("/nostore", serve("no-store"));
        m_server.routes().Get("/nocache", serve("max-age=60, no-cache"));
        m_server.start();
    }

    Outcome fetchWith(const std::string& path, Policy policy) {
        NSURLRequest request = NSURLRequest::requestWithURL(m_server.url(path));
        request.cachePolicy = policy;
        return fetch(request);
    }

    static NSCachedURLResponse entry(const std::string& url, size_t bodySize, double storedAt) {
        NSCachedURLResponse cached;
        cached.response.url = url;
        cached.response.statusCode = 200;
        cached.response.headers["content-type"] = "text/plain";
        cached.response.mimeType = "text/plain";
        cached.data = std::string(bodySize, 'x');
        cached.storedAt = storedAt;
        return cached;
    }

    std::atomic<int> m_served{0};
};

TEST_F(NSURLCacheTest, LoadingFollowsTheRequestsCachePolicy) {
    struct Case {
        std::string name;
        std::string path;
        std::optional<Policy> first;  // the load that may fill the cache
        double wait;                  // virtual seconds between the loads
        Policy second;
        std::string secondBody;  // "" when the second load must fail with -1008
    };
    const Case cases[] = {
        {"protocol, within max-age", "/fresh", Policy::UseProtocolCachePolicy, 59,
         Policy::UseProtocolCachePolicy, "answer 1"},
        {"protocol, past max-age", "/fresh", Policy::UseProtocolCachePolicy, 61,
         Policy::UseProtocolCachePolicy, "answer 2"},
        {"protocol, no max-age", "/plain", Policy::UseProtocolCachePolicy, 0, Policy::UseProtocolCachePolicy,
         "answer 2"},
        {"protocol, no-cache", "/nocache", Policy::UseProtocolCachePolicy, 0, Policy::UseProtocolCachePolicy,
         "answer 2"},
        {"protocol, no-store", "/nostore", Policy::UseProtocolCachePolicy, 0, Policy::ReturnCacheDataElseLoad,
         "answer 2"},
        {"reload ignoring, fresh copy", "/fresh", Policy::UseProtocolCachePolicy, 0,
         Policy::ReloadIgnoringLocalCacheData, "answer 2"},
        {"reload ignoring still stores", "/plain", Policy::ReloadIgnoringLocalCacheData, 0,
         Policy::ReturnCacheDataDontLoad, "answer 1"},
        {"else load, any age", "/plain", Policy::UseProtocolCachePolicy, 1e6, Policy::ReturnCacheDataElseLoad,
         "answer 1"},
        {"else load, nothing stored", "/plain", std::nullopt, 0, Policy::ReturnCacheDataElseLoad, "answer 1"},
        {"don't load, nothing stored", "/fresh", std::nullopt, 0, Policy::ReturnCacheDataDontLoad, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSURLCache::setSharedURLCache(
            std::make_shared<NSURLCache>(1 << 20, 1 << 20, "case" + std::to_string(index++)));
        m_served = 0;
        if (c.first) {
            ASSERT_EQ(fetchWith(c.path, *c.first).data, "answer 1");
        }
        loop().advance(c.wait);
        Outcome second = fetchWith(c.path, c.second);
        if (c.secondBody.empty()) {
            EXPECT_EQ(second.errorCode(), NSURLErrorResourceUnavailable);
            EXPECT_EQ(m_served, 0);
            continue;
        }
        ASSERT_FALSE(second.error) << second.error->localizedDescription;
        EXPECT_EQ(second.data, c.secondBody);
        EXPECT_EQ(second.response->statusCode, 200);
        EXPECT_EQ(second.response->mimeType, "text/plain");
    }
}

TEST_F(NSURLCacheTest, MemoryKeepsTheMostRecentlyUsedWithinItsCapacity) {
    NSURLCache cache(1000, 0, "memoryOnly");
    auto request = [](const std::string& name) {
        return NSURLRequest::requestWithURL("http://h.test/" + name);
    };
    cache.storeCachedResponse(entry("a", 400, 1), request("a"));
    cache.storeCachedResponse(entry("b", 400, 2), request("b"));
    ASSERT_TRUE(cache.cachedResponseForRequest(request("a")));  // a is now the most recent
    cache.storeCachedResponse(entry("c", 400, 3), request("c"));
    EXPECT_TRUE(cache.cachedResponseForRequest(request("a")));
    EXPECT_FALSE(cache.cachedResponseForRequest(request("b")));
    EXPECT_TRUE(cache.cachedResponseForRequest(request("c")));
    EXPECT_LE(cache.currentMemoryUsage(), 1000u);
    cache.storeCachedResponse(entry("huge", 2000, 4), request("huge"));
    EXPECT_FALSE(cache.cachedResponseForRequest(request("huge")));
    EXPECT_TRUE(cache.cachedResponseForRequest(request("c")));

    NSURLRequest post = request("a");
    post.httpMethod = "POST";
    EXPECT_FALSE(cache.cachedResponseForRequest(post));
}

TEST_F(NSURLCacheTest, DiskKeepsTheNewestWithinItsCapacityAcrossLaunches) {
    auto request = [](const std::string& name) {
        return NSURLRequest::requestWithURL("http://h.test/" + name);
    };
    {
        NSURLCache cache(0, 1200, "diskOnly");
        cache.storeCachedResponse(entry("a", 400, 1), request("a"));
        cache.storeCachedResponse(entry("b", 400, 2), request("b"));
        cache.storeCachedResponse(entry("c", 400, 3), request("c"));
        EXPECT_LE(cache.currentDiskUsage(), 1200u);
        EXPECT_FALSE(cache.cachedResponseForRequest(request("a"))) << "the oldest goes first";
        auto c = cache.cachedResponseForRequest(request("c"));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->data, std::string(400, 'x'));
        EXPECT_EQ(c->response.headers.at("content-type"), "text/plain");
        EXPECT_EQ(c->storedAt, 3);
    }
    std::filesystem::path folder = NSURLCache(0, 1200, "diskOnly").diskFolder();
    EXPECT_EQ(folder, dataDir() / "Library" / "Caches" / "diskOnly");
    std::ofstream(folder / "0123456789abcdef.cache") << "garbage";

    relaunch();
    Log::clear();
    NSURLCache cache(1 << 20, 1200, "diskOnly");
    EXPECT_TRUE(cache.cachedResponseForRequest(request("b")));
    EXPECT_TRUE(cache.cachedResponseForRequest(request("c")));
    EXPECT_FALSE(cache.cachedResponseForRequest(request("a")));
    EXPECT_TRUE(Log::contains("dropping unreadable URL cache file"));
    EXPECT_FALSE(std::filesystem::exists(folder / "0123456789abcdef.cache"));

    cache.removeAllCachedResponses();
    EXPECT_FALSE(cache.cachedResponseForRequest(request("b")));
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
}

// A server's header may hold any bytes, and a file in the cache folder may
// hold anything at all: neither ends the app.
TEST_F(NSURLCacheTest, OutsideBytesInHeadersAndFilesAreKeptSafely) {
    auto request = NSURLRequest::requestWithURL("http://h.test/evil");
    {
        NSURLCache cache(1 << 20, 1 << 20, "outside");
        NSCachedURLResponse cached = entry("http://h.test/evil", 10, 1);
        cached.response.headers["x-evil"] = "caf\xe9 \xff";
        cache.storeCachedResponse(cached, request);
    }
    std::filesystem::path folder = NSURLCache(0, 0, "outside").diskFolder();
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(item.status().permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << "the files hold request URLs with keys";
    }
    const char* descriptions[] = {
        R"({"key":"k","url":"u","statusCode":1e20,"headers":{},"mimeType":"","textEncodingName":"","storedAt":1})",
        R"({"key":"k","url":"u","statusCode":200,"headers":{"a":1},"mimeType":"","textEncodingName":"","storedAt":1})",
        R"({"key":"k","url":"u","statusCode":200,"headers":[],"mimeType":"","textEncodingName":"","storedAt":"x"})",
        R"(["key"])",
    };
    int index = 0;
    for (const char* description : descriptions) {
        std::ofstream(folder / fmt::format("{:016x}.cache", index++)) << description << "\nbody";
    }
    std::filesystem::create_directory(folder / "fedcba9876543210.cache");

    relaunch();
    Log::clear();
    NSURLCache cache(1 << 20, 1 << 20, "outside");
    auto read = cache.cachedResponseForRequest(request);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->response.headers.at("x-evil"), "caf\uFFFD \uFFFD");
    EXPECT_EQ(read->data, std::string(10, 'x'));
    for (index = 0; index < 4; ++index) {
        EXPECT_FALSE(std::filesystem::exists(folder / fmt::format("{:016x}.cache", index)));
    }
    EXPECT_TRUE(Log::contains("dropping unreadable URL cache file"));
}

}  // namespace
