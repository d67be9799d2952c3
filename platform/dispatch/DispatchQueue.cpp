#include "platform/dispatch/DispatchQueue.h"

#include <chrono>

#include "platform/dispatch/RunLoop.h"

namespace {

// The queue whose item the current thread is running, for isCurrent() and
// for running sync() inline instead of deadlocking on oneself.
thread_local const DispatchQueue* t_currentQueue = nullptr;

}  // namespace

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue* queue = new DispatchQueue(Kind::Main, "com.apple.main-thread", 0);
    return *queue;
}

DispatchQueue& DispatchQueue::global(Priority priority) {
    // Leaked on purpose: worker threads may still be finishing items at exit.
    static DispatchQueue* queues[] = {
        new DispatchQueue(Kind::Concurrent, "global.background", 2),
        new DispatchQueue(Kind::Concurrent, "global.low", 2),
        new DispatchQueue(Kind::Concurrent, "global.default", 4),
        new DispatchQueue(Kind::Concurrent, "global.high", 2),
    };
    return *queues[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Serial, std::move(label), 1));
}

DispatchQueue::DispatchQueue(Kind kind, std::string label, int threads)
    : m_kind(kind), m_label(std::move(label)) {
    for (int i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { workerLoop(); });
    }
}

DispatchQueue::~DispatchQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    for (auto& t : m_threads) {
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();  // the last owner let go from one of our own items
        } else if (t.joinable()) {
            t.join();
        }
    }
}

void DispatchQueue::workerLoop() {
    t_currentQueue = this;
    for (;;) {
        Function fn;
        {
            std::unique_lock lock(m_mutex);
            // A serial queue's item may be running on another thread (runHereIfIdle): wait for it.
            m_cv.wait(lock, [&] {
                return (m_stopping && m_queue.empty()) ||
                       (!m_queue.empty() && (m_kind != Kind::Serial || m_running == 0));
            });
            if (m_queue.empty()) {
                return;  // stopping, and everything queued has run
            }
            fn = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_running;
        }
        fn();
        fn = nullptr;
        {
            std::lock_guard lock(m_mutex);
            --m_running;
        }
        m_idle.notify_all();
        RunLoop::main().endBackgroundWork();
    }
}

void DispatchQueue::async(Function fn) {
    if (m_kind == Kind::Main) {
        RunLoop::main().post(std::move(fn));
        return;
    }
    RunLoop::main().beginBackgroundWork();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(fn));
    }
    m_cv.notify_one();
}

void DispatchQueue::asyncAfter(double delay, Function fn) {
    if (m_kind == Kind::Main) {
        RunLoop::main().postAfter(delay, std::move(fn));
        return;
    }
    // The delay runs on the main clock; the work then joins this queue.
    std::weak_ptr<DispatchQueue> weak = weak_from_this();
    bool owned = !weak.expired();
    RunLoop::main().postAfter(delay, [this, weak, owned, fn = std::move(fn)]() mutable {
        if (!owned) {
            async(std::move(fn));  // a global queue: lives for the whole process
        } else if (auto queue = weak.lock()) {
            queue->async(std::move(fn));
        }
    });
}

void DispatchQueue::sync(Function fn) {
    if (m_kind == Kind::Main) {
        RunLoop::main().performSync(std::move(fn));
        return;
    }
    if (isCurrent()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    async([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_all();
    });
    RunLoop& loop = RunLoop::main();
    if (loop.isMainThread()) {
        // The item may hop back to the main queue synchronously: keep serving those hops.
        loop.waitServicingHops([&] {
            std::lock_guard lock(doneMutex);
            return done;
        });
    } else {
        std::unique_lock lock(doneMutex);
        doneCv.wait(lock, [&] { return done; });
    }
}

bool DispatchQueue::runHereIfIdle(const Function& fn) {
    if (m_kind != Kind::Serial) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || !m_queue.empty() || m_running > 0) {
            return false;
        }
        ++m_running;  // the queue's own thread waits for this item like for one of its own
    }
    const DispatchQueue* outer = t_currentQueue;
    t_currentQueue = this;
    fn();
    t_currentQueue = outer;
    bool queuedMeanwhile = false;
    {
        std::lock_guard lock(m_mutex);
        --m_running;
        queuedMeanwhile = !m_queue.empty() || m_stopping;
    }
    m_idle.notify_all();
    // The worker sleeps until there is something to run: waking it for
    // nothing would cost a system call and two thread switches per item.
    if (queuedMeanwhile) {
        m_cv.notify_all();
    }
    return true;
}

bool DispatchQueue::isCurrent() const {
    if (m_kind == Kind::Main) {
        return RunLoop::main().isMainThread();
    }
    return t_currentQueue == this;
}

void DispatchQueue::drain() {
    if (m_kind == Kind::Main) {
        RunLoop::main().runUntilIdle();
        return;
    }
    auto idle = [&] { return m_queue.empty() && m_running == 0; };
    RunLoop& loop = RunLoop::main();
    if (loop.isMainThread()) {
        loop.waitServicingHops([&] {
            std::lock_guard lock(m_mutex);
            return idle();
        });
    } else {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, idle);
    }
}

void DispatchOnce::run(const std::function<void()>& fn) {
    std::lock_guard lock(m_mutex);
    if (!m_done) {
        fn();
        m_done = true;
    }
}

void DispatchOnce::reset() {
    std::lock_guard lock(m_mutex);
    m_done = false;
}

void DispatchSemaphore::signal() {
    // Notified under the lock: the waiter may destroy the semaphore (often a
    // local) as soon as it takes the count.
    std::lock_guard lock(m_mutex);
    ++m_value;
    m_cv.notify_one();
}

void DispatchSemaphore::wait() {
    RunLoop& loop = RunLoop::main();
    if (loop.isMainThread()) {
        loop.waitServicingHops([&] {
            std::lock_guard lock(m_mutex);
            if (m_value > 0) {
                --m_value;
                return true;
            }
            return false;
        });
        return;
    }
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_value > 0; });
    --m_value;
}

bool DispatchSemaphore::waitFor(double seconds) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                       [&] { return m_value > 0; })) {
        return false;
    }
    --m_value;
    return true;
}
