#pragma once
// The shared URL cache's configuration. The cache itself is used by URL
// loading, which reads the capacities and the disk folder from here.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class NSURLCache {
public:
    NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath);

    static std::shared_ptr<NSURLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<NSURLCache> cache);

    uint64_t memoryCapacity() const { return m_memoryCapacity; }
    uint64_t diskCapacity() const { return m_diskCapacity; }
    const std::string& diskPath() const { return m_diskPath; }
    // The cache's folder: the disk path under the device's Caches folder.
    std::filesystem::path diskFolder() const;

private:
    uint64_t m_memoryCapacity;
    uint64_t m_diskCapacity;
    std::string m_diskPath;
};
