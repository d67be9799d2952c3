/*
 * Counts requests in a fixed window that opens on the first request and lasts m_interval seconds.
 * A timer on the main run loop closes the window, and isLimitReached is true while m_count has
 * reached m_limit in an open window.
 */
#include "platform/ratelimit/RequestRateLimiter.h"

RequestRateLimiter::RequestRateLimiter(int64_t limit, double interval)
    : m_limit(limit), m_interval(interval) {}

RequestRateLimiter::~RequestRateLimiter() {
    reset();
}

bool RequestRateLimiter::isLimitReached() const {
    // A window left on a main loop that has since been replaced never closes: it counts as closed.
    return m_windowEnd && RunLoop::main().instanceId() == m_loop && m_count >= m_limit;
}

void RequestRateLimiter::countRequest() {
    RunLoop& loop = RunLoop::main();
    if (!m_windowEnd || loop.instanceId() != m_loop) {
        reset();
        m_windowEnd = loop.now() + m_interval;
        m_loop = loop.instanceId();
        // With limit 3 and interval 10, requests at 0, 1 and 2 s reach the limit until this fires
        // at 10 s; the destructor's reset cancels it, because it captures this.
        m_timer = loop.postAfter(m_interval, [this] {
            m_timer = 0;
            m_count = 0;
            m_windowEnd.reset();
        });
    }
    ++m_count;
}

void RequestRateLimiter::reset() {
    // A timer id from a replaced main loop is not cancelled on the current one.
    if (m_timer != 0 && RunLoop::main().instanceId() == m_loop) {
        RunLoop::main().cancel(m_timer);
    }
    m_timer = 0;
    m_count = 0;
    m_windowEnd.reset();
}
