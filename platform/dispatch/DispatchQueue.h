#pragma once
// Dispatch queues: the main queue (the main run loop), global concurrent
// queues and named serial queues on their own threads. async/asyncAfter/sync
// may be called from any thread. Delays are measured on the main run loop's
// clock, so they follow virtual time under test.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Priority { Background, Low, Default, High };
    using Function = std::function<void()>;

    static DispatchQueue& main();
    static DispatchQueue& global(Priority priority = Priority::Default);
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return m_label; }
    bool isMain() const { return m_kind == Kind::Main; }

    void async(Function fn);
    void asyncAfter(double delay, Function fn);
    // Runs `fn` on this queue and waits. On the queue's own thread (or the main
    // queue from the main thread) it runs at once instead of deadlocking.
    void sync(Function fn);
    // Serial queues: runs `fn` on this queue from the calling thread when
    // nothing is queued or running on it, as a synchronous dispatch to an idle
    // queue does: in order after everything queued before, never beside
    // another of its items, isCurrent() true inside, and no thread woken.
    // False, with nothing run, when the queue is busy (or not serial).
    bool runHereIfIdle(const Function& fn);
    // True when the calling code is running on this queue.
    bool isCurrent() const;

    // Blocks until every item queued so far on this queue has run (tests).
    void drain();

private:
    enum class Kind { Main, Serial, Concurrent };
    DispatchQueue(Kind kind, std::string label, int threads);
    void workerLoop();

    const Kind m_kind;
    const std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idle;
    std::deque<Function> m_queue;
    std::vector<std::thread> m_threads;
    int m_running = 0;
    bool m_stopping = false;
};

// dispatch_once with a reset for tests.
class DispatchOnce {
public:
    void run(const std::function<void()>& fn);
    void reset();

private:
    std::mutex m_mutex;
    bool m_done = false;
};

// A counting semaphore. wait() on the main thread keeps servicing synchronous
// hops to the main queue while it blocks.
class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0) : m_value(value) {}
    void signal();
    void wait();
    // Waits at most `seconds` of wall time; false on timeout.
    bool waitFor(double seconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_value;
};
