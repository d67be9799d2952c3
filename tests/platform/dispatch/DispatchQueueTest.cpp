#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "tests/support/WayfelTest.h"

namespace {

class DispatchQueueTest : public WayfelTest {};

TEST_F(DispatchQueueTest, SerialQueueRunsInOrderOffTheMainThreadAndReturnsToMain) {
    auto queue = DispatchQueue::createSerial("com.brenlow.wayfel.routetracker");
    std::vector<int> seen;
    std::vector<int> onMain;
    for (int i = 0; i < 50; ++i) {
        queue->async([&, i] {
            EXPECT_FALSE(loop().isMainThread());
            EXPECT_TRUE(queue->isCurrent());
            seen.push_back(i);  // serial: no two items at once
            DispatchQueue::main().async([&, i] { onMain.push_back(i); });
        });
    }
    // runUntilIdle waits for the background work and runs what it hands back.
    loop().runUntilIdle();
    ASSERT_EQ(seen.size(), 50u);
    ASSERT_EQ(onMain.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[i], i);
        EXPECT_EQ(onMain[i], i);
    }
}

TEST_F(DispatchQueueTest, SyncHopToMainFromBackgroundWhileMainWaitsDoesNotDeadlock) {
    auto queue = DispatchQueue::createSerial("hop");
    int value = 0;
    // Main blocks in sync() on the serial queue, whose item hops back to main synchronously.
    queue->sync([&] {
        DispatchQueue::main().sync([&] {
            EXPECT_TRUE(loop().isMainThread());
            value = 42;
        });
    });
    EXPECT_EQ(value, 42);

    // Sync onto the main queue from the main thread runs inline.
    DispatchQueue::main().sync([&] { value = 7; });
    EXPECT_EQ(value, 7);
    // Sync onto a serial queue from its own thread runs inline as well.
    queue->sync([&] { queue->sync([&] { value = 8; }); });
    EXPECT_EQ(value, 8);
}

TEST_F(DispatchQueueTest, AnIdleSerialQueueRunsWorkFromTheCallingThreadButNeverBesideItsOwn) {
    auto queue = DispatchQueue::createSerial("inline");
    std::vector<std::string> order;
    std::mutex orderMutex;
    auto note = [&](std::string what) {
        std::lock_guard lock(orderMutex);
        order.push_back(std::move(what));
    };
    EXPECT_TRUE(queue->runHereIfIdle([&] {
        EXPECT_TRUE(loop().isMainThread());
        EXPECT_TRUE(queue->isCurrent());
        // Queued from inside: it waits for this item, as on the queue's own thread.
        queue->async([&] { note("queued meanwhile"); });
        note("here");
    }));
    EXPECT_FALSE(queue->isCurrent());

    // Busy: an item is running on the queue's thread, so nothing runs here.
    DispatchSemaphore started;
    DispatchSemaphore finish;
    queue->async([&] {
        started.signal();
        finish.wait();
        note("long item");
    });
    started.wait();
    bool ran = false;
    EXPECT_FALSE(queue->runHereIfIdle([&] { ran = true; }));
    finish.signal();
    queue->drain();
    EXPECT_FALSE(ran);
    EXPECT_EQ(order, (std::vector<std::string>{"here", "queued meanwhile", "long item"}));
    EXPECT_FALSE(DispatchQueue::global().runHereIfIdle([&] { ran = true; }));
    EXPECT_FALSE(DispatchQueue::main().runHereIfIdle([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(DispatchQueueTest, AsyncAfterFollowsTheVirtualClock) {
    auto queue = DispatchQueue::createSerial("later");
    std::atomic<bool> ran{false};
    queue->asyncAfter(10, [&] { ran = true; });
    loop().advance(9.9);
    EXPECT_FALSE(ran);
    loop().advance(0.1);
    EXPECT_TRUE(ran);
}

TEST_F(DispatchQueueTest, GlobalQueueRunsConcurrentWorkAndSemaphoreCountsIt) {
    DispatchSemaphore done(0);
    std::atomic<int> count{0};
    for (int i = 0; i < 8; ++i) {
        DispatchQueue::global().async([&] {
            ++count;
            done.signal();
        });
    }
    for (int i = 0; i < 8; ++i) {
        done.wait();
    }
    EXPECT_EQ(count, 8);
    DispatchSemaphore never(0);
    EXPECT_FALSE(never.waitFor(0.001));
}

TEST_F(DispatchQueueTest, OnceRunsOnceUntilReset) {
    DispatchOnce once;
    int runs = 0;
    once.run([&] { ++runs; });
    once.run([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    once.reset();
    once.run([&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

}  // namespace
