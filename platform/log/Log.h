#pragma once
// Diagnostic log. Every line starts "<function> [Line <n>] " and goes to the
// system log (syslog, ident "wayfel") and to an in-memory capture that tests
// and the host read back. Debug lines (LXLogDebug: what happens on every
// redraw or fix) stay in the capture and the echo and never reach the system
// log. When the machine has no system log socket, the log finds that out once
// and stops sending to it. Callable from any thread.
//
// Some lines are written for every fix and fence (the alarm test), so a line
// costs no allocation once the log has warmed up: each call site works out
// its "<function> [Line <n>] " once, the line is formatted into a buffer kept
// by the thread, and the capture is a ring of texts whose storage is reused.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace wayfel_log {

enum class Level { Debug, Notice };

// One call site: its line's start, "<function> [Line <n>] ", made once and
// never freed, so that destructors running at exit can still log there.
class Site {
public:
    Site(const char* prettyFunction, int line);
    std::string_view prefix() const { return m_prefix; }

private:
    std::string_view m_prefix;
};

// A buffer of the calling thread to build a line in, or nullptr while the
// thread is already building one (an argument's formatter that logs).
fmt::memory_buffer* lineBuffer();
void releaseLineBuffer();
// Hands a finished line to the capture, the system log and the echo.
void emit(std::string_view text, Level level);

template <typename... Args>
void log(const Site& site, Level level, fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer* shared = lineBuffer();
    fmt::memory_buffer own;
    fmt::memory_buffer& buffer = shared ? *shared : own;
    buffer.clear();
    buffer.append(site.prefix());
    fmt::format_to(fmt::appender(buffer), format, std::forward<Args>(args)...);
    emit(std::string_view(buffer.data(), buffer.size()), level);
    if (shared) {
        releaseLineBuffer();
    }
}

// A line from a call site known only at run time.
void write(const char* prettyFunction, int line, std::string_view message, Level level = Level::Notice);

// The log writes the function and line itself: a message that starts by
// giving them again would show them twice, so it does not compile.
template <size_t N>
consteval const char (&ownMessage(const char (&format)[N]))[N] {
    const std::string_view text(format, N - 1);
    for (std::string_view restated : {"{} [Line", "%s [Line", "[Line"}) {
        if (text.starts_with(restated)) {
            throw "the log writes the function and line itself";
        }
    }
    return format;
}

}  // namespace wayfel_log

// The call site's Site, made on its first line (one per site, and per
// instantiation in templates: the lambda's type is the site's own).
#define WAYFEL_LOG_SITE()                                                               \
    [](const char* wayfelLogFunction, int wayfelLogLine) -> const ::wayfel_log::Site& { \
        static const ::wayfel_log::Site site(wayfelLogFunction, wayfelLogLine);         \
        return site;                                                                    \
    }(__PRETTY_FUNCTION__, __LINE__)

// LXLog("could not read {}", path): fmt-style placeholders, arguments are data.
#define LXLog(message, ...)                                           \
    ::wayfel_log::log(WAYFEL_LOG_SITE(), ::wayfel_log::Level::Notice, \
                      ::wayfel_log::ownMessage(message) __VA_OPT__(, ) __VA_ARGS__)
#define LXLogDebug(message, ...)                                     \
    ::wayfel_log::log(WAYFEL_LOG_SITE(), ::wayfel_log::Level::Debug, \
                      ::wayfel_log::ownMessage(message) __VA_OPT__(, ) __VA_ARGS__)

class Log {
public:
    // The function name as the log shows it: "LXProjectSettings::appMode" for
    // "static int LXProjectSettings::appMode()".
    static std::string functionName(std::string_view prettyFunction);

    // Lines captured since the last clear(), oldest first; the capture keeps the
    // newest kCaptureLimit lines so that a long run cannot grow it without bound.
    static std::vector<std::string> lines();
    static void clear();
    static bool contains(std::string_view fragment);

    static void setSyslogEnabled(bool enabled);
    // Whether lines reach the system log: enabled, and its socket answered.
    static bool sendsToSyslog();
    // Also copy each line to standard error (the host's --verbose).
    static void setEchoToStderr(bool enabled);

    static constexpr size_t kCaptureLimit = 5000;
};
