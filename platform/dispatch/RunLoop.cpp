#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>

#include "platform/log/Log.h"

namespace {

std::unique_ptr<RunLoop>& mainSlot() {
    static std::unique_ptr<RunLoop> loop;
    return loop;
}

std::mutex& mainSlotMutex() {
    static std::mutex m;
    return m;
}

uint64_t nextInstanceId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

RunLoop& RunLoop::main() {
    std::lock_guard lock(mainSlotMutex());
    auto& slot = mainSlot();
    if (!slot) {
        slot = std::make_unique<RunLoop>(ClockMode::Virtual, kDefaultStartTime);
    }
    return *slot;
}

void RunLoop::resetMain(ClockMode mode, double startTime) {
    RunLoop* current = nullptr;
    {
        std::lock_guard lock(mainSlotMutex());
        current = mainSlot().get();
    }
    if (current && current->isMainThread()) {
        // Background work may still hop to the old loop; let it land first.
        // (Not under the slot lock: the workers reach the loop through main().)
        current->waitServicingHops([current] {
            std::lock_guard inner(current->m_mutex);
            return current->m_background == 0;
        });
    }
    std::unique_ptr<RunLoop> fresh = std::make_unique<RunLoop>(mode, startTime);
    std::unique_ptr<RunLoop> old;
    {
        std::lock_guard lock(mainSlotMutex());
        old = std::move(mainSlot());
        mainSlot() = std::move(fresh);
    }
    // Destroyed outside the slot lock: dropped items may own objects whose
    // destructors post to the new loop.
    old.reset();
}

RunLoop::RunLoop(ClockMode mode, double startTime)
    : m_mode(mode),
      m_instanceId(nextInstanceId()),
      m_mainThread(std::this_thread::get_id()),
      m_virtualNow(startTime),
      m_realOffset(startTime - steadySeconds()) {}

double RunLoop::wallClockNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

RunLoop::~RunLoop() {
    Items items;
    std::vector<Function> hops;
    {
        std::lock_guard lock(m_mutex);
        items.swap(m_items);
        hops.swap(m_hops);
        m_index.clear();
        m_byTarget.clear();
        m_observers.clear();
    }
    // Hops are run rather than dropped: a background thread is blocked on each.
    for (auto& hop : hops) {
        hop();
    }
}

double RunLoop::realNow() const {
    return steadySeconds() + m_realOffset;
}

double RunLoop::now() const {
    if (m_mode == ClockMode::Real) {
        return realNow();
    }
    std::lock_guard lock(m_mutex);
    return m_virtualNow;
}

RunLoop::ItemId RunLoop::enqueueLocked(double due, Function fn, const void* target, std::string tag,
                                       double interval) {
    ItemId id = m_nextId++;
    Key key{due, m_nextSeq++};
    // Work due before everything pending (a debounce among far timers) or after it goes in
    // without a search through the queue.
    const Items::iterator hint =
        !m_items.empty() && key < m_items.begin()->first ? m_items.begin() : m_items.end();
    indexLocked(m_items.emplace_hint(hint, key,
                                     Item{id, due, key.second, std::move(fn), target, std::move(tag), interval, {}}));
    return id;
}

RunLoop::ItemId RunLoop::post(Function fn, const void* target, std::string tag) {
    return postAfter(0, std::move(fn), target, std::move(tag));
}

RunLoop::ItemId RunLoop::postAfter(double delay, Function fn, const void* target, std::string tag) {
    if (!(delay > 0)) {
        delay = 0;  // negative or NaN delays mean "now"
    }
    ItemId id;
    {
        std::lock_guard lock(m_mutex);
        double base = m_mode == ClockMode::Real ? realNow() : m_virtualNow;
        id = enqueueLocked(base + delay, std::move(fn), target, std::move(tag), 0);
    }
    m_wake.notify_all();
    return id;
}

RunLoop::ItemId RunLoop::postAt(double time, Function fn, const void* target, std::string tag) {
    ItemId id;
    {
        std::lock_guard lock(m_mutex);
        double base = m_mode == ClockMode::Real ? realNow() : m_virtualNow;
        id = enqueueLocked(time > base ? time : base, std::move(fn), target, std::move(tag), 0);
    }
    m_wake.notify_all();
    return id;
}

RunLoop::ItemId RunLoop::scheduleTimer(double interval, bool repeats, Function fn) {
    if (!(interval > 0)) {
        interval = 0.0001;  // the platform clamps non-positive intervals to a tiny one
    }
    ItemId id;
    {
        std::lock_guard lock(m_mutex);
        double base = m_mode == ClockMode::Real ? realNow() : m_virtualNow;
        id = enqueueLocked(base + interval, std::move(fn), nullptr, {}, repeats ? interval : 0);
    }
    m_wake.notify_all();
    return id;
}

bool RunLoop::cancel(ItemId id) {
    Function dropped;  // destroyed outside the lock
    std::lock_guard lock(m_mutex);
    if (id != 0 && id == m_runningTimer) {
        m_runningTimerCancelled = true;
        return true;
    }
    auto it = m_index.find(id);
    if (it == m_index.end()) {
        return false;
    }
    Items::iterator item = it->second;
    unindexLocked(item->second);
    dropped = std::move(item->second.fn);
    m_items.erase(item);
    return true;
}

void RunLoop::indexLocked(Items::iterator item) {
    Item& entry = item->second;
    m_index.emplace(entry.id, item);
    if (entry.target) {
        std::list<ItemId>& ids = m_byTarget[entry.target];
        entry.targetEntry = ids.insert(ids.end(), entry.id);
    }
}

void RunLoop::unindexLocked(const Item& item) {
    m_index.erase(item.id);
    if (item.target) {
        auto ids = m_byTarget.find(item.target);
        ids->second.erase(item.targetEntry);
        if (ids->second.empty()) {
            m_byTarget.erase(ids);
        }
    }
}

// Walks only the target's own items.
size_t RunLoop::cancelTargetLocked(const void* target, const std::string* tag, std::vector<Function>& dropped) {
    auto ids = m_byTarget.find(target);
    if (ids == m_byTarget.end()) {
        return 0;
    }
    std::vector<Items::iterator> matching;
    for (ItemId id : ids->second) {
        Items::iterator item = m_index.at(id);
        if (!tag || item->second.tag == *tag) {
            matching.push_back(item);
        }
    }
    for (Items::iterator item : matching) {
        unindexLocked(item->second);  // may drop the target's list: not touched after this
        dropped.push_back(std::move(item->second.fn));
        m_items.erase(item);
    }
    return matching.size();
}

size_t RunLoop::cancelTarget(const void* target) {
    if (!target) {
        return 0;
    }
    std::vector<Function> dropped;  // destroyed outside the lock
    std::lock_guard lock(m_mutex);
    return cancelTargetLocked(target, nullptr, dropped);
}

size_t RunLoop::cancelTarget(const void* target, const std::string& tag) {
    if (!target) {
        return 0;
    }
    std::vector<Function> dropped;  // destroyed outside the lock
    std::lock_guard lock(m_mutex);
    return cancelTargetLocked(target, &tag, dropped);
}

bool RunLoop::isPending(ItemId id) const {
    std::lock_guard lock(m_mutex);
    return m_index.count(id) > 0 || (id != 0 && id == m_runningTimer && !m_runningTimerCancelled);
}

RunLoop::ItemId RunLoop::addTurnObserver(Function fn) {
    std::lock_guard lock(m_mutex);
    ItemId id = m_nextId++;
    m_observers.emplace_back(id, std::move(fn));
    return id;
}

void RunLoop::removeTurnObserver(ItemId id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [id](const auto& o) { return o.first == id; });
}

std::optional<RunLoop::Item> RunLoop::popDueLocked(double limit) {
    if (m_items.empty() || m_items.begin()->first.first > limit) {
        return std::nullopt;
    }
    unindexLocked(m_items.begin()->second);
    auto node = m_items.extract(m_items.begin());
    return std::move(node.mapped());
}

bool RunLoop::runHopsLocked(std::unique_lock<std::mutex>& lock) {
    if (m_hops.empty()) {
        return false;
    }
    std::vector<Function> hops;
    hops.swap(m_hops);
    lock.unlock();
    for (auto& hop : hops) {
        hop();
    }
    lock.lock();
    return true;
}

void RunLoop::runObservers() {
    std::vector<std::pair<ItemId, Function>> observers;
    {
        std::lock_guard lock(m_mutex);
        observers = m_observers;
    }
    for (auto& [id, fn] : observers) {
        bool stillRegistered;
        {
            std::lock_guard lock(m_mutex);
            stillRegistered = std::any_of(m_observers.begin(), m_observers.end(),
                                          [id = id](const auto& o) { return o.first == id; });
        }
        if (stillRegistered) {
            fn();
        }
    }
}

// Runs turn after turn until nothing at or before `limit` is due and no
// background work is in flight. Under the virtual clock each turn first moves
// the clock (never backwards) to the earliest due item, so work runs at its
// own due time; the observers close every turn.
size_t RunLoop::runTurnsAt(double limit) {
    size_t ran = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            runHopsLocked(lock);
            if (m_mode == ClockMode::Virtual && !m_items.empty()) {
                double due = m_items.begin()->first.first;
                if (due <= limit && due > m_virtualNow) {
                    m_virtualNow = due;
                }
            }
        }
        ran += runDueItems(limit);
        runObservers();

        std::unique_lock lock(m_mutex);
        double horizon = m_mode == ClockMode::Virtual ? m_virtualNow : std::min(limit, realNow());
        bool dueNow = !m_items.empty() && m_items.begin()->first.first <= horizon;
        if (dueNow || !m_hops.empty()) {
            continue;
        }
        if (m_background > 0) {
            // Wait for background work to finish, or for anything it hands us.
            m_wake.wait(lock, [&] {
                double h = m_mode == ClockMode::Virtual ? m_virtualNow : std::min(limit, realNow());
                return m_background == 0 || !m_hops.empty() ||
                       (!m_items.empty() && m_items.begin()->first.first <= h);
            });
            continue;
        }
        if (m_mode == ClockMode::Virtual && !m_items.empty() && m_items.begin()->first.first <= limit) {
            continue;  // a later instant within the limit
        }
        return ran;
    }
}

// One turn's items: everything due at the current instant, including what
// those items post for "now" (equal due times keep posting order).
size_t RunLoop::runDueItems(double limit) {
    size_t ran = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        runHopsLocked(lock);
        double horizon = m_mode == ClockMode::Virtual ? m_virtualNow : std::min(limit, realNow());
        std::optional<Item> item = popDueLocked(horizon);
        if (!item) {
            return ran;
        }
        if (item->interval > 0) {
            m_runningTimer = item->id;
            m_runningTimerCancelled = false;
        }
        lock.unlock();
        item->fn();
        ++ran;
        lock.lock();
        if (item->interval > 0) {
            bool cancelled = m_runningTimerCancelled;
            m_runningTimer = 0;
            if (cancelled) {
                Function done = std::move(item->fn);
                lock.unlock();
                done = nullptr;
                lock.lock();
            } else {
                double current = m_mode == ClockMode::Real ? realNow() : m_virtualNow;
                double next = item->due + item->interval;
                if (next <= current) {
                    // Fell behind: skip the missed firings, stay on the timer's grid.
                    double missed = std::floor((current - item->due) / item->interval);
                    next = item->due + (missed + 1) * item->interval;
                }
                Key key{next, m_nextSeq++};
                item->due = next;
                item->seq = key.second;
                indexLocked(m_items.emplace(key, std::move(*item)).first);
            }
        } else {
            Function done = std::move(item->fn);
            lock.unlock();
            done = nullptr;  // captured objects die outside the lock
            lock.lock();
        }
    }
}

size_t RunLoop::runUntilIdle() {
    double limit = m_mode == ClockMode::Virtual ? now() : realNow();
    return runTurnsAt(limit);
}

void RunLoop::advance(double seconds) {
    if (!(seconds > 0)) {
        runUntilIdle();
        return;
    }
    advanceTo(now() + seconds);
}

void RunLoop::advanceTo(double time) {
    if (m_mode == ClockMode::Real) {
        runFor(time - now());
        return;
    }
    runTurnsAt(time);
    std::lock_guard lock(m_mutex);
    if (time > m_virtualNow) {
        m_virtualNow = time;
    }
}

size_t RunLoop::runOnce(double timeout) {
    if (m_mode == ClockMode::Virtual) {
        return runUntilIdle();
    }
    {
        std::unique_lock lock(m_mutex);
        double deadline = realNow() + std::max(0.0, timeout);
        for (;;) {
            double current = realNow();
            if (!m_hops.empty() || (!m_items.empty() && m_items.begin()->first.first <= current) ||
                current >= deadline) {
                break;
            }
            double until = deadline;
            if (!m_items.empty()) {
                until = std::min(until, m_items.begin()->first.first);
            }
            m_wake.wait_for(lock, std::chrono::duration<double>(until - current));
        }
    }
    return runTurnsAt(realNow());
}

void RunLoop::runFor(double seconds) {
    if (m_mode == ClockMode::Virtual) {
        advance(seconds);
        return;
    }
    double deadline = realNow() + std::max(0.0, seconds);
    do {
        runOnce(deadline - realNow());
    } while (realNow() < deadline);
}

std::optional<double> RunLoop::nextDueTime() const {
    std::lock_guard lock(m_mutex);
    if (m_items.empty()) {
        return std::nullopt;
    }
    return m_items.begin()->first.first;
}

size_t RunLoop::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

void RunLoop::performSync(Function fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_hops.push_back([&] {
            fn();
            done.set_value();
        });
    }
    m_wake.notify_all();
    finished.wait();
}

void RunLoop::beginBackgroundWork() {
    std::lock_guard lock(m_mutex);
    ++m_background;
}

void RunLoop::endBackgroundWork() {
    // Notified under the lock: a waiter that sees the count reach zero may
    // destroy the loop (resetMain) as soon as it can take the lock again.
    std::lock_guard lock(m_mutex);
    --m_background;
    m_wake.notify_all();
}

void RunLoop::waitServicingHops(const std::function<bool()>& done) {
    for (;;) {
        if (done()) {
            return;
        }
        std::unique_lock lock(m_mutex);
        if (runHopsLocked(lock)) {
            continue;
        }
        // Woken by hops, by posts and by the end of background work; the short
        // timeout covers conditions that change without telling this loop.
        m_wake.wait_for(lock, std::chrono::milliseconds(2));
    }
}
