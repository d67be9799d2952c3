#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/WayfelTest.h"

namespace {

class NSNotificationCenterTest : public WayfelTest {
protected:
    NSNotificationCenter& center() { return NSNotificationCenter::defaultCenter(); }
};

TEST_F(NSNotificationCenterTest, DeliversByNameAndSenderInRegistrationOrder) {
    int senderA = 0;
    int senderB = 0;
    std::vector<std::string> calls;
    auto record = [&](std::string tag) {
        return [&calls, tag](const NSNotification& n) { calls.push_back(tag + ":" + n.name); };
    };
    center().addObserver(&calls, "Ping", nullptr, record("any-sender"));
    center().addObserver(&calls, "Ping", &senderA, record("from-A"));
    center().addObserverForName("", nullptr, record("every-name"));
    center().addObserverForName("Pong", &senderB, record("pong-from-B"));

    center().postNotificationName("Ping", &senderA, {{"n", 1}});
    center().postNotificationName("Ping", &senderB);
    center().postNotificationName("Pong", &senderA);
    center().postNotificationName("Pong", &senderB);
    center().postNotificationName("Ping");  // no sender: only the "any sender" observers

    std::vector<std::string> expected = {
        "any-sender:Ping", "from-A:Ping",      "every-name:Ping",  // Ping from A
        "any-sender:Ping", "every-name:Ping",                      // Ping from B
        "every-name:Pong",                                         // Pong from A
        "every-name:Pong", "pong-from-B:Pong",                     // Pong from B
        "any-sender:Ping", "every-name:Ping",                      // Ping, no sender
    };
    EXPECT_EQ(calls, expected);

    NSNotification seen;
    center().addObserverForName("Info", nullptr, [&](const NSNotification& n) { seen = n; });
    center().postNotification({"Info", &senderA, {{"key", "value"}}});
    EXPECT_EQ(seen.object, &senderA);
    EXPECT_EQ(seen.userInfo, (nlohmann::json{{"key", "value"}}));
}

TEST_F(NSNotificationCenterTest, RemovalByTokenObserverAndFilter) {
    int observerA = 0;
    int observerB = 0;
    int sender = 0;
    std::vector<std::string> calls;
    auto record = [&](std::string tag) {
        return [&calls, tag](const NSNotification&) { calls.push_back(tag); };
    };
    center().addObserver(&observerA, "One", nullptr, record("A-one"));
    center().addObserver(&observerA, "Two", &sender, record("A-two"));
    center().addObserver(&observerB, "One", nullptr, record("B-one"));
    auto block = center().addObserverForName("One", nullptr, record("block"));

    center().removeObserver(&observerA, "One", nullptr);
    center().removeObserver(block);
    center().postNotificationName("One");
    center().postNotificationName("Two", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"B-one", "A-two"}));

    // A null observer must not remove the block observers (whose observer is null).
    center().addObserverForName("One", nullptr, record("block2"));
    center().removeObserver(static_cast<const void*>(nullptr));
    center().removeObserver(&observerA);
    calls.clear();
    center().postNotificationName("One");
    center().postNotificationName("Two", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"B-one", "block2"}));

    NSNotificationCenter::resetDefaultCenter();
    EXPECT_EQ(center().observerCount(), 0u);
}

TEST_F(NSNotificationCenterTest, ObserversRemovedDuringDeliveryAreNotCalledAndAddedOnesWaitForTheNextPost) {
    std::vector<std::string> calls;
    NSNotificationCenter::ObserverToken second = 0;
    NSNotificationCenter::ObserverToken self = 0;
    center().addObserverForName("Go", nullptr, [&](const NSNotification&) {
        calls.push_back("first");
        center().removeObserver(second);
        center().addObserverForName("Go", nullptr, [&](const NSNotification&) { calls.push_back("added"); });
    });
    second =
        center().addObserverForName("Go", nullptr, [&](const NSNotification&) { calls.push_back("second"); });
    self = center().addObserverForName("Go", nullptr, [&](const NSNotification&) {
        calls.push_back("self");
        // Removing itself while running must not destroy the callback it is running in.
        center().removeObserver(self);
        calls.push_back("self-still-running");
    });

    center().postNotificationName("Go");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "self-still-running"}));
    calls.clear();
    center().postNotificationName("Go");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST_F(NSNotificationCenterTest, ReentrantPostsAreDeliveredInside) {
    std::vector<std::string> calls;
    center().addObserverForName("Outer", nullptr, [&](const NSNotification&) {
        calls.push_back("outer-begin");
        center().postNotificationName("Inner");
        calls.push_back("outer-end");
    });
    center().addObserverForName("Inner", nullptr, [&](const NSNotification&) { calls.push_back("inner"); });
    center().postNotificationName("Outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer-begin", "inner", "outer-end"}));
}

TEST_F(NSNotificationCenterTest, PostsFromManyThreadsWhileObserversComeAndGo) {
    constexpr int kThreads = 8;
    constexpr int kPosts = 500;
    std::atomic<int> delivered{0};
    std::atomic<int> onPoster{0};
    thread_local int postsOnThisThread = 0;
    center().addObserverForName("Tick", nullptr, [&](const NSNotification&) {
        ++delivered;
        if (postsOnThisThread > 0) {
            ++onPoster;  // delivered synchronously on the thread that posted
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i) {
                ++postsOnThisThread;
                center().postNotificationName("Tick");
                --postsOnThisThread;
            }
        });
    }
    // Churn registrations on the main thread at the same time.
    for (int i = 0; i < 500; ++i) {
        auto token = center().addObserverForName("Tick", nullptr, [](const NSNotification&) {});
        center().removeObserver(token);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(delivered.load(), kThreads * kPosts);
    EXPECT_EQ(onPoster.load(), kThreads * kPosts);
    EXPECT_EQ(center().observerCount(), 1u);
}

}  // namespace
