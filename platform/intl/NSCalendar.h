#pragma once
// The Gregorian calendar in a time zone and locale, backed by ICU: breaks a
// date into fields, builds dates from fields, does calendar arithmetic
// (months, days across daylight saving changes) and measures the calendar
// distance between dates. The locale sets the first day of the week.
//
// Threads: const operations are safe from any thread (each works on its own
// copy of the ICU calendar); setters need the usual external synchronisation.

#include <cstdint>
#include <memory>
#include <optional>

#include <unicode/uversion.h>

#include "platform/intl/NSDate.h"
#include "platform/intl/NSLocale.h"
#include "platform/intl/NSTimeZone.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

enum class NSCalendarUnit : uint32_t {
    Era = 1u << 1,
    Year = 1u << 2,
    Month = 1u << 3,
    Day = 1u << 4,
    Hour = 1u << 5,
    Minute = 1u << 6,
    Second = 1u << 7,
    Weekday = 1u << 9,
    WeekdayOrdinal = 1u << 10,
    WeekOfMonth = 1u << 12,
    WeekOfYear = 1u << 13,
    YearForWeekOfYear = 1u << 14,
    Nanosecond = 1u << 15,
};

constexpr NSCalendarUnit operator|(NSCalendarUnit a, NSCalendarUnit b) {
    return static_cast<NSCalendarUnit>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool containsUnit(NSCalendarUnit set, NSCalendarUnit unit) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(unit)) != 0;
}

// Fields of a date, or amounts of each unit; a field left empty is not
// specified. Months and days count from 1, weekday 1 is Sunday, era 1 is AD.
struct NSDateComponents {
    std::optional<int> era;
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<int> nanosecond;
    std::optional<int> weekday;
    std::optional<int> weekdayOrdinal;  // 2 for the second Tuesday of the month
    std::optional<int> weekOfMonth;
    std::optional<int> weekOfYear;
    std::optional<int> yearForWeekOfYear;

    bool operator==(const NSDateComponents&) const = default;
};

class NSCalendar {
public:
    static constexpr NSCalendarUnit kAllUnits =
        NSCalendarUnit::Era | NSCalendarUnit::Year | NSCalendarUnit::Month | NSCalendarUnit::Day |
        NSCalendarUnit::Hour | NSCalendarUnit::Minute | NSCalendarUnit::Second | NSCalendarUnit::Weekday |
        NSCalendarUnit::WeekdayOrdinal | NSCalendarUnit::WeekOfMonth | NSCalendarUnit::WeekOfYear |
        NSCalendarUnit::YearForWeekOfYear | NSCalendarUnit::Nanosecond;

    // The device's locale and time zone.
    NSCalendar();
    NSCalendar(NSTimeZone timeZone, NSLocale locale);
    // Gregorian even where the locale's own calendar is another (th_TH): every
    // date the system stores or shows is Gregorian.
    static NSCalendar currentCalendar() { return NSCalendar(); }
    ~NSCalendar();
    NSCalendar(const NSCalendar& other);
    NSCalendar& operator=(const NSCalendar& other);

    const NSTimeZone& timeZone() const { return m_timeZone; }
    void setTimeZone(NSTimeZone timeZone);
    const NSLocale& locale() const { return m_locale; }
    // Also takes the locale's first weekday and minimum days in the first week.
    void setLocale(NSLocale locale);
    // 1 (Sunday) to 7; other values are refused with a log line.
    int firstWeekday() const;
    void setFirstWeekday(int weekday);
    int minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(int days);

    // The requested fields of `date` in this calendar's zone; all empty (and a
    // log line) for a date beyond the calendar's range.
    NSDateComponents components(NSCalendarUnit units, NSDate date) const;
    NSDateComponents components(NSDate date) const { return components(kAllUnits, date); }

    // Out-of-range fields roll over (month 13 is January of the next year, day
    // 0 the last day of the previous month). Unspecified fields take their
    // lowest value, the year 1970. A wall time skipped by daylight saving
    // moves forward by the skipped amount; a repeated one means its first
    // occurrence. nullopt (and a log line) for values beyond the calendar's range.
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;

    // Adds years, then months, weeks (weekOfYear or weekOfMonth), days, hours,
    // minutes, seconds and nanoseconds; the other fields are ignored. A day
    // past the end of the new month is pinned to its last day (31 January +
    // one month = 28 February), and adding days keeps the wall time across
    // daylight saving changes.
    std::optional<NSDate> dateByAddingComponents(const NSDateComponents& components, NSDate date) const;

    // The calendar distance from `from` to `to` in the requested units, largest
    // first, each truncated toward zero (negative when `to` is earlier). Weeks
    // are reported in weekOfYear or weekOfMonth, whichever is requested; era,
    // weekday, weekdayOrdinal and yearForWeekOfYear are not measured.
    NSDateComponents components(NSCalendarUnit units, NSDate from, NSDate to) const;

    // The first moment of the day holding `date` (01:00 where midnight is skipped).
    NSDate startOfDayForDate(NSDate date) const;
    bool isDateInSameDayAsDate(NSDate date, NSDate other) const;
    // Today as the main run loop's clock reads it.
    bool isDateInToday(NSDate date) const;

private:
    std::unique_ptr<icu::Calendar> makeCalendar() const;
    std::unique_ptr<icu::Calendar> calendarAt(NSDate date) const;

    NSTimeZone m_timeZone;
    NSLocale m_locale;
    // Configured once; every operation works on a clone.
    std::unique_ptr<icu::Calendar> m_calendar;
};
