/*
 * Tests NSURLCache both through real loads and directly. The fixture serves four paths that differ
 * in Cache-Control, plus one whose body size a test sets, and numbers every answer so a body shows
 * whether the server was asked again. fetchWith loads a path under a given cache policy, and entry
 * builds a 200 text/plain cache entry of a given size and storage time. The tests cover the policy
 * rules, least-recently-used memory eviction, oldest-first disk eviction across relaunches, the
 * one-twentieth entry limit, and how unreadable files and stray header bytes are handled.
 */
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
                // The count is incremented before it is formatted, so the first answer reads
                // "answer 1".
                response.set_content("answer " + std::to_string(++m_served), "text/plain");
            };
        };
        m_server.routes().Get("/fresh", serve("public, max-age=60"));
        m_server.routes().Get("/plain", serve(""));
        m_server.routes().Get("/nostore", serve("no-store"));
        m_server.routes().Get("/nocache", serve("max-age=60, no-cache"));
        m_server.routes().Get("/sized", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(m_sizedBody, 'x'), "text/plain");
        });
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

    // The route handlers read and change these while the test thread resets or sets them.
    std::atomic<int> m_served{0};
    std::atomic<size_t> m_sizedBody{0};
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
    // With max-age=60, a second load 59 virtual seconds later comes from the cache as "answer 1",
    // and one 61 seconds later reaches the server. Having no max-age, or having no-cache, sends
    // the protocol policy back to the server. No-store keeps nothing, even for
    // ReturnCacheDataElseLoad, which otherwise returns a stored answer of any age.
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
        // Each case gets a new cache under its own name, so nothing one case stores can serve
        // another.
        NSURLCache::setSharedURLCache(
            std::make_shared<NSURLCache>(1 << 20, 1 << 20, "case" + std::to_string(index++)));
        // Resetting the count makes a newly served answer read "answer 1" again.
        m_served = 0;
        if (c.first) {
            ASSERT_EQ(fetchWith(c.path, *c.first).data, "answer 1");
        }
        loop().advance(c.wait);
        Outcome second = fetchWith(c.path, c.second);
        if (c.secondBody.empty()) {
            // With nothing stored, ReturnCacheDataDontLoad fails with
            // NSURLErrorResourceUnavailable (-1008), and the server is never asked.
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
    constexpr uint64_t kCapacity = 20000;  // entries of up to a twentieth: 1000 bytes
    NSURLCache cache(kCapacity, 0, "memoryOnly");
    auto request = [](int i) { return NSURLRequest::requestWithURL(fmt::format("http://h.test/{:03}", i)); };
    auto store = [&](int i, size_t bodySize) {
        cache.storeCachedResponse(entry(request(i).url, bodySize, i), request(i));
    };
    store(0, 400);
    // each is the measured usage of one 400-byte entry, so fits is how many such entries fit in
    // 20000 bytes. Storing one more forces an eviction.
    const uint64_t each = cache.currentMemoryUsage();
    const int fits = static_cast<int>(kCapacity / each);
    for (int i = 1; i < fits; ++i) {
        store(i, 400);
    }
    ASSERT_TRUE(cache.cachedResponseForRequest(request(0)));  // the first is now the most recent
    store(fits, 400);
    EXPECT_TRUE(cache.cachedResponseForRequest(request(0)));
    // Reading entry 0 left entry 1 as the least recently used, so entry 1 is the one pushed out.
    EXPECT_FALSE(cache.cachedResponseForRequest(request(1)));
    EXPECT_TRUE(cache.cachedResponseForRequest(request(fits)));
    EXPECT_LE(cache.currentMemoryUsage(), kCapacity);

    // Past a twentieth of the capacity an answer is not kept, and pushes nothing out.
    EXPECT_EQ(cache.maximumEntrySize(), 1000u);
    const uint64_t before = cache.currentMemoryUsage();
    store(999, 1001);
    EXPECT_FALSE(cache.cachedResponseForRequest(request(999)));
    EXPECT_EQ(cache.currentMemoryUsage(), before);

    NSURLRequest post = request(0);
    post.httpMethod = "POST";
    // A POST for the same URL is not answered from the cache.
    EXPECT_FALSE(cache.cachedResponseForRequest(post));
}

TEST_F(NSURLCacheTest, DiskKeepsTheNewestWithinItsCapacityAcrossLaunches) {
    constexpr uint64_t kCapacity = 20000;
    auto request = [](int i) { return NSURLRequest::requestWithURL(fmt::format("http://h.test/{:03}", i)); };
    int last = 0;
    {
        NSURLCache cache(0, kCapacity, "diskOnly");
        // Stores entries 0, 1, 2 and onward until entry 0 has been pushed out; the last == 0 test
        // lets the first pass run while nothing is stored yet. The loop ends with last one past
        // the final stored index, which the decrement corrects.
        for (; cache.cachedResponseForRequest(request(0)) || last == 0; ++last) {
            cache.storeCachedResponse(entry(request(last).url, 400, last), request(last));
        }
        --last;
        EXPECT_LE(cache.currentDiskUsage(), kCapacity);
        EXPECT_GT(last, 20) << "files of a twentieth of the capacity or less are kept";
        EXPECT_FALSE(cache.cachedResponseForRequest(request(0))) << "the oldest goes first";
        auto newest = cache.cachedResponseForRequest(request(last));
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->data, std::string(400, 'x'));
        EXPECT_EQ(newest->response.headers.at("content-type"), "text/plain");
        // storedAt was set to each entry's index, so the newest entry has storedAt equal to last.
        EXPECT_EQ(newest->storedAt, last);

        // A file past a twentieth of the capacity is not written, and an older one for its URL goes.
        cache.storeCachedResponse(entry(request(last).url, kCapacity / 20, last + 1), request(last));
        EXPECT_FALSE(cache.cachedResponseForRequest(request(last)));
    }
    std::filesystem::path folder = NSURLCache(0, kCapacity, "diskOnly").diskFolder();
    EXPECT_EQ(folder, dataDir() / "Library" / "Caches" / "diskOnly");
    // A file named like a cache file but holding no valid entry.
    std::ofstream(folder / "0123456789abcdef.cache") << "garbage";

    // After the relaunch the cache reads the folder afresh. The unreadable file is logged and
    // deleted, and entry 0, evicted earlier, stays gone.
    relaunch();
    Log::clear();
    NSURLCache cache(1 << 20, kCapacity, "diskOnly");
    EXPECT_TRUE(cache.cachedResponseForRequest(request(1)));
    EXPECT_TRUE(cache.cachedResponseForRequest(request(last - 1)));
    EXPECT_FALSE(cache.cachedResponseForRequest(request(0)));
    EXPECT_TRUE(Log::contains("dropping unreadable URL cache file"));
    EXPECT_FALSE(std::filesystem::exists(folder / "0123456789abcdef.cache"));

    // Removing all answers brings disk usage back to 0.
    cache.removeAllCachedResponses();
    EXPECT_FALSE(cache.cachedResponseForRequest(request(1)));
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
}

// An answer too large for an entry is not copied for the cache at all.
TEST_F(NSURLCacheTest, LoadingStoresNoAnswerLargerThanAnEntry) {
    auto cache = std::make_shared<NSURLCache>(1 << 20, 1 << 20, "entries");
    NSURLCache::setSharedURLCache(cache);
    // The second size is one byte past maximumEntrySize, so that answer is loaded in full but
    // stored neither in memory nor on disk.
    for (size_t size : {size_t{100}, static_cast<size_t>(cache->maximumEntrySize()) + 1}) {
        SCOPED_TRACE(size);
        m_sizedBody = size;
        ASSERT_EQ(fetchWith("/sized", Policy::ReloadIgnoringLocalCacheData).data.size(), size);
        const bool kept = size <= cache->maximumEntrySize();
        // ReturnCacheDataDontLoad succeeds only if the first load was stored.
        EXPECT_EQ(!fetchWith("/sized", Policy::ReturnCacheDataDontLoad).error, kept);
        EXPECT_EQ(cache->currentMemoryUsage() > 0, kept);
        EXPECT_EQ(cache->currentDiskUsage() > 0, kept);
        // Emptying the cache keeps the second size's checks from seeing the first size's entry.
        cache->removeAllCachedResponses();
    }
}

// A server's header may hold any bytes, and a file in the cache folder may
// hold anything at all: neither ends the app.
TEST_F(NSURLCacheTest, OutsideBytesInHeadersAndFilesAreKeptSafely) {
    auto request = NSURLRequest::requestWithURL("http://h.test/evil");
    {
        NSURLCache cache(1 << 20, 1 << 20, "outside");
        NSCachedURLResponse cached = entry("http://h.test/evil", 10, 1);
        // The bytes 0xe9 and 0xff are not valid UTF-8 on their own.
        cached.response.headers["x-evil"] = "caf\xe9 \xff";
        cache.storeCachedResponse(cached, request);
    }
    std::filesystem::path folder = NSURLCache(0, 0, "outside").diskFolder();
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        // Each file written is readable and writable by its owner alone.
        EXPECT_EQ(item.status().permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << "the files hold request URLs with keys";
    }
    // None of these can serve as an entry. They hold a status code far outside an int, a header
    // value that is a number, headers given as a list with storedAt as text, and a list where an
    // object belongs. Each description is followed by a body line.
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
    // A directory bearing a cache file's name; loading must still go on past it.
    std::filesystem::create_directory(folder / "fedcba9876543210.cache");

    relaunch();
    Log::clear();
    NSURLCache cache(1 << 20, 1 << 20, "outside");
    auto read = cache.cachedResponseForRequest(request);
    ASSERT_TRUE(read);
    // Each invalid byte comes back as U+FFFD, and the valid entry keeps its body.
    EXPECT_EQ(read->response.headers.at("x-evil"), "caf\uFFFD \uFFFD");
    EXPECT_EQ(read->data, std::string(10, 'x'));
    for (index = 0; index < 4; ++index) {
        // All four bad files are deleted when the cache loads.
        EXPECT_FALSE(std::filesystem::exists(folder / fmt::format("{:016x}.cache", index)));
    }
    EXPECT_TRUE(Log::contains("dropping unreadable URL cache file"));
}

}  // namespace
