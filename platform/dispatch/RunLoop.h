#pragma once
// The main run loop: the main queue, its clock, delayed work and timers.
//
// Time is seconds since 1970 (double). Under a virtual clock (tests, host
// scenarios) time moves only when a caller advances it; every due item then
// runs in due-time order, items with equal due times in posting order, and
// the clock reads each item's due time while it runs. Under the real clock
// (the host's interactive mode) the same queue is driven by wall time.
//
// A "turn" runs every item due at the current instant; then the turn
// observers run (layout passes hook in there), and anything they post that is
// already due runs in a further turn.
//
// Threads: post/cancel/now from any thread. Items and observers run on the
// thread that drives the loop (the main thread: the one that created it).
// While the loop waits for background queue work to finish, it keeps running
// main-queue items, so a background item that hops to the main queue
// synchronously never deadlocks against it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <list>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class RunLoop {
public:
    enum class ClockMode { Virtual, Real };
    using ItemId = uint64_t;
    using Function = std::function<void()>;

    // 2015-06-01T12:00:00Z: the default start of the virtual clock.
    static constexpr double kDefaultStartTime = 1433160000.0;

    static RunLoop& main();
    // The machine's wall clock, for starting a real-time loop at the present.
    static double wallClockNow();
    // Tests and the host: a fresh main loop driven by the calling thread. Work
    // still queued on the old loop is dropped; background work is waited for first.
    static void resetMain(ClockMode mode = ClockMode::Virtual, double startTime = kDefaultStartTime);

    RunLoop(ClockMode mode, double startTime);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    ClockMode clockMode() const { return m_mode; }
    // Distinct for every loop made in this process (addresses may be reused after a reset).
    uint64_t instanceId() const { return m_instanceId; }
    double now() const;

    // Work due now / after `delay` seconds. `target` and `tag` identify
    // perform-after-delay requests for cancelTarget (like cancelling a
    // selector's previous perform requests); both may be left empty.
    ItemId post(Function fn, const void* target = nullptr, std::string tag = {});
    ItemId postAfter(double delay, Function fn, const void* target = nullptr, std::string tag = {});
    // Work due at `time` on this loop's clock (now, when that has passed):
    // a chain of items each posting the next keeps to its times without drift.
    ItemId postAt(double time, Function fn, const void* target = nullptr, std::string tag = {});
    // A timer firing every `interval` seconds until cancelled (or once).
    // A repeating timer that fell behind fires once and is rescheduled on its grid.
    ItemId scheduleTimer(double interval, bool repeats, Function fn);
    // true when the item was still pending (or a live timer).
    bool cancel(ItemId id);
    // Cancels every pending item posted for `target` (with `tag`, when given).
    // Pending work is indexed by target: the cost follows the items cancelled,
    // not the length of the queue.
    size_t cancelTarget(const void* target);
    size_t cancelTarget(const void* target, const std::string& tag);
    bool isPending(ItemId id) const;

    ItemId addTurnObserver(Function fn);
    void removeTurnObserver(ItemId id);

    // Runs every item that is due now, turn after turn, until nothing is due
    // and no background work is in flight. Returns how many items ran.
    size_t runUntilIdle();
    // Virtual clock only: moves time forward by `seconds`, running due work in order.
    void advance(double seconds);
    void advanceTo(double time);
    // Virtual: advance(seconds). Real: runs work for `seconds` of wall time.
    void runFor(double seconds);
    // Real clock: waits until work is due or `timeout` passes, then runs what
    // is due. Returns how many items ran.
    size_t runOnce(double timeout);

    std::optional<double> nextDueTime() const;
    size_t pendingCount() const;

    bool isMainThread() const { return std::this_thread::get_id() == m_mainThread; }

    // Runs `fn` on the main thread and returns when it has run: at once when
    // called there, else queued ahead of ordinary items and waited for.
    void performSync(Function fn);

    // Bookkeeping for background queues: the loop counts work in flight so
    // runUntilIdle can wait for it. endBackgroundWork wakes the loop.
    void beginBackgroundWork();
    void endBackgroundWork();
    // Main thread only: waits until `done()` is true while running synchronous
    // hops posted from other threads (used by blocking waits on the main thread).
    void waitServicingHops(const std::function<bool()>& done);

private:
    struct Item {
        ItemId id;
        double due;
        uint64_t seq;
        Function fn;
        const void* target;
        std::string tag;
        double interval;  // > 0 for repeating timers
        std::list<ItemId>::iterator targetEntry;  // in m_byTarget, when there is a target
    };
    using Key = std::pair<double, uint64_t>;  // (due, seq)
    using Items = std::map<Key, Item>;

    ItemId enqueueLocked(double due, Function fn, const void* target, std::string tag, double interval);
    std::optional<Item> popDueLocked(double limit);
    // Files a pending item under its id and target, and takes it out again.
    void indexLocked(Items::iterator item);
    void unindexLocked(const Item& item);
    size_t cancelTargetLocked(const void* target, const std::string* tag, std::vector<Function>& dropped);
    bool runHopsLocked(std::unique_lock<std::mutex>& lock);
    size_t runTurnsAt(double limit);
    size_t runDueItems(double limit);
    void runObservers();
    double realNow() const;

    const ClockMode m_mode;
    const uint64_t m_instanceId;
    const std::thread::id m_mainThread;
    double m_virtualNow;
    double m_realOffset;  // real clock: start time minus the steady clock's reading at start

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Pending work in due order, and two ways into it that cost the same
    // however much is pending: by id, and by target (a node's iterator stays
    // valid while other items come and go).
    Items m_items;
    std::unordered_map<ItemId, Items::iterator> m_index;
    std::unordered_map<const void*, std::list<ItemId>> m_byTarget;
    std::vector<std::pair<ItemId, Function>> m_observers;
    std::vector<Function> m_hops;
    uint64_t m_nextSeq = 0;
    ItemId m_nextId = 1;
    int m_background = 0;
    ItemId m_runningTimer = 0;  // the repeating timer whose body is running
    bool m_runningTimerCancelled = false;
};
