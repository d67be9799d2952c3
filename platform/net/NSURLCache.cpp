#include "platform/net/NSURLCache.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/files/FileSystem.h"
#include "platform/json/JSONNesting.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"

namespace {

constexpr const char* kFileExtension = ".cache";
// A store keeps entries of up to this share of its capacity.
constexpr uint64_t kCapacityPerEntry = 20;
// The files hold request URLs, and with them the browser key: private to the user.
constexpr mode_t kFileMode = 0600;

std::shared_ptr<NSURLCache>& slot() {
    static std::shared_ptr<NSURLCache> cache;
    return cache;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The directives of a Cache-Control value, lower-cased, "name" or "name=value".
std::vector<std::string> directives(const std::string& cacheControl) {
    std::vector<std::string> out;
    std::stringstream in(cacheControl);
    std::string part;
    while (std::getline(in, part, ',')) {
        part = lowered(trimmed(part));
        if (!part.empty()) {
            out.push_back(part);
        }
    }
    return out;
}

std::string headerValue(const std::map<std::string, std::string>& headers, const std::string& lowerName) {
    for (const auto& [name, value] : headers) {
        if (lowered(name) == lowerName) {
            return value;
        }
    }
    return {};
}

bool saysNoStore(const std::string& cacheControl) {
    auto list = directives(cacheControl);
    return std::find(list.begin(), list.end(), "no-store") != list.end();
}

// A stable file name for a URL (FNV-1a, 64 bits); the URL is kept inside the
// file too, so two URLs sharing a name never answer for each other.
std::string fileNameFor(const std::string& url) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : url) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return fmt::format("{:016x}{}", hash, kFileExtension);
}

uint64_t entrySize(const std::string& url, const NSCachedURLResponse& cached) {
    uint64_t size = url.size() + cached.data.size() + cached.response.url.size() +
                    cached.response.mimeType.size() + cached.response.textEncodingName.size();
    for (const auto& [name, value] : cached.response.headers) {
        size += name.size() + value.size();
    }
    return size;
}

nlohmann::json describe(const std::string& url, const NSCachedURLResponse& cached) {
    return {{"key", url},
            {"url", cached.response.url},
            {"statusCode", cached.response.statusCode},
            {"headers", cached.response.headers},
            {"mimeType", cached.response.mimeType},
            {"textEncodingName", cached.response.textEncodingName},
            {"storedAt", cached.storedAt}};
}

// A cache file: one line of JSON describing the response, then the body.
using CacheFile = NSURLCache::FileContents;

// Enough for the description of any response we store; a longer one is read whole.
constexpr uint64_t kDescriptionReadSize = 64 * 1024;

// No file larger than `largest` is one the cache wrote: it is refused by its size, unread.
std::optional<CacheFile> readCacheFile(const std::filesystem::path& file, bool withBody, uint64_t largest,
                                       std::string* why) {
    FileSystem& files = FileSystem::current();
    std::string bytes;
    FileStatus read = withBody ? files.readFile(file, &bytes, largest)
                               : files.read(file, kDescriptionReadSize, ReadLimit::Cut, &bytes);
    if (read && !withBody && bytes.find('\n') == std::string::npos) {
        read = files.readFile(file, &bytes, largest);
    }
    if (!read) {
        *why = read.message();
        return std::nullopt;
    }
    return NSURLCache::parseFile(bytes, withBody, why);
}

}  // namespace

std::optional<NSURLCache::FileContents> NSURLCache::parseFile(std::string_view bytes, bool withBody,
                                                              std::string* why) {
    size_t newline = bytes.find('\n');
    if (bytes.empty() || newline == std::string::npos) {
        *why = bytes.empty() ? "it is empty" : "it has no description line";
        return std::nullopt;
    }
    nlohmann::json meta = parseBoundedJSON(bytes.substr(0, newline));
    auto text = [&](const char* key, std::string* out) {
        auto it = meta.is_object() ? meta.find(key) : meta.end();
        if (!meta.is_object() || it == meta.end() || !it->is_string()) {
            return false;
        }
        *out = it->get<std::string>();
        return true;
    };
    CacheFile out;
    std::optional<int> status = jsonNumber<int>(
        meta.is_object() ? meta.value("statusCode", nlohmann::json()) : nlohmann::json(), 100, 999);
    std::optional<double> storedAt =
        jsonNumber<double>(meta.is_object() ? meta.value("storedAt", nlohmann::json()) : nlohmann::json());
    auto headers = meta.is_object() ? meta.find("headers") : meta.end();
    if (!meta.is_object() || !text("key", &out.key) || !text("url", &out.cached.response.url) ||
        !text("mimeType", &out.cached.response.mimeType) ||
        !text("textEncodingName", &out.cached.response.textEncodingName) || !status || !storedAt ||
        headers == meta.end() || !headers->is_object()) {
        *why = "its description is not one this cache writes";
        return std::nullopt;
    }
    out.cached.response.statusCode = *status;
    out.cached.storedAt = *storedAt;
    for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) {
            *why = "a header is not a text";
            return std::nullopt;
        }
        out.cached.response.headers[name] = value.get<std::string>();
    }
    if (withBody) {
        out.cached.data = std::string(bytes.substr(newline + 1));
    }
    return out;
}

NSURLCache::NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
    : m_memoryCapacity(memoryCapacity), m_diskCapacity(diskCapacity), m_diskPath(std::move(diskPath)) {}

std::shared_ptr<NSURLCache> NSURLCache::sharedURLCache() {
    if (!slot()) {
        // The platform's default before the app installs its own.
        slot() = std::make_shared<NSURLCache>(4u << 20, 20u << 20, "");
    }
    return slot();
}

void NSURLCache::setSharedURLCache(std::shared_ptr<NSURLCache> cache) {
    slot() = std::move(cache);
}

uint64_t NSURLCache::maximumEntrySize() const {
    return std::max(m_memoryCapacity, m_diskCapacity) / kCapacityPerEntry;
}

std::filesystem::path NSURLCache::diskFolder() const {
    // Only the last component: a path cannot climb out of Caches.
    std::filesystem::path name = std::filesystem::path(m_diskPath).filename();
    return DeviceProfile::current().cachesDir() / (name.empty() ? "URLCache" : name);
}

bool NSURLCache::isStorable(const NSHTTPURLResponse& response, const NSURLRequest& request) {
    if (request.httpMethod != "GET" || response.statusCode != 200) {
        return false;
    }
    auto it = response.headers.find("cache-control");
    if (it != response.headers.end() && saysNoStore(it->second)) {
        return false;
    }
    return !saysNoStore(headerValue(request.headers, "cache-control"));
}

bool NSURLCache::isFresh(const NSCachedURLResponse& cached, double now) {
    auto it = cached.response.headers.find("cache-control");
    if (it == cached.response.headers.end()) {
        return false;
    }
    std::optional<double> maxAge;
    for (const std::string& directive : directives(it->second)) {
        if (directive == "no-cache") {
            return false;
        }
        if (directive.rfind("max-age=", 0) == 0) {
            std::string digits = directive.substr(8);
            if (!digits.empty() && digits.front() == '"' && digits.back() == '"' && digits.size() >= 2) {
                digits = digits.substr(1, digits.size() - 2);
            }
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                               [](unsigned char c) { return std::isdigit(c) != 0; })) {
                return false;  // a malformed max-age counts as stale
            }
            maxAge = digits.size() > 12 ? 1e12 : std::stod(digits);
        }
    }
    return maxAge && now - cached.storedAt < *maxAge;
}

// Memory entries belong to one run of the app: a fresh main run loop (a new
// launch) starts with none, and the disk folder is looked at again, since the
// device's data folder may have changed with it.
void NSURLCache::syncWithLaunch() {
    uint64_t launch = RunLoop::main().instanceId();
    if (launch == m_launch) {
        return;
    }
    m_launch = launch;
    m_memory.clear();
    m_recency.clear();
    m_memoryUsage = 0;
    m_diskIndexed = false;
}

std::optional<NSCachedURLResponse> NSURLCache::cachedResponseForRequest(const NSURLRequest& request) {
    syncWithLaunch();
    if (request.httpMethod != "GET") {
        return std::nullopt;
    }
    if (auto it = m_memory.find(request.url); it != m_memory.end()) {
        m_recency.splice(m_recency.begin(), m_recency, it->second.recency);
        return it->second.cached;
    }
    std::optional<NSCachedURLResponse> fromDisk = readFromDisk(request.url);
    if (fromDisk) {
        remember(request.url, *fromDisk);
    }
    return fromDisk;
}

void NSURLCache::storeCachedResponse(const NSCachedURLResponse& cached, const NSURLRequest& request) {
    syncWithLaunch();
    if (request.httpMethod != "GET") {
        return;
    }
    remember(request.url, cached);
    writeToDisk(request.url, cached);
}

void NSURLCache::removeCachedResponseForRequest(const NSURLRequest& request) {
    syncWithLaunch();
    forgetInMemory(request.url);
    removeFromDisk(request.url);
}

void NSURLCache::removeAllCachedResponses() {
    syncWithLaunch();
    m_memory.clear();
    m_recency.clear();
    m_memoryUsage = 0;
    indexDisk();
    std::vector<std::string> urls;
    for (const auto& [url, entry] : m_disk) {
        urls.push_back(url);
    }
    for (const std::string& url : urls) {
        removeFromDisk(url);
    }
}

uint64_t NSURLCache::currentMemoryUsage() {
    syncWithLaunch();
    return m_memoryUsage;
}

uint64_t NSURLCache::currentDiskUsage() {
    syncWithLaunch();
    indexDisk();
    return m_diskUsage;
}

void NSURLCache::remember(const std::string& url, const NSCachedURLResponse& cached) {
    forgetInMemory(url);
    uint64_t size = entrySize(url, cached);
    if (size > m_memoryCapacity / kCapacityPerEntry) {
        return;
    }
    m_recency.push_front(url);
    m_memory[url] = MemoryEntry{cached, size, m_recency.begin()};
    m_memoryUsage += size;
    while (m_memoryUsage > m_memoryCapacity && !m_recency.empty()) {
        forgetInMemory(m_recency.back());
    }
}

void NSURLCache::forgetInMemory(const std::string& url) {
    auto it = m_memory.find(url);
    if (it == m_memory.end()) {
        return;
    }
    m_memoryUsage -= it->second.size;
    m_recency.erase(it->second.recency);
    m_memory.erase(it);
}

void NSURLCache::indexDisk() {
    std::filesystem::path folder = diskFolder();
    if (m_diskIndexed && folder == m_indexedFolder) {
        return;
    }
    m_diskIndexed = true;
    m_indexedFolder = folder;
    m_disk.clear();
    m_diskUsage = 0;
    FileSystem& files = FileSystem::current();
    std::vector<FolderEntry> entries;
    FileStatus listed = files.listFolder(folder, &entries);
    if (!listed) {
        if (!listed.isMissing()) {
            LXLog("could not look at the URL cache: {}", listed.message());
        }
        return;
    }
    for (const FolderEntry& entry : entries) {
        std::filesystem::path file = folder / entry.name;
        if (file.extension() != kFileExtension || entry.type != FileType::File) {
            continue;
        }
        FileInfo info;
        std::string why;
        std::optional<CacheFile> read =
            files.info(file, &info) ? readCacheFile(file, false, m_diskCapacity / kCapacityPerEntry, &why)
                                    : std::nullopt;
        if (!read || file.filename() != fileNameFor(read->key)) {
            // A cache file is only a copy of what the server sends: dropped, not kept aside.
            LXLog("dropping unreadable URL cache file {}: {}", file.string(), why.empty() ? "misnamed" : why);
            files.remove(file);
            continue;
        }
        // Files from before they were made private hold request URLs with keys.
        if (info.mode != kFileMode) {
            files.setMode(file, kFileMode);
        }
        m_disk[read->key] = DiskEntry{file, info.size, read->cached.storedAt};
        m_diskUsage += info.size;
    }
}

void NSURLCache::writeToDisk(const std::string& url, const NSCachedURLResponse& cached) {
    indexDisk();
    const uint64_t largest = m_diskCapacity / kCapacityPerEntry;
    if (cached.data.size() > largest) {
        removeFromDisk(url);  // an older answer must not stand in for this one
        return;
    }
    // A server's headers may hold any bytes; the description keeps U+FFFD for those that aren't UTF-8.
    std::string bytes = jsonText(describe(url, cached)) + "\n" + cached.data;
    if (bytes.size() > largest) {
        removeFromDisk(url);
        return;
    }
    // The new file replaces the old one whole; until it is in place, the old one still answers.
    std::filesystem::path file = diskFolder() / fileNameFor(url);
    FileStatus written = FileSystem::current().writeAtomically(file, bytes, WriteOptions{kFileMode});
    if (!written) {
        LXLog("could not keep a response in the URL cache (it stays in memory): {}", written.message());
        return;
    }
    if (auto previous = m_disk.find(url); previous != m_disk.end()) {
        m_diskUsage -= previous->second.size;
    }
    m_disk[url] = DiskEntry{file, bytes.size(), cached.storedAt};
    m_diskUsage += bytes.size();
    while (m_diskUsage > m_diskCapacity && !m_disk.empty()) {
        auto oldest = std::min_element(m_disk.begin(), m_disk.end(), [](const auto& a, const auto& b) {
            return a.second.storedAt < b.second.storedAt;
        });
        removeFromDisk(oldest->first);
    }
}

std::optional<NSCachedURLResponse> NSURLCache::readFromDisk(const std::string& url) {
    indexDisk();
    auto it = m_disk.find(url);
    if (it == m_disk.end()) {
        return std::nullopt;
    }
    std::string why;
    std::optional<CacheFile> read =
        readCacheFile(it->second.file, true, m_diskCapacity / kCapacityPerEntry, &why);
    if (!read || read->key != url) {
        LXLog("dropping unreadable URL cache file {}: {}", it->second.file.string(),
              why.empty() ? "it belongs to another URL" : why);
        removeFromDisk(url);
        return std::nullopt;
    }
    return std::move(read->cached);
}

void NSURLCache::removeFromDisk(const std::string& url) {
    indexDisk();
    auto it = m_disk.find(url);
    if (it == m_disk.end()) {
        return;
    }
    FileStatus removed = FileSystem::current().remove(it->second.file);
    if (!removed) {
        LXLog("could not remove a URL cache file: {}", removed.message());
    }
    m_diskUsage -= it->second.size;
    m_disk.erase(it);
}
