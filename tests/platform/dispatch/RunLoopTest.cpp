#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "tests/support/WayfelTest.h"

namespace {

class RunLoopTest : public WayfelTest {
protected:
    std::vector<std::string> order;
    auto note(std::string what) {
        return [this, what] { order.push_back(what + "@" + std::to_string(loop().now() - start)); };
    }
    double start = RunLoop::kDefaultStartTime;
};

TEST_F(RunLoopTest, DueItemsRunInDueOrderWithEqualTimesInPostingOrder) {
    loop().postAfter(2, note("c"));
    loop().postAfter(1, note("a"));
    loop().postAfter(1, note("b"));
    loop().post(note("now1"));
    loop().post(note("now2"));
    loop().postAfter(5, note("late"));

    loop().advance(3);
    EXPECT_EQ(order, (std::vector<std::string>{"now1@0.000000", "now2@0.000000", "a@1.000000", "b@1.000000",
                                               "c@2.000000"}));
    EXPECT_DOUBLE_EQ(loop().now() - start, 3);
    EXPECT_EQ(loop().pendingCount(), 1u);
}

TEST_F(RunLoopTest, NothingRunsUntilTheClockIsAdvanced) {
    loop().postAfter(0.5, note("x"));
    loop().runUntilIdle();
    EXPECT_TRUE(order.empty());
    loop().advance(0.5);
    EXPECT_EQ(order, std::vector<std::string>{"x@0.500000"});
}

TEST_F(RunLoopTest, WorkPostedByAnItemRunsAtItsOwnDueTimeWithinTheSameAdvance) {
    loop().postAfter(1, [&] {
        note("first")();
        loop().post(note("chained-now"));
        loop().postAfter(1, note("chained-later"));
    });
    loop().advance(10);
    EXPECT_EQ(order,
              (std::vector<std::string>{"first@1.000000", "chained-now@1.000000", "chained-later@2.000000"}));
}

TEST_F(RunLoopTest, CancelByIdAndByTargetAndTag) {
    int a = 0, b = 0;
    RunLoop::ItemId id = loop().postAfter(1, note("cancelled"));
    loop().postAfter(1, note("a-1"), &a, "reload");
    loop().postAfter(2, note("a-2"), &a, "other");
    loop().postAfter(1, note("b"), &b, "reload");
    EXPECT_TRUE(loop().cancel(id));
    EXPECT_FALSE(loop().cancel(id));
    EXPECT_EQ(loop().cancelTarget(&a, "reload"), 1u);
    loop().advance(1);
    EXPECT_EQ(loop().cancelTarget(&a), 1u);
    loop().advance(5);
    EXPECT_EQ(order, std::vector<std::string>{"b@1.000000"});

    // Items that ran or were cancelled by id are no longer the target's; tags match whole.
    order.clear();
    RunLoop::ItemId byId = loop().postAfter(1, note("by-id"), &a, "reload");
    loop().post(note("ran"), &a, "reload");
    loop().postAfter(1, note("untagged"), &b);
    loop().postAfter(1, note("longer-tag"), &b, "reload2");
    loop().runUntilIdle();
    EXPECT_TRUE(loop().cancel(byId));
    EXPECT_EQ(loop().cancelTarget(&a), 0u);
    EXPECT_EQ(loop().cancelTarget(&b, "reload"), 0u);
    EXPECT_EQ(loop().cancelTarget(&b, ""), 1u);
    loop().advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"ran@6.000000", "longer-tag@7.000000"}));
}

TEST_F(RunLoopTest, WorkPostedForATimeRunsThenOrAtOnceWhenItHasPassed) {
    loop().advance(10);
    loop().postAt(start + 12.5, note("later"));
    loop().postAt(start + 3, note("passed"));
    loop().postAt(std::nan(""), note("nan"));
    loop().advance(5);
    EXPECT_EQ(order, (std::vector<std::string>{"passed@10.000000", "nan@10.000000", "later@12.500000"}));
}

TEST_F(RunLoopTest, RepeatingTimerFiresOnItsGridUntilCancelledEvenFromItsOwnBody) {
    int fired = 0;
    RunLoop::ItemId timer = 0;
    timer = loop().scheduleTimer(1.5, true, [&] {
        ++fired;
        if (fired == 3) {
            loop().cancel(timer);
        }
    });
    loop().advance(4);
    EXPECT_EQ(fired, 2);  // 1.5 and 3.0
    EXPECT_TRUE(loop().isPending(timer));
    loop().advance(10);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(loop().isPending(timer));

    int once = 0;
    loop().scheduleTimer(1, false, [&] { ++once; });
    loop().advance(5);
    EXPECT_EQ(once, 1);
}

TEST_F(RunLoopTest, TurnObserversCloseEveryTurnAndTheirWorkRunsInAFurtherTurn) {
    int turns = 0;
    bool posted = false;
    loop().addTurnObserver([&] {
        ++turns;
        if (!posted) {
            posted = true;
            loop().post(note("from-observer"));
        }
    });
    loop().post(note("item"));
    loop().runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"item@0.000000", "from-observer@0.000000"}));
    EXPECT_EQ(turns, 2);
    loop().runUntilIdle();  // even with nothing queued, a turn closes with the observers
    EXPECT_EQ(turns, 3);
}

TEST_F(RunLoopTest, ResetDropsPendingWork) {
    loop().postAfter(1, note("dropped"));
    RunLoop::resetMain(RunLoop::ClockMode::Virtual, 100);
    EXPECT_DOUBLE_EQ(loop().now(), 100);
    loop().advance(5);
    EXPECT_TRUE(order.empty());
}

TEST_F(RunLoopTest, NegativeAndNaNDelaysMeanNow) {
    loop().postAfter(-3, note("neg"));
    loop().postAfter(std::nan(""), note("nan"));
    loop().runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"neg@0.000000", "nan@0.000000"}));
}

TEST(RunLoopRealClock, RunsDelayedWorkOnWallTime) {
    RunLoop::resetMain(RunLoop::ClockMode::Real, RunLoop::wallClockNow());
    RunLoop& loop = RunLoop::main();
    bool ran = false;
    double posted = loop.now();
    loop.postAfter(0.02, [&] { ran = true; });
    while (!ran) {
        loop.runOnce(1.0);
    }
    EXPECT_GE(loop.now() - posted, 0.02);
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
}

}  // namespace
