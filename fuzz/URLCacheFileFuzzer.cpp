// Feeds arbitrary bytes as a URL cache file. Checks what must hold for any
// input: nothing throws or crashes, a file read has a status code from 100
// to 999 and a finite storage time, and its body is the bytes after the
// description line.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/net/NSURLCache.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto whole = NSURLCache::parseFile(bytes, true, &why);
    check(whole.has_value() || !why.empty(), "a refused file says why");
    std::string whyDescription;
    auto description = NSURLCache::parseFile(bytes, false, &whyDescription);
    check(whole.has_value() == description.has_value(), "the description decides alone");
    if (!whole) {
        return 0;
    }
    const NSHTTPURLResponse& response = whole->cached.response;
    check(response.statusCode >= 100 && response.statusCode <= 999, "status codes are in range");
    check(std::isfinite(whole->cached.storedAt), "the storage time is finite");
    check(whole->cached.data == bytes.substr(bytes.find('\n') + 1), "the body follows the description");
    check(description->cached.data.empty() && description->key == whole->key, "a description has no body");
    return 0;
}
