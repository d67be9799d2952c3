#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/reachability/Reachability.h"
#include "tests/support/WayfelTest.h"

namespace {

class ReachabilityTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        Reachability::resetShared();
        NSNotificationCenter::defaultCenter().addObserverForName(
            kReachabilityChangedNotification, nullptr, [this](const NSNotification& note) {
                m_posts.push_back({note.object, Reachability::shared().currentReachabilityStatus()});
            });
    }
    void TearDown() override {
        Reachability::resetShared();
        WayfelTest::TearDown();
    }

    struct Post {
        const void* object;
        NetworkStatus statusSeen;
    };
    std::vector<Post> m_posts;
};

TEST_F(ReachabilityTest, ChangesAreReadAtOnceAndPostedOnTheRunLoopWhileNotifying) {
    auto monitor = Reachability::reachabilityForInternetConnection();
    EXPECT_EQ(monitor.get(), &Reachability::shared());
    EXPECT_EQ(monitor->currentReachabilityStatus(), ReachableViaWiFi);

    monitor->setSimulatedStatus(NotReachable);  // not notifying yet
    loop().runUntilIdle();
    EXPECT_TRUE(m_posts.empty());
    EXPECT_FALSE(monitor->isReachable());

    ASSERT_TRUE(monitor->startNotifier());
    monitor->setSimulatedStatus(ReachableViaWWAN);
    EXPECT_EQ(monitor->currentReachabilityStatus(), ReachableViaWWAN);
    EXPECT_TRUE(m_posts.empty()) << "posted on the run loop, not inside the setter";
    monitor->setSimulatedStatus(ReachableViaWWAN);  // no change, no post
    loop().runUntilIdle();
    ASSERT_EQ(m_posts.size(), 1u);
    EXPECT_EQ(m_posts[0].object, monitor.get());
    EXPECT_EQ(m_posts[0].statusSeen, ReachableViaWWAN);

    monitor->setSimulatedStatus(NotReachable);
    monitor->stopNotifier();  // before the post is delivered
    loop().runUntilIdle();
    EXPECT_EQ(m_posts.size(), 1u);
}

TEST_F(ReachabilityTest, EachChangeIsOnePostInOrder) {
    auto monitor = Reachability::reachabilityForInternetConnection();
    monitor->startNotifier();
    monitor->setSimulatedStatus(NotReachable);
    monitor->setSimulatedStatus(ReachableViaWiFi);
    loop().runUntilIdle();
    EXPECT_EQ(m_posts.size(), 2u);
}

TEST_F(ReachabilityTest, FlagsFollowTheStatusAndTheSimulatedConnectionKinds) {
    Reachability& monitor = Reachability::shared();
    using Flags = Reachability::SimulatedFlags;
    const uint32_t reachable = kSCNetworkReachabilityFlagsReachable;
    const struct {
        NetworkStatus status;
        Flags flags;
        std::optional<uint32_t> expected;
    } cases[] = {
        {ReachableViaWiFi, {}, reachable},
        {ReachableViaWWAN, {}, reachable | kSCNetworkReachabilityFlagsIsWWAN},
        {NotReachable, {}, 0u},
        {ReachableViaWiFi, {true, false, false}, reachable | kSCNetworkReachabilityFlagsConnectionRequired},
        {NotReachable, {false, true, false}, uint32_t{kSCNetworkReachabilityFlagsTransientConnection}},
        {ReachableViaWiFi, {false, false, true}, std::nullopt},
    };
    for (const auto& c : cases) {
        monitor.setSimulatedStatus(c.status);
        monitor.setSimulatedFlags(c.flags);
        EXPECT_EQ(monitor.reachabilityFlags(), c.expected);
    }
}

}  // namespace
