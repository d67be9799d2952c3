#pragma once
// SIGTERM, SIGINT and SIGHUP end a host run the way the end of its script
// does: the scenario stops at its next command (an interactive prompt or a
// script read from standard input stops while waiting for a line, a real-time
// wait within a fifth of a second, a page's running script within a slice of
// its CPU time, its page stopped), the app writes what it would have written,
// the temporary data folder goes, and then the process ends of the signal,
// as if it had not been caught.
//
// Nothing runs in a signal handler: install() blocks the three signals and a
// thread of its own takes them with sigwait, so the run's own thread does all
// the work between commands. A second signal while the run is stuck in a
// command, or five seconds without the run ending, ends the process from that
// thread at once, after the cleanup (which runs once, whichever end comes
// first).
//
// install() must be the first thing main() does, before any thread exists:
// every thread inherits the blocked signals from the one that makes it. The
// rest may be called from any thread; in-process tests never install.

#include <functional>
#include <streambuf>

class HostSignals {
public:
    static void install();
    static bool installed();
    // The signal that asked the run to stop; 0 while none has.
    static int stopRequested();

    // What must happen however the run ends (removing the temporary data
    // folder). runCleanup() runs it once and forgets it; it waits for a
    // cleanup already running on another thread.
    static void setCleanup(std::function<void()> cleanup);
    static void runCleanup();

    // Ends the process of `signal` with its default action.
    [[noreturn]] static void endOf(int signal);
};

// A file descriptor read for std::istream that gives end of input once a
// stop is requested, instead of waiting for a line that may never come.
class StoppableInput : public std::streambuf {
public:
    explicit StoppableInput(int fd) : m_fd(fd) {}

protected:
    int_type underflow() override;

private:
    int m_fd;
    char m_buffer[4096];
};
