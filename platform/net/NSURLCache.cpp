#include "platform/net/NSURLCache.h"

#include "platform/device/DeviceProfile.h"

namespace {
std::shared_ptr<NSURLCache>& slot() {
    static std::shared_ptr<NSURLCache> cache;
    return cache;
}
}  // namespace

NSURLCache::NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
    : m_memoryCapacity(memoryCapacity), m_diskCapacity(diskCapacity), m_diskPath(std::move(diskPath)) {}

std::shared_ptr<NSURLCache> NSURLCache::sharedURLCache() {
    if (!slot()) {
        // The platform's default before the app installs its own.
        slot() = std::make_shared<NSURLCache>(4u << 20, 20u << 20, "");
    }
    return slot();
}

void NSURLCache::setSharedURLCache(std::shared_ptr<NSURLCache> cache) { slot() = std::move(cache); }

std::filesystem::path NSURLCache::diskFolder() const {
    // Only the last component: a path cannot climb out of Caches.
    std::filesystem::path name = std::filesystem::path(m_diskPath).filename();
    return DeviceProfile::current().cachesDir() / (name.empty() ? "URLCache" : name);
}
