#pragma once
// The URL cache: answers GET requests from responses stored earlier. Recent
// responses stay in memory (least recently used dropped first beyond the
// memory capacity); each response is also written to a file under the disk
// folder (atomically, mode 0600: the files hold request URLs with keys), and
// the oldest files are removed beyond the disk capacity. A write that fails
// leaves the earlier file and keeps the response in memory. A cache file that
// cannot be read is deleted: the server can always be asked again.
// Memory entries last for one launch of the app (one main run loop).
// As on the device, a store keeps no response larger than a twentieth of its
// capacity (maximumEntrySize): one large answer would push out everything
// else, and a copy of it would be held for nothing.
// URL loading consults the shared cache according to the request's cache
// policy (NSURLConnection). Main thread only.

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/net/NSCachedURLResponse.h"
#include "platform/net/NSURLRequest.h"

class NSURLCache {
public:
    NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath);

    static std::shared_ptr<NSURLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<NSURLCache> cache);

    uint64_t memoryCapacity() const { return m_memoryCapacity; }
    uint64_t diskCapacity() const { return m_diskCapacity; }
    // The largest entry either store keeps: a response bigger than this is not worth copying for the cache.
    uint64_t maximumEntrySize() const;
    const std::string& diskPath() const { return m_diskPath; }
    // The cache's folder: the disk path under the device's Caches folder.
    std::filesystem::path diskFolder() const;

    // Keyed by the request's URL text; only GET requests are cached.
    std::optional<NSCachedURLResponse> cachedResponseForRequest(const NSURLRequest& request);
    void storeCachedResponse(const NSCachedURLResponse& cached, const NSURLRequest& request);
    void removeCachedResponseForRequest(const NSURLRequest& request);
    void removeAllCachedResponses();
    uint64_t currentMemoryUsage();
    uint64_t currentDiskUsage();

    // The protocol's rules as loading applies them: a response may be stored
    // unless it or its request says "no-store"; a stored one is used without
    // asking the server while younger than its Cache-Control max-age (and not
    // marked "no-cache").
    static bool isStorable(const NSHTTPURLResponse& response, const NSURLRequest& request);
    static bool isFresh(const NSCachedURLResponse& cached, double now);

    // A cache file: a description line (JSON with the key, the response and
    // when it was stored) and the body after it.
    struct FileContents {
        std::string key;
        NSCachedURLResponse cached;
    };
    // nullopt with `why` unless the text is a file this cache writes; the body only `withBody`.
    static std::optional<FileContents> parseFile(std::string_view bytes, bool withBody, std::string* why);

private:
    struct MemoryEntry {
        NSCachedURLResponse cached;
        uint64_t size = 0;
        std::list<std::string>::iterator recency;
    };
    struct DiskEntry {
        std::filesystem::path file;
        uint64_t size = 0;
        double storedAt = 0;
    };

    void syncWithLaunch();
    void remember(const std::string& url, const NSCachedURLResponse& cached);
    void forgetInMemory(const std::string& url);
    void indexDisk();
    void writeToDisk(const std::string& url, const NSCachedURLResponse& cached);
    std::optional<NSCachedURLResponse> readFromDisk(const std::string& url);
    void removeFromDisk(const std::string& url);

    uint64_t m_memoryCapacity;
    uint64_t m_diskCapacity;
    std::string m_diskPath;

    uint64_t m_launch = 0;             // the main run loop the memory entries belong to
    std::list<std::string> m_recency;  // most recently used first
    std::unordered_map<std::string, MemoryEntry> m_memory;
    uint64_t m_memoryUsage = 0;

    bool m_diskIndexed = false;
    std::filesystem::path m_indexedFolder;
    std::map<std::string, DiskEntry> m_disk;  // by URL
    uint64_t m_diskUsage = 0;
};
