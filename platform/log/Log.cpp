#include "platform/log/Log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr const char* kSyslogSocket = "/dev/log";

// A line longer than this gives its slot's storage back when a shorter one
// takes the slot, so one huge line cannot keep its size for ever.
constexpr size_t kReusedLineCapacity = 1024;

// The newest lines, in a ring whose texts keep their storage from one line
// to the next: once warm, capturing a line copies it and allocates nothing.
struct Capture {
    std::mutex mutex;
    static constexpr size_t kSize = Log::kCaptureLimit;
    std::vector<std::string> ring = std::vector<std::string>(kSize);
    size_t oldest = 0;  // the slot of the oldest line held
    size_t count = 0;
    bool syslogOpen = false;
    bool syslogMissing = false;  // the socket did not answer: never asked again

    void push(std::string_view text) {
        std::string& slot = ring[(oldest + count) % kSize];
        if (slot.capacity() > kReusedLineCapacity && text.size() <= kReusedLineCapacity) {
            slot = std::string(text);
        } else {
            slot.assign(text);
        }
        if (count < kSize) {
            ++count;
        } else {
            oldest = (oldest + 1) % kSize;
        }
    }
    template <typename F>
    void forEach(F&& f) const {
        for (size_t i = 0; i < count; ++i) {
            f(ring[(oldest + i) % kSize]);
        }
    }
};

// Set when the thread's buffer is gone (the thread, or the process, is
// ending): lines written by destructors after that build their own.
thread_local bool t_lineBufferGone = false;

struct LineBuffer {
    fmt::memory_buffer buffer;
    bool inUse = false;
    ~LineBuffer() { t_lineBufferGone = true; }
};

thread_local LineBuffer t_lineBuffer;

// Whether the system log's socket takes a connection. Without one the C
// library's syslog() would try to connect again for every line.
bool syslogSocketAnswers() {
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, kSyslogSocket, sizeof address.sun_path - 1);
    const bool answers = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return answers;
}

// Under the capture's lock: opens the system log on first use; false when it isn't there.
bool openSyslogLocked(Capture& c) {
    if (!c.syslogOpen && !c.syslogMissing) {
        if (syslogSocketAnswers()) {
            openlog("wayfel", LOG_PID | LOG_NDELAY, LOG_USER);
            c.syslogOpen = true;
        } else {
            c.syslogMissing = true;
        }
    }
    return c.syslogOpen;
}

Capture& capture() {
    static Capture* c = new Capture;  // never destroyed: threads may still log during exit
    return *c;
}

std::atomic<bool> g_syslogEnabled{true};
std::atomic<bool> g_echo{false};

}  // namespace

std::string Log::functionName(std::string_view pretty) {
    // Drop the parameter list (the first '(' not inside a template argument)
    // and the return type (everything up to the last space outside <>).
    int depth = 0;
    size_t end = pretty.size();
    for (size_t i = 0; i < pretty.size(); ++i) {
        char c = pretty[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    std::string_view head = pretty.substr(0, end);
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (c == ' ' && depth == 0) {
            start = i + 1;
        }
    }
    std::string name(head.substr(start));
    // Anonymous namespaces only add noise to a log line.
    static constexpr std::string_view kAnonymous = "{anonymous}::";
    for (size_t at; (at = name.find(kAnonymous)) != std::string::npos;) {
        name.erase(at, kAnonymous.size());
    }
    return name;
}

namespace {

// Text that lives until the process ends; its one pointer stays in the caller's static.
std::string_view keptForever(const std::string& text) {
    char* kept = new char[text.size()];
    std::memcpy(kept, text.data(), text.size());
    return {kept, text.size()};
}

}  // namespace

wayfel_log::Site::Site(const char* prettyFunction, int line)
    : m_prefix(keptForever(fmt::format("{} [Line {}] ", Log::functionName(prettyFunction), line))) {}

fmt::memory_buffer* wayfel_log::lineBuffer() {
    if (t_lineBufferGone || t_lineBuffer.inUse) {
        return nullptr;
    }
    t_lineBuffer.inUse = true;
    return &t_lineBuffer.buffer;
}

void wayfel_log::releaseLineBuffer() {
    t_lineBuffer.inUse = false;
    // A huge line's storage is not kept for the thread's whole life.
    if (t_lineBuffer.buffer.capacity() > kReusedLineCapacity) {
        t_lineBuffer.buffer = fmt::memory_buffer();
    }
}

void wayfel_log::emit(std::string_view text, Level level) {
    Capture& c = capture();
    {
        std::lock_guard lock(c.mutex);
        c.push(text);
        if (level != Level::Debug && g_syslogEnabled.load(std::memory_order_relaxed) && openSyslogLocked(c)) {
            syslog(LOG_NOTICE, "%.*s", static_cast<int>(text.size()), text.data());
        }
    }
    if (g_echo.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

void wayfel_log::write(const char* prettyFunction, int line, std::string_view message, Level level) {
    emit(fmt::format("{} [Line {}] {}", Log::functionName(prettyFunction), line, message), level);
}

std::vector<std::string> Log::lines() {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    std::vector<std::string> lines;
    lines.reserve(c.count);
    c.forEach([&](const std::string& line) { lines.push_back(line); });
    return lines;
}

void Log::clear() {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    c.oldest = 0;
    c.count = 0;
}

bool Log::contains(std::string_view fragment) {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    bool found = false;
    c.forEach([&](const std::string& line) { found = found || line.find(fragment) != std::string::npos; });
    return found;
}

void Log::setSyslogEnabled(bool enabled) {
    g_syslogEnabled = enabled;
}
bool Log::sendsToSyslog() {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    return g_syslogEnabled.load() && openSyslogLocked(c);
}

void Log::setEchoToStderr(bool enabled) {
    g_echo = enabled;
}
