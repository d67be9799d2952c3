#include <gtest/gtest.h>

#include "platform/ratelimit/RequestRateLimiter.h"
#include "tests/support/WayfelTest.h"

namespace {

class RequestRateLimiterTest : public WayfelTest {};

TEST_F(RequestRateLimiterTest, FixedWindowsOpenAtTheirFirstRequestAndCloseOnTheMainClock) {
    RequestRateLimiter limiter(60, 300);
    EXPECT_FALSE(limiter.isLimitReached());
    EXPECT_FALSE(limiter.windowEnd());
    loop().advance(1000);  // asking opens nothing: the window starts with the first request
    const double start = loop().now();
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(limiter.isLimitReached()) << i;
        limiter.countRequest();
        loop().advance(1);
    }
    EXPECT_TRUE(limiter.isLimitReached()) << "the 61st request is refused";
    EXPECT_EQ(limiter.windowEnd(), start + 300);
    loop().advanceTo(start + 299.9);
    EXPECT_TRUE(limiter.isLimitReached());
    loop().advanceTo(start + 300);
    EXPECT_FALSE(limiter.isLimitReached());
    EXPECT_EQ(limiter.count(), 0);
    EXPECT_FALSE(limiter.windowEnd());

    loop().advance(50);
    limiter.countRequest();
    EXPECT_EQ(limiter.windowEnd(), loop().now() + 300) << "the next request opens a new window";
    limiter.reset();
    EXPECT_EQ(limiter.count(), 0);
    EXPECT_EQ(loop().pendingCount(), 0u) << "a reset closes the window's timer";
}

TEST_F(RequestRateLimiterTest, AWindowLeftOnAReplacedLoopCountsAsClosed) {
    RequestRateLimiter limiter(1, 300);
    limiter.countRequest();
    EXPECT_TRUE(limiter.isLimitReached());
    RunLoop::resetMain(RunLoop::ClockMode::Virtual, loop().now());
    EXPECT_FALSE(limiter.isLimitReached());
    limiter.countRequest();
    EXPECT_TRUE(limiter.isLimitReached());
    loop().advance(300);
    EXPECT_FALSE(limiter.isLimitReached());
}

}  // namespace
