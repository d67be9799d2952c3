#pragma once
// Diagnostic log. Every line starts "<function> [Line <n>] " and goes to the
// system log (syslog, ident "wayfel") and to an in-memory capture that tests
// and the host read back. Debug lines (LXLogDebug: what happens on every
// redraw or fix) stay in the capture and the echo and never reach the system
// log. When the machine has no system log socket, the log finds that out once
// and stops sending to it. Callable from any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace wayfel_log {
enum class Level { Debug, Notice };
void write(const char* prettyFunction, int line, std::string message, Level level = Level::Notice);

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

// LXLog("could not read {}", path): fmt-style placeholders, arguments are data.
#define LXLog(message, ...)                            \
    ::wayfel_log::write(__PRETTY_FUNCTION__, __LINE__, \
                        ::fmt::format(::wayfel_log::ownMessage(message) __VA_OPT__(, ) __VA_ARGS__))
#define LXLogDebug(message, ...)                                                                     \
    ::wayfel_log::write(__PRETTY_FUNCTION__, __LINE__,                                               \
                        ::fmt::format(::wayfel_log::ownMessage(message) __VA_OPT__(, ) __VA_ARGS__), \
                        ::wayfel_log::Level::Debug)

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
