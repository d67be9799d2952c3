/*
 * Wraps a Gregorian icu::Calendar built from the stored time zone and locale, and offers field
 * breakdown, date assembly, addition and differences for NSDate. The object keeps one configured
 * calendar. Each query clones it, sets the time on the clone and works there, so const methods
 * never move the stored calendar. ICU works in whole milliseconds, so the part of a second below a
 * millisecond, or the nanosecond field, is carried beside it by hand. Component inputs are checked
 * against kFieldBounds before they reach ICU.
 */
#include "platform/intl/NSCalendar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <unicode/gregocal.h>

#include "platform/log/Log.h"

namespace {

// Guards against values that would overflow ICU's own day arithmetic, which
// ICU 72 does not check: each bound is about a million years of its unit.
struct FieldBound {
    // Pointer to the NSDateComponents member to check, so a single loop covers every bounded
    // field.
    std::optional<int> NSDateComponents::*field;
    const char* name;
    int minimum;
    int maximum;
};

constexpr FieldBound kFieldBounds[] = {
    {&NSDateComponents::era, "era", 0, 1},
    {&NSDateComponents::year, "year", -1'000'000, 1'000'000},
    {&NSDateComponents::yearForWeekOfYear, "yearForWeekOfYear", -1'000'000, 1'000'000},
    {&NSDateComponents::month, "month", -12'000'000, 12'000'000},
    {&NSDateComponents::weekOfYear, "weekOfYear", -52'000'000, 52'000'000},
    {&NSDateComponents::weekOfMonth, "weekOfMonth", -52'000'000, 52'000'000},
    {&NSDateComponents::weekdayOrdinal, "weekdayOrdinal", -52'000'000, 52'000'000},
    {&NSDateComponents::weekday, "weekday", -365'000'000, 365'000'000},
    {&NSDateComponents::day, "day", -365'000'000, 365'000'000},
};

// Unset fields pass, and the first field outside its bound is logged and fails the whole set.
// Hour, minute, second and nanosecond are not in the table and are never checked here.
bool withinBounds(const NSDateComponents& components) {
    for (const FieldBound& bound : kFieldBounds) {
        const std::optional<int>& value = components.*bound.field;
        if (value && (*value < bound.minimum || *value > bound.maximum)) {
            LXLog("date field {} out of range: {}", bound.name, *value);
            return false;
        }
    }
    return true;
}

// ICU keeps milliseconds; the fraction below a millisecond travels beside it.
double wholeMillis(NSDate date) {
    // Floor rather than truncation keeps the sub-millisecond remainder non-negative before 1970.
    // For example, -0.0005 s gives -1 ms, leaving +0.0005 s.
    return std::floor(date.timeIntervalSince1970() * 1000.0);
}

}  // namespace

NSCalendar::NSCalendar() : NSCalendar(NSTimeZone::localTimeZone(), NSLocale::currentLocale()) {}

NSCalendar::NSCalendar(NSTimeZone timeZone, NSLocale locale)
    : m_timeZone(std::move(timeZone)), m_locale(std::move(locale)), m_calendar(makeCalendar()) {}

NSCalendar::~NSCalendar() = default;

// Copies clone the ICU calendar so that two NSCalendar objects never share one mutable calendar.
NSCalendar::NSCalendar(const NSCalendar& other)
    : m_timeZone(other.m_timeZone), m_locale(other.m_locale), m_calendar(other.m_calendar->clone()) {}

NSCalendar& NSCalendar::operator=(const NSCalendar& other) {
    if (this != &other) {
        m_timeZone = other.m_timeZone;
        m_locale = other.m_locale;
        m_calendar.reset(other.m_calendar->clone());
    }
    return *this;
}

std::unique_ptr<icu::Calendar> NSCalendar::makeCalendar() const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(m_timeZone.icuTimeZone(), m_locale.icuLocale(), status);
    if (U_FAILURE(status)) {
        // Only when ICU's data is missing for the locale: the root locale always has it.
        LXLog("no Gregorian calendar for {}: {}", m_locale.localeIdentifier(), u_errorName(status));
        status = U_ZERO_ERROR;
        // Retries with the root locale and the same time zone.
        calendar = std::make_unique<icu::GregorianCalendar>(m_timeZone.icuTimeZone(), icu::Locale::getRoot(),
                                                            status);
    }
    // A wall time that happens twice when clocks go back resolves to the earlier instant. A
    // skipped wall time, such as 02:30 on a spring-forward night, is read with the offset from
    // before the change and lands after it, at 03:30.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    return calendar;
}

void NSCalendar::setTimeZone(NSTimeZone timeZone) {
    m_timeZone = std::move(timeZone);
    // Only the zone changes here, so the first-weekday and minimum-days settings survive.
    // setLocale, by contrast, builds a new calendar and takes the new locale's defaults.
    m_calendar->setTimeZone(m_timeZone.icuTimeZone());
}

void NSCalendar::setLocale(NSLocale locale) {
    m_locale = std::move(locale);
    m_calendar = makeCalendar();
}

int NSCalendar::firstWeekday() const {
    UErrorCode status = U_ZERO_ERROR;
    const UCalendarDaysOfWeek day = m_calendar->getFirstDayOfWeek(status);
    // ICU numbers weekdays from 1 for Sunday to 7 for Saturday; a failure reports 1.
    return U_FAILURE(status) ? 1 : static_cast<int>(day);
}

void NSCalendar::setFirstWeekday(int weekday) {
    if (weekday < 1 || weekday > 7) {
        LXLog("first weekday {} is not a weekday", weekday);
        return;
    }
    m_calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
}

int NSCalendar::minimumDaysInFirstWeek() const {
    return m_calendar->getMinimalDaysInFirstWeek();
}

void NSCalendar::setMinimumDaysInFirstWeek(int days) {
    if (days < 1 || days > 7) {
        LXLog("minimum of {} days in the first week is out of range", days);
        return;
    }
    m_calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(days));
}

std::unique_ptr<icu::Calendar> NSCalendar::calendarAt(NSDate date) const {
    // ICU pins far dates to its range but has no answer for NaN.
    if (!std::isfinite(date.timeIntervalSince1970())) {
        LXLog("date {} is not a time", date.timeIntervalSince1970());
        return nullptr;
    }
    // Works on a clone so that a query never moves the stored calendar's time.
    std::unique_ptr<icu::Calendar> calendar(m_calendar->clone());
    UErrorCode status = U_ZERO_ERROR;
    // Only whole milliseconds go to ICU; callers that need the rest take it from the date
    // themselves.
    calendar->setTime(wholeMillis(date), status);
    if (U_FAILURE(status)) {
        LXLog("date {} is beyond the calendar: {}", date.timeIntervalSince1970(), u_errorName(status));
        return nullptr;
    }
    return calendar;
}

NSDateComponents NSCalendar::components(NSCalendarUnit units, NSDate date) const {
    NSDateComponents result;
    const auto calendar = calendarAt(date);
    if (!calendar) {
        return result;
    }
    UErrorCode status = U_ZERO_ERROR;
    // status accumulates over every get, so one failure empties the whole result at the end rather
    // than leaving some fields set.
    auto take = [&](NSCalendarUnit unit, std::optional<int> NSDateComponents::*field,
                    UCalendarDateFields icuField, int offset) {
        if (containsUnit(units, unit)) {
            result.*field = calendar->get(icuField, status) + offset;
        }
    };
    take(NSCalendarUnit::Era, &NSDateComponents::era, UCAL_ERA, 0);
    take(NSCalendarUnit::Year, &NSDateComponents::year, UCAL_YEAR, 0);
    // ICU months start at 0 for January, so 1 is added here and dateFromComponents subtracts it
    // again.
    take(NSCalendarUnit::Month, &NSDateComponents::month, UCAL_MONTH, 1);
    take(NSCalendarUnit::Day, &NSDateComponents::day, UCAL_DATE, 0);
    take(NSCalendarUnit::Hour, &NSDateComponents::hour, UCAL_HOUR_OF_DAY, 0);
    take(NSCalendarUnit::Minute, &NSDateComponents::minute, UCAL_MINUTE, 0);
    take(NSCalendarUnit::Second, &NSDateComponents::second, UCAL_SECOND, 0);
    take(NSCalendarUnit::Weekday, &NSDateComponents::weekday, UCAL_DAY_OF_WEEK, 0);
    take(NSCalendarUnit::WeekdayOrdinal, &NSDateComponents::weekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, 0);
    take(NSCalendarUnit::WeekOfMonth, &NSDateComponents::weekOfMonth, UCAL_WEEK_OF_MONTH, 0);
    take(NSCalendarUnit::WeekOfYear, &NSDateComponents::weekOfYear, UCAL_WEEK_OF_YEAR, 0);
    take(NSCalendarUnit::YearForWeekOfYear, &NSDateComponents::yearForWeekOfYear, UCAL_YEAR_WOY, 0);
    if (containsUnit(units, NSCalendarUnit::Nanosecond)) {
        const double seconds = date.timeIntervalSince1970();
        // Nanoseconds come from the date's own fraction of a second, so 10.25 s gives 250000000.
        // The cap stops a round-up to a whole second: 10.9999999999 would otherwise give
        // 1000000000.
        const long long nanos = std::llround((seconds - std::floor(seconds)) * 1e9);
        result.nanosecond = static_cast<int>(std::min(nanos, 999'999'999LL));
    }
    if (U_FAILURE(status)) {
        LXLog("cannot break {} into fields: {}", date.timeIntervalSince1970(), u_errorName(status));
        return {};
    }
    return result;
}

std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& components) const {
    if (!withinBounds(components)) {
        return std::nullopt;
    }
    std::unique_ptr<icu::Calendar> calendar(m_calendar->clone());
    // Clearing first means any field not given takes ICU's default rather than the clone's current
    // time.
    calendar->clear();
    // ICU lets the most recently set fields win, so a day of the month, when
    // given, settles the date over any week fields.
    auto put = [&](const std::optional<int>& value, UCalendarDateFields field, int offset) {
        if (value) {
            calendar->set(field, *value + offset);
        }
    };
    put(components.era, UCAL_ERA, 0);
    put(components.year, UCAL_YEAR, 0);
    put(components.yearForWeekOfYear, UCAL_YEAR_WOY, 0);
    put(components.month, UCAL_MONTH, -1);
    put(components.weekOfYear, UCAL_WEEK_OF_YEAR, 0);
    put(components.weekOfMonth, UCAL_WEEK_OF_MONTH, 0);
    put(components.weekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, 0);
    put(components.weekday, UCAL_DAY_OF_WEEK, 0);
    put(components.day, UCAL_DATE, 0);
    put(components.hour, UCAL_HOUR_OF_DAY, 0);
    put(components.minute, UCAL_MINUTE, 0);
    put(components.second, UCAL_SECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) {
        LXLog("no date for these fields: {}", u_errorName(status));
        return std::nullopt;
    }
    // The nanosecond field is added on top of ICU's milliseconds: millis 1000 with nanosecond
    // 500000000 gives 1.5 s.
    return NSDate::dateWithTimeIntervalSince1970(millis / 1000.0 + components.nanosecond.value_or(0) / 1e9);
}

std::optional<NSDate> NSCalendar::dateByAddingComponents(const NSDateComponents& components,
                                                         NSDate date) const {
    if (!withinBounds(components)) {
        return std::nullopt;
    }
    const auto calendar = calendarAt(date);
    if (!calendar) {
        return std::nullopt;
    }
    // The part below a millisecond is put back after ICU's whole-millisecond arithmetic. For
    // example, 10.0017 s leaves 0.0007 s.
    const double belowMilli = date.timeIntervalSince1970() - wholeMillis(date) / 1000.0;
    UErrorCode status = U_ZERO_ERROR;
    auto add = [&](const std::optional<int>& amount, UCalendarDateFields field) {
        if (amount && *amount != 0) {
            calendar->add(field, *amount, status);
        }
    };
    // Zero and unset amounts are skipped. The order, from years down to seconds, decides how month
    // ends clamp: Jan 31 plus one month and one day lands on Mar 1 in a non-leap year.
    add(components.year, UCAL_YEAR);
    add(components.month, UCAL_MONTH);
    add(components.weekOfYear, UCAL_WEEK_OF_YEAR);
    add(components.weekOfMonth, UCAL_WEEK_OF_YEAR);
    add(components.day, UCAL_DATE);
    add(components.hour, UCAL_HOUR_OF_DAY);
    add(components.minute, UCAL_MINUTE);
    add(components.second, UCAL_SECOND);
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) {
        LXLog("cannot add these fields to {}: {}", date.timeIntervalSince1970(), u_errorName(status));
        return std::nullopt;
    }
    return NSDate::dateWithTimeIntervalSince1970(millis / 1000.0 + belowMilli +
                                                 components.nanosecond.value_or(0) / 1e9);
}

NSDateComponents NSCalendar::components(NSCalendarUnit units, NSDate from, NSDate to) const {
    NSDateComponents result;
    const auto calendar = calendarAt(from);
    if (!calendar) {
        return result;
    }
    // Both ends are cut to whole milliseconds to match what the ICU calendar holds.
    const double fromMillis = wholeMillis(from);
    const double toMillis = wholeMillis(to);
    UErrorCode status = U_ZERO_ERROR;
    // fieldDifference moves the calendar on by what it counted, so each
    // smaller unit measures only the remainder.
    auto measure = [&](NSCalendarUnit unit, std::optional<int> NSDateComponents::*field,
                       UCalendarDateFields icuField) {
        if (containsUnit(units, unit)) {
            result.*field = calendar->fieldDifference(toMillis, icuField, status);
        }
    };
    measure(NSCalendarUnit::Year, &NSDateComponents::year, UCAL_YEAR);
    measure(NSCalendarUnit::Month, &NSDateComponents::month, UCAL_MONTH);
    // At most one week count is measured: weekOfYear when it is asked for, otherwise weekOfMonth.
    if (containsUnit(units, NSCalendarUnit::WeekOfYear)) {
        measure(NSCalendarUnit::WeekOfYear, &NSDateComponents::weekOfYear, UCAL_WEEK_OF_YEAR);
    } else {
        measure(NSCalendarUnit::WeekOfMonth, &NSDateComponents::weekOfMonth, UCAL_WEEK_OF_YEAR);
    }
    measure(NSCalendarUnit::Day, &NSDateComponents::day, UCAL_DATE);
    measure(NSCalendarUnit::Hour, &NSDateComponents::hour, UCAL_HOUR_OF_DAY);
    measure(NSCalendarUnit::Minute, &NSDateComponents::minute, UCAL_MINUTE);
    measure(NSCalendarUnit::Second, &NSDateComponents::second, UCAL_SECOND);
    if (containsUnit(units, NSCalendarUnit::Nanosecond)) {
        // counted is what fieldDifference has moved the calendar by, in seconds. The nanoseconds
        // are whatever of the exact span remains: 90.5 s measured in minutes and seconds leaves
        // 0.5 s, or 500000000 ns.
        const double counted = (calendar->getTime(status) - fromMillis) / 1000.0;
        const double rest = (to.timeIntervalSinceDate(from) - counted) * 1e9;
        // Only a caller who asks for nanoseconds without seconds gets more than an int holds.
        constexpr double kLimit = std::numeric_limits<int>::max();
        result.nanosecond = static_cast<int>(std::llround(std::clamp(rest, -kLimit, kLimit)));
    }
    if (U_FAILURE(status)) {
        LXLog("cannot measure from {} to {}: {}", from.timeIntervalSince1970(), to.timeIntervalSince1970(),
              u_errorName(status));
        return {};
    }
    return result;
}

NSDate NSCalendar::startOfDayForDate(NSDate date) const {
    const auto calendar = calendarAt(date);
    if (!calendar) {
        // A date ICU cannot place comes back unchanged.
        return date;
    }
    // Zeroing the time fields keeps the date in the calendar's zone. If midnight itself is
    // skipped, the skipped-wall-time option set in makeCalendar decides the result.
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) {
        LXLog("no start of the day of {}: {}", date.timeIntervalSince1970(), u_errorName(status));
        return date;
    }
    return NSDate::dateWithTimeIntervalSince1970(millis / 1000.0);
}

bool NSCalendar::isDateInSameDayAsDate(NSDate date, NSDate other) const {
    constexpr NSCalendarUnit kDayUnits =
        NSCalendarUnit::Era | NSCalendarUnit::Year | NSCalendarUnit::Month | NSCalendarUnit::Day;
    const NSDateComponents a = components(kDayUnits, date);
    // Requiring a.day makes two failed breakdowns, both empty, count as different days.
    return a.day && a == components(kDayUnits, other);
}

bool NSCalendar::isDateInToday(NSDate date) const {
    // "Today" is judged in this calendar's time zone, not UTC.
    return isDateInSameDayAsDate(date, NSDate::now());
}
