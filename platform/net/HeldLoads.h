#pragma once
// For tests and the host: a service that does not answer. The URL loads the
// installed matcher picks (by their request, when they start) are held before
// anything is sent, and the main run loop does not wait for them, so a test
// or a scenario goes on and sees them loading. A held load's timeout runs on
// the main loop's clock (the virtual one under test) and ends it as timed
// out; release() sends the held loads on and holds no more. Answers from the
// URL cache are never held.
//
// Threads: hold(), release(), drop() and count() on the main thread. The rest
// is NSURLConnection's: matches() from any thread; park() and forget() on the
// main thread; wait() on a background queue's item (the blocking form),
// which hands its share of the loop's background work back while it waits,
// so the loop must be run (not waited on synchronously) for it to end.

#include <cstddef>
#include <functional>

#include "platform/net/NSURLRequest.h"

class HeldLoads {
public:
    using Matcher = std::function<bool(const NSURLRequest&)>;

    // Null holds nothing more (what is held stays held).
    static void hold(Matcher matches);
    static void release();
    // Loads held and not yet ended.
    static size_t count();
    // The process ends: what is held is dropped unanswered (a blocking load
    // fails as cancelled); the matcher stays, as the service does.
    static void drop();

    static bool matches(const NSURLRequest& request);
    // An asynchronous load is held: `resume` runs at release, `expire` once
    // `timeout` seconds pass first. `owner` names it for forget().
    static void park(const void* owner, double timeout, std::function<void()> resume,
                     std::function<void()> expire);
    // The load was cancelled: neither runs.
    static void forget(const void* owner);

    enum class Outcome { Released, TimedOut, Dropped };
    // A blocking load is held: returns when it is released, times out or is dropped.
    static Outcome wait(double timeout);
};
