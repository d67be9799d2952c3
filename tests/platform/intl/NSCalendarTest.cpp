/*
 * Tests how NSCalendar splits a date into wall-time components in a zone, builds dates from
 * components with rollover, adds components, measures the difference between dates, and finds the
 * start of a day and "today". The fixture's helpers turn ISO 8601 text into NSDate and back, so
 * every expectation reads as UTC text, with "nullopt" for a refused result. Calendars are built
 * from a zone name and a locale, en_GB unless another is given, and the locale decides the first
 * weekday. The "today" test moves the run loop's clock with loop().advance, so its results depend
 * on that order.
 */
#include <climits>
#include <limits>

#include "platform/intl/ISO8601.h"
#include "platform/intl/NSCalendar.h"
#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

class NSCalendarTest : public WayfelTest {
protected:
    // value() is taken without a check, so only texts that parse may be passed in.
    static NSDate at(const char* iso) {
        return NSDate::dateWithTimeIntervalSince1970(parseISO8601(iso).value());
    }
    static std::string iso(std::optional<NSDate> date) {
        return date ? formatISO8601(date->timeIntervalSince1970()) : "nullopt";
    }
    // The zone name must be known, because value() is taken without a check.
    static NSCalendar calendarIn(const char* zone, const char* locale = "en_GB") {
        return NSCalendar(NSTimeZone::timeZoneWithName(zone).value(), NSLocale(locale));
    }
};

// At 00:30:00.25Z, Los Angeles (UTC−7 in summer) is at 17:30 on the previous day, a Sunday, which
// is weekday 1. Kolkata (UTC+5:30) is at 06:00. Monday is weekday 2.
TEST_F(NSCalendarTest, ComponentsAreTheWallTimeInTheZone) {
    const NSDate date = at("2015-06-01T00:30:00.25Z");  // a Monday in UTC
    const struct {
        const char* zone;
        int year, month, day, hour, minute, weekday;
    } cases[] = {
        {"UTC", 2015, 6, 1, 0, 30, 2},
        {"Europe/London", 2015, 6, 1, 1, 30, 2},
        {"America/Los_Angeles", 2015, 5, 31, 17, 30, 1},
        {"Asia/Kolkata", 2015, 6, 1, 6, 0, 2},
    };
    for (const auto& c : cases) {
        const NSDateComponents parts = calendarIn(c.zone).components(date);
        EXPECT_EQ(parts.era, 1) << c.zone;
        EXPECT_EQ(parts.year, c.year) << c.zone;
        EXPECT_EQ(parts.month, c.month) << c.zone;
        EXPECT_EQ(parts.day, c.day) << c.zone;
        EXPECT_EQ(parts.hour, c.hour) << c.zone;
        EXPECT_EQ(parts.minute, c.minute) << c.zone;
        EXPECT_EQ(parts.second, 0) << c.zone;
        // The quarter second shows up only as 250,000,000 nanoseconds, and the second field stays
        // 0.
        EXPECT_EQ(parts.nanosecond, 250'000'000) << c.zone;
        EXPECT_EQ(parts.weekday, c.weekday) << c.zone;
    }

    // Asking for only Hour and Weekday leaves every other field at its default, so the result
    // equals this two-field value.
    const NSDateComponents some =
        calendarIn("UTC").components(NSCalendarUnit::Hour | NSCalendarUnit::Weekday, date);
    EXPECT_EQ(some, (NSDateComponents{.hour = 0, .weekday = 2}));
}

TEST_F(NSCalendarTest, WeeksFollowTheLocale) {
    const NSDate sunday = at("2015-06-07T12:00:00Z");
    const NSCalendar us = calendarIn("UTC", "en_US");
    const NSCalendar gb = calendarIn("UTC", "en_GB");
    // The first weekday comes from the locale: Sunday (1) in the US, Monday (2) in Britain.
    EXPECT_EQ(us.firstWeekday(), 1);
    EXPECT_EQ(gb.firstWeekday(), 2);
    // The Sunday starts a week in the US and ends one in Britain.
    EXPECT_EQ(us.components(sunday).weekOfMonth, 2);
    EXPECT_EQ(gb.components(sunday).weekOfMonth, 1);
    EXPECT_EQ(gb.components(sunday).weekOfYear, 23);

    // Changes to the copy must not reach gb. A first weekday of 9 lies outside 1 to 7, so the
    // value is left unchanged.
    NSCalendar changed = gb;
    changed.setFirstWeekday(9);
    EXPECT_EQ(changed.firstWeekday(), 2);
    changed.setFirstWeekday(1);
    EXPECT_EQ(changed.firstWeekday(), 1);
    EXPECT_EQ(gb.firstWeekday(), 2);
}

TEST_F(NSCalendarTest, DateFromComponentsRoundTripsAndRollsOver) {
    const NSCalendar london = calendarIn("Europe/London");
    // The round trip must hold even at the London clock changes on 29 March and 25 October 2015.
    for (const char* text : {"2015-06-01T12:00:00.25Z", "2015-03-29T01:00:00Z", "2015-10-25T00:30:00Z",
                             "1969-07-20T20:17:40Z", "2016-02-29T23:59:59Z"}) {
        EXPECT_EQ(iso(london.dateFromComponents(london.components(at(text)))),
                  formatISO8601(at(text).timeIntervalSince1970()))
            << text;
    }

    // Fields out of range roll over: month 13 becomes January of the next year, day 0 becomes the
    // last day of the previous month, and minute 90 becomes 01:30. Fields left out take their
    // lowest value. The skipped 01:30 on 29 March comes out as 01:30Z, which is 02:30 BST. The
    // repeated 01:30 on 25 October resolves to its first, BST, instance. Week 23 of 2015 starts on
    // Monday 1 June, at local midnight, which is 23:00Z.
    const struct {
        NSDateComponents parts;
        const char* expected;
    } cases[] = {
        {{.year = 2015, .month = 6, .day = 1, .hour = 13}, "2015-06-01T12:00:00Z"},
        {{.year = 2015, .month = 13, .day = 1}, "2016-01-01T00:00:00Z"},
        {{.year = 2015, .month = 3, .day = 0}, "2015-02-28T00:00:00Z"},
        {{.year = 2015, .month = 6, .day = 1, .minute = 90}, "2015-06-01T00:30:00Z"},
        {{.year = 2015}, "2015-01-01T00:00:00Z"},
        {{.hour = 6}, "1970-01-01T05:00:00Z"},  // London kept GMT+1 all year in 1970
        {{.year = 2015, .month = 3, .day = 29, .hour = 1, .minute = 30}, "2015-03-29T01:30:00Z"},  // skipped
        {{.year = 2015, .month = 10, .day = 25, .hour = 1, .minute = 30},
         "2015-10-25T00:30:00Z"},  // repeated
        {{.weekday = 2, .weekOfYear = 23, .yearForWeekOfYear = 2015}, "2015-05-31T23:00:00Z"},
        {{.year = 2015, .month = 6, .day = 1, .nanosecond = 500'000'000}, "2015-05-31T23:00:00.500Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso(london.dateFromComponents(c.parts)), c.expected);
    }
}

// Years far beyond the calendar, INT_MAX or INT_MIN fields, and era 2 must all give nullopt, both
// when building a date and when adding.
TEST_F(NSCalendarTest, RefusesValuesBeyondTheCalendar) {
    const NSCalendar calendar = calendarIn("UTC");
    for (const NSDateComponents& parts :
         {NSDateComponents{.year = 2'000'000}, NSDateComponents{.year = INT_MAX},
          NSDateComponents{.month = INT_MIN}, NSDateComponents{.era = 2},
          NSDateComponents{.year = 2015, .day = INT_MAX}}) {
        EXPECT_EQ(calendar.dateFromComponents(parts), std::nullopt);
        EXPECT_EQ(calendar.dateByAddingComponents(parts, at("2015-06-01T12:00:00Z")), std::nullopt);
    }
    EXPECT_TRUE(Log::contains("out of range"));

    // A NaN date gives empty components, cannot have anything added to it, and is never today.
    const NSDate notATime = NSDate::dateWithTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(calendar.components(notATime), NSDateComponents{});
    EXPECT_EQ(calendar.dateByAddingComponents({.day = 1}, notATime), std::nullopt);
    EXPECT_FALSE(calendar.isDateInToday(notATime));
}

// Adding a month clamps to the end of the target month, so 31 January becomes 28 February, or 29
// in 2016. When a month and a day are added together, 31 January becomes 28 February and then 1
// March. Adding 0.5 s − 1 s + 0.25 s gives 11:59:59.750.
TEST_F(NSCalendarTest, AddingComponents) {
    const NSCalendar london = calendarIn("Europe/London");
    const struct {
        const char* from;
        NSDateComponents amount;
        const char* expected;
    } cases[] = {
        {"2015-01-31T12:00:00Z", {.month = 1}, "2015-02-28T12:00:00Z"},
        {"2016-01-31T12:00:00Z", {.month = 1}, "2016-02-29T12:00:00Z"},
        {"2016-02-29T12:00:00Z", {.year = 1}, "2017-02-28T12:00:00Z"},
        {"2015-01-31T12:00:00Z", {.month = 1, .day = 1}, "2015-03-01T12:00:00Z"},
        {"2015-03-01T12:00:00Z", {.month = -1}, "2015-02-01T12:00:00Z"},
        // A day keeps the wall time across the change to summer time (23 hours)...
        {"2015-03-28T12:00:00Z", {.day = 1}, "2015-03-29T11:00:00Z"},
        // ...while 24 hours is 24 hours.
        {"2015-03-28T12:00:00Z", {.hour = 24}, "2015-03-29T12:00:00Z"},
        {"2015-06-01T12:00:00Z", {.weekOfYear = 2}, "2015-06-15T12:00:00Z"},
        {"2015-06-01T12:00:00.5Z", {.second = -1, .nanosecond = 250'000'000}, "2015-06-01T11:59:59.750Z"},
        {"2015-06-01T12:00:00Z", {}, "2015-06-01T12:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso(london.dateByAddingComponents(c.amount, at(c.from))), c.expected) << c.from;
    }
}

// Differences are signed: reversing the dates makes every field negative. Fields not asked for
// stay at their defaults, and leftovers too small for the smallest unit asked for are dropped: 59
// seconds is 0 minutes.
TEST_F(NSCalendarTest, ComponentsBetweenDates) {
    const NSCalendar london = calendarIn("Europe/London");
    constexpr NSCalendarUnit kClock =
        NSCalendarUnit::Day | NSCalendarUnit::Hour | NSCalendarUnit::Minute | NSCalendarUnit::Second;
    const struct {
        const char* from;
        const char* to;
        NSCalendarUnit units;
        NSDateComponents expected;
    } cases[] = {
        {"2015-06-01T12:00:00Z",
         "2015-06-03T14:05:09Z",
         kClock,
         {.day = 2, .hour = 2, .minute = 5, .second = 9}},
        {"2015-06-03T14:05:09Z",
         "2015-06-01T12:00:00Z",
         kClock,
         {.day = -2, .hour = -2, .minute = -5, .second = -9}},
        // Two calendar days across the change to summer time are 47 hours.
        {"2015-03-28T12:00:00Z",
         "2015-03-30T11:00:00Z",
         kClock,
         {.day = 2, .hour = 0, .minute = 0, .second = 0}},
        {"2015-03-28T12:00:00Z", "2015-03-30T11:00:00Z", NSCalendarUnit::Hour, {.hour = 47}},
        {"2015-01-31T12:00:00Z",
         "2016-03-01T12:00:00Z",
         NSCalendarUnit::Year | NSCalendarUnit::Month | NSCalendarUnit::Day,
         {.year = 1, .month = 1, .day = 1}},
        {"2015-06-01T12:00:00Z",
         "2015-06-20T12:00:00Z",
         NSCalendarUnit::WeekOfMonth | NSCalendarUnit::Day,
         {.day = 5, .weekOfMonth = 2}},
        {"2015-06-01T12:00:00Z",
         "2015-06-01T12:00:01.25Z",
         NSCalendarUnit::Second | NSCalendarUnit::Nanosecond,
         {.second = 1, .nanosecond = 250'000'000}},
        {"2015-06-01T12:00:00Z", "2015-06-01T12:00:59Z", NSCalendarUnit::Minute, {.minute = 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(london.components(c.units, at(c.from), at(c.to)), c.expected) << c.from << " to " << c.to;
    }
}

// In summer, London's midnight is 23:00Z on the previous day. In São Paulo, local midnight on 19
// October 2014 does not exist, so the day starts at 01:00, which is 03:00Z.
TEST_F(NSCalendarTest, StartOfDay) {
    const struct {
        const char* zone;
        const char* date;
        const char* start;
    } cases[] = {
        {"Europe/London", "2015-06-01T12:00:00Z", "2015-05-31T23:00:00Z"},
        {"Europe/London", "2015-03-29T15:00:00Z", "2015-03-29T00:00:00Z"},
        {"UTC", "2015-06-01T00:00:00Z", "2015-06-01T00:00:00Z"},
        // Brazil moved its clocks from midnight to 01:00 on 19 October 2014.
        {"America/Sao_Paulo", "2014-10-19T15:00:00Z", "2014-10-19T03:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso(calendarIn(c.zone).startOfDayForDate(at(c.date))), c.start) << c.zone << " " << c.date;
    }
}

TEST_F(NSCalendarTest, TodayIsTheRunLoopsDayInTheCalendarsZone) {
    // The run loop starts at 2015-06-01T12:00Z, 13:00 in London.
    const NSCalendar london;
    // The default-constructed calendar takes the fixture's zone, Europe/London.
    EXPECT_EQ(london.timeZone().name(), "Europe/London");
    // 23:30Z on 31 May is 00:30 on 1 June in London, so it counts as today there but not in UTC.
    // 22:59:59Z is London's last second of the day.
    EXPECT_TRUE(london.isDateInToday(at("2015-05-31T23:30:00Z")));
    EXPECT_FALSE(calendarIn("UTC").isDateInToday(at("2015-05-31T23:30:00Z")));
    EXPECT_TRUE(london.isDateInToday(at("2015-06-01T22:59:59Z")));

    // After the clock moves on, 1 June is yesterday, and now falls on Tuesday, which is weekday 3.
    loop().advance(11 * 3600);  // 00:00 on 2 June in London
    EXPECT_FALSE(london.isDateInToday(at("2015-06-01T22:59:59Z")));
    EXPECT_TRUE(london.isDateInToday(NSDate::now()));
    EXPECT_EQ(london.components(NSCalendarUnit::Weekday, NSDate::now()).weekday, 3);
}
