#include "app/LXFilteredStderr.h"

#include <cstring>

#include <unistd.h>

namespace {
constexpr char kDropPrefix[] = "AssertMacros:";
constexpr size_t kDropPrefixLength = sizeof kDropPrefix - 1;  // 13
}  // namespace

ssize_t LXFilteredStderrWrite(void* cookie, const char* buffer, size_t length) {
    // Shorter writes cannot carry the prefix: never read past the buffer.
    if (length >= kDropPrefixLength && std::memcmp(buffer, kDropPrefix, kDropPrefixLength) == 0) {
        return static_cast<ssize_t>(length);
    }
    auto* original = static_cast<FILE*>(cookie);
    size_t written = std::fwrite(buffer, 1, length, original);
    std::fflush(original);
    if (written == 0 && length > 0) {
        return -1;
    }
    return static_cast<ssize_t>(written);
}

bool LXInstallStderrFilter() {
    int fd = ::dup(STDERR_FILENO);
    if (fd < 0) {
        return false;
    }
    FILE* original = ::fdopen(fd, "w");
    if (!original) {
        ::close(fd);
        return false;
    }
    std::setvbuf(original, nullptr, _IONBF, 0);
    cookie_io_functions_t functions{};
    functions.write = LXFilteredStderrWrite;
    FILE* filtered = ::fopencookie(original, "w", functions);
    if (!filtered) {
        std::fclose(original);
        return false;
    }
    // Unbuffered, so each write reaches the filter whole, as a write to fd 2 would.
    std::setvbuf(filtered, nullptr, _IONBF, 0);
    std::fflush(stderr);
    stderr = filtered;
    return true;
}
