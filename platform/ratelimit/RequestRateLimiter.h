#pragma once
// Keeps requests to an outside service within a budget, in fixed windows:
// the first request counted when no window is open opens one of `interval`
// seconds, timed on the main run loop from that request; while `limit`
// requests have been counted in the open window the limit is reached; when
// the window ends the count returns to zero and the next request counted
// opens a new one. Only counted requests open windows: asking is free.
//
// Main thread only.

#include <cstdint>
#include <optional>

#include "platform/dispatch/RunLoop.h"

class RequestRateLimiter {
public:
    RequestRateLimiter(int64_t limit, double interval);
    ~RequestRateLimiter();
    RequestRateLimiter(const RequestRateLimiter&) = delete;
    RequestRateLimiter& operator=(const RequestRateLimiter&) = delete;

    bool isLimitReached() const;
    // Counts one request (opening a window when none is open).
    void countRequest();
    // Closes the window at once and forgets the count.
    void reset();

    int64_t limit() const { return m_limit; }
    double interval() const { return m_interval; }
    int64_t count() const { return m_count; }
    // When the open window ends (main-clock seconds since 1970); nullopt without one.
    std::optional<double> windowEnd() const { return m_windowEnd; }

private:
    const int64_t m_limit;
    const double m_interval;
    int64_t m_count = 0;
    std::optional<double> m_windowEnd;
    RunLoop::ItemId m_timer = 0;
    uint64_t m_loop = 0;  // the loop the timer was posted on (tests replace the main loop)
};
