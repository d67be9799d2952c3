/*
 * Checks NSDate as a value wrapped around a time interval. It covers conversion between the 1970
 * and 2001 epochs, arithmetic and ordering between dates, and that now() reads the test run loop's
 * clock rather than the wall clock, so advancing the loop moves every "since now" interval.
 */
#include "platform/intl/ISO8601.h"
#include "platform/intl/NSDate.h"
#include "tests/support/WayfelTest.h"

class NSDateTest : public WayfelTest {};

TEST_F(NSDateTest, ReferenceDateIsTheStartOf2001) {
    constexpr NSDate reference = NSDate::dateWithTimeIntervalSinceReferenceDate(0);
    // The static_assert makes the reference-date conversion a compile-time fact, so these methods
    // must stay constexpr.
    static_assert(reference.timeIntervalSince1970() == NSDate::kTimeIntervalSince1970);
    EXPECT_EQ(formatISO8601(reference.timeIntervalSince1970()), "2001-01-01T00:00:00Z");

    const NSDate start = NSDate::dateWithTimeIntervalSince1970(RunLoop::kDefaultStartTime);
    // The epoch offsets are spelled out as literals, so a change to either kDefaultStartTime or
    // kTimeIntervalSince1970 fails here.
    EXPECT_DOUBLE_EQ(start.timeIntervalSinceReferenceDate(), 1433160000.0 - 978307200.0);
    EXPECT_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(start.timeIntervalSinceReferenceDate()), start);
    EXPECT_DOUBLE_EQ(start.timeIntervalSinceDate(reference), start.timeIntervalSinceReferenceDate());
    EXPECT_DOUBLE_EQ(reference.timeIntervalSinceDate(start), -start.timeIntervalSinceReferenceDate());
}

TEST_F(NSDateTest, ArithmeticAndOrder) {
    const NSDate a = NSDate::dateWithTimeIntervalSince1970(100.5);
    const NSDate b = a.dateByAddingTimeInterval(-0.5);
    EXPECT_DOUBLE_EQ(b.timeIntervalSince1970(), 100.0);
    EXPECT_LT(b, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.earlierDate(b), b);
    EXPECT_EQ(b.laterDate(a), a);
}

TEST_F(NSDateTest, NowIsTheRunLoopClock) {
    const NSDate start = NSDate::now();
    EXPECT_DOUBLE_EQ(start.timeIntervalSince1970(), RunLoop::kDefaultStartTime);
    const NSDate inAMinute = NSDate::dateWithTimeIntervalSinceNow(60);
    // inAMinute was fixed at start plus 60 seconds, so after 90 seconds it lies 30 in the past,
    // giving -30.
    loop().advance(90);
    EXPECT_DOUBLE_EQ(start.timeIntervalSinceNow(), -90);
    EXPECT_DOUBLE_EQ(inAMinute.timeIntervalSinceNow(), -30);
    EXPECT_DOUBLE_EQ(NSDate::now().timeIntervalSinceDate(start), 90);
}
