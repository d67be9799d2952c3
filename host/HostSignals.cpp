#include "host/HostSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/web/JSContextHost.h"

namespace {

std::atomic<bool> g_installed{false};
std::atomic<int> g_stop{0};

// Held while the cleanup runs, so that the other end waits for it to finish.
std::mutex g_cleanupMutex;
std::function<void()> g_cleanup;

// How long a wait for input lasts before the stop flag is looked at again.
constexpr int kPollMilliseconds = 200;
// How long a run may take to end after the first signal.
constexpr time_t kGraceSeconds = 5;

sigset_t stoppingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void takeSignals(sigset_t set) {
    for (;;) {
        int signal = 0;
        if (g_stop.load() == 0) {
            if (sigwait(&set, &signal) != 0) {
                continue;
            }
            g_stop.store(signal);  // the run stops at its next look
            continue;
        }
        // A run that has not ended this long after the first signal is stuck in a
        // command (a page's script the engine cannot end): it ends now, as at a
        // second signal.
        const timespec grace{kGraceSeconds, 0};
        signal = sigtimedwait(&set, nullptr, &grace);
        if (signal < 0 && errno == EINTR) {
            continue;
        }
        HostSignals::runCleanup();
        HostSignals::endOf(signal > 0 ? signal : g_stop.load());
    }
}

}  // namespace

void HostSignals::install() {
    if (g_installed.exchange(true)) {
        return;
    }
    const sigset_t set = stoppingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(takeSignals, set).detach();
    // A page's script never looks for the next command: the web layer ends it.
    JSContextHost::setInterruptCheck([] { return g_stop.load() != 0; });
}

bool HostSignals::installed() {
    return g_installed.load();
}

int HostSignals::stopRequested() {
    return g_stop.load();
}

void HostSignals::setCleanup(std::function<void()> cleanup) {
    std::lock_guard lock(g_cleanupMutex);
    g_cleanup = std::move(cleanup);
}

void HostSignals::runCleanup() {
    std::lock_guard lock(g_cleanupMutex);
    if (g_cleanup) {
        auto cleanup = std::move(g_cleanup);
        g_cleanup = nullptr;
        cleanup();
    }
}

void HostSignals::endOf(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    // Sent to this thread, which no longer blocks it: the default action ends the process.
    pthread_kill(pthread_self(), signal);
    _exit(128 + signal);
}

StoppableInput::int_type StoppableInput::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    for (;;) {
        if (HostSignals::stopRequested()) {
            return traits_type::eof();
        }
        pollfd ready{m_fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kPollMilliseconds);
        if (polled < 0 && errno != EINTR) {
            return traits_type::eof();
        }
        if (polled <= 0) {
            continue;
        }
        const ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return traits_type::eof();
        }
        setg(m_buffer, m_buffer, m_buffer + n);
        return traits_type::to_int_type(*gptr());
    }
}
