#include "platform/log/Log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr const char* kSyslogSocket = "/dev/log";

struct Capture {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool syslogOpen = false;
    bool syslogMissing = false;  // the socket did not answer: never asked again
};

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

void wayfel_log::write(const char* prettyFunction, int line, std::string message, Level level) {
    std::string text = fmt::format("{} [Line {}] {}", Log::functionName(prettyFunction), line, message);
    Capture& c = capture();
    {
        std::lock_guard lock(c.mutex);
        c.lines.push_back(text);
        while (c.lines.size() > Log::kCaptureLimit) {
            c.lines.pop_front();
        }
        if (level != Level::Debug && g_syslogEnabled.load() && openSyslogLocked(c)) {
            syslog(LOG_NOTICE, "%s", text.c_str());
        }
    }
    if (g_echo.load()) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

std::vector<std::string> Log::lines() {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    return {c.lines.begin(), c.lines.end()};
}

void Log::clear() {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    c.lines.clear();
}

bool Log::contains(std::string_view fragment) {
    Capture& c = capture();
    std::lock_guard lock(c.mutex);
    for (const auto& l : c.lines) {
        if (l.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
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
