#include "platform/net/HeldLoads.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dispatch/RunLoop.h"

namespace {

struct Parked {
    const void* owner;
    RunLoop::ItemId timer;
    std::function<void()> resume;
};

// A blocking load's thread, waiting for its outcome.
struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<HeldLoads::Outcome> outcome;
    RunLoop::ItemId timer = 0;
};

struct State {
    std::mutex mutex;
    HeldLoads::Matcher matches;
    std::vector<Parked> parked;
    std::vector<std::shared_ptr<Waiter>> waiters;
};

State& state() {
    static State instance;
    return instance;
}

// Main thread: the waiting thread goes on, and the loop waits for it again from here.
void settle(const std::shared_ptr<Waiter>& waiter, HeldLoads::Outcome outcome) {
    std::lock_guard lock(waiter->mutex);
    if (waiter->outcome) {
        return;
    }
    RunLoop::main().beginBackgroundWork();
    waiter->outcome = outcome;
    waiter->changed.notify_all();
}

std::vector<std::shared_ptr<Waiter>> takeWaiters(const std::shared_ptr<Waiter>* only = nullptr) {
    std::lock_guard lock(state().mutex);
    std::vector<std::shared_ptr<Waiter>>& waiters = state().waiters;
    if (only == nullptr) {
        return std::exchange(waiters, {});
    }
    std::erase(waiters, *only);
    return {*only};
}

}  // namespace

void HeldLoads::hold(Matcher matches) {
    std::lock_guard lock(state().mutex);
    state().matches = std::move(matches);
}

bool HeldLoads::matches(const NSURLRequest& request) {
    Matcher matches;
    {
        std::lock_guard lock(state().mutex);
        matches = state().matches;
    }
    return matches && matches(request);
}

void HeldLoads::release() {
    std::vector<Parked> parked;
    {
        std::lock_guard lock(state().mutex);
        state().matches = nullptr;
        parked = std::exchange(state().parked, {});
    }
    for (const std::shared_ptr<Waiter>& waiter : takeWaiters()) {
        RunLoop::main().cancel(waiter->timer);
        settle(waiter, Outcome::Released);
    }
    for (Parked& load : parked) {
        RunLoop::main().cancel(load.timer);
        load.resume();
    }
}

size_t HeldLoads::count() {
    std::lock_guard lock(state().mutex);
    size_t waiting = 0;
    for (const std::shared_ptr<Waiter>& waiter : state().waiters) {
        std::lock_guard inner(waiter->mutex);
        waiting += waiter->outcome ? 0 : 1;
    }
    return state().parked.size() + waiting;
}

void HeldLoads::drop() {
    std::vector<Parked> parked;
    {
        std::lock_guard lock(state().mutex);
        parked = std::exchange(state().parked, {});
    }
    for (const std::shared_ptr<Waiter>& waiter : takeWaiters()) {
        RunLoop::main().cancel(waiter->timer);
        settle(waiter, Outcome::Dropped);
    }
    for (const Parked& load : parked) {
        RunLoop::main().cancel(load.timer);
    }
}

void HeldLoads::park(const void* owner, double timeout, std::function<void()> resume,
                     std::function<void()> expire) {
    const RunLoop::ItemId timer = RunLoop::main().postAfter(timeout, [owner, expire = std::move(expire)] {
        {
            std::lock_guard lock(state().mutex);
            std::erase_if(state().parked, [owner](const Parked& load) { return load.owner == owner; });
        }
        expire();
    });
    std::lock_guard lock(state().mutex);
    state().parked.push_back({owner, timer, std::move(resume)});
}

void HeldLoads::forget(const void* owner) {
    std::vector<Parked> forgotten;
    {
        std::lock_guard lock(state().mutex);
        auto it = std::stable_partition(state().parked.begin(), state().parked.end(),
                                        [owner](const Parked& load) { return load.owner != owner; });
        forgotten.assign(std::make_move_iterator(it), std::make_move_iterator(state().parked.end()));
        state().parked.erase(it, state().parked.end());
    }
    for (const Parked& load : forgotten) {
        RunLoop::main().cancel(load.timer);
    }
}

HeldLoads::Outcome HeldLoads::wait(double timeout) {
    auto waiter = std::make_shared<Waiter>();
    // Reckoned from now, while the loop still waits for this thread: the
    // clock cannot have moved on.
    const RunLoop::ItemId timer = RunLoop::main().postAfter(timeout, [waiter] {
        takeWaiters(&waiter);
        settle(waiter, Outcome::TimedOut);
    });
    {
        std::lock_guard lock(state().mutex);
        waiter->timer = timer;
        state().waiters.push_back(waiter);
    }
    // Held: the loop need not wait for this thread until settle() hands the share back.
    RunLoop::main().endBackgroundWork();
    std::unique_lock lock(waiter->mutex);
    waiter->changed.wait(lock, [&] { return waiter->outcome.has_value(); });
    return *waiter->outcome;
}
