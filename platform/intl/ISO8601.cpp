/*
 * Parses and writes UTC timestamps with its own civil-date arithmetic rather than a calendar
 * library. parseISO8601 reads the fields in a fixed order through a Reader cursor and checks each
 * range. It turns the date into days since 1970 with daysFromCivil, then adds the time of day
 * minus the offset. formatISO8601 goes the other way: it rounds to whole milliseconds, splits off
 * the day with a floor division and rebuilds the date with civilFromDays.
 */
#include "platform/intl/ISO8601.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/log/Log.h"

namespace {

// Days between 1970-01-01 and the given proleptic Gregorian date (H. Hinnant's
// days_from_civil), so that no calendar library or time zone is involved.
int64_t daysFromCivil(int64_t year, int month, int day) {
    // Counts years from March so that the leap day ends the year. For example, 1970-01-01 is
    // treated as month 11 of 1969: dayOfYear is 306 and the result is 0.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 for negative years makes the division round toward minus infinity, so each
    // era is a whole 400-year block.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

CivilDate civilFromDays(int64_t days) {
    // Shifts the epoch to 0000-03-01, inverting daysFromCivil: day 0 becomes 719468 and comes back
    // as 1970, month 1, day 1.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// A cursor over the text; every reader fails without moving on a mismatch.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    bool skip(char c) {
        if (peek() != c) {
            return false;
        }
        ++m_pos;
        return true;
    }

    // Exactly `count` ASCII digits.
    std::optional<int> digits(size_t count) {
        // Fails when fewer than count characters remain, so nothing past the end is read. The
        // position moves only after every digit has been accepted.
        if (m_text.size() - m_pos < count) {
            return std::nullopt;
        }
        int value = 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = m_text[m_pos + i];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        m_pos += count;
        return value;
    }

    // One or more digits after the decimal mark, as a fraction of one.
    std::optional<double> fraction(size_t maxDigits) {
        double value = 0;
        double scale = 1;
        size_t count = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            // Each digit multiplies scale by ten, so "25" gives 25 / 100 = 0.25. A tenth digit
            // fails the whole parse rather than being dropped.
            if (++count > maxDigits) {
                return std::nullopt;
            }
            value = value * 10 + (peek() - '0');
            scale *= 10;
            ++m_pos;
        }
        if (count == 0) {
            return std::nullopt;
        }
        return value / scale;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

constexpr size_t kMaxFractionDigits = 9;

// Offset east of UTC in seconds; nullopt when malformed.
std::optional<int> readOffset(Reader& in) {
    // Accepts ±HH alone, or ±HH followed by two minute digits with an optional colon. For example,
    // "-05:30" answers -19800.
    if (in.skip('Z') || in.skip('z')) {
        return 0;
    }
    int sign = 0;
    if (in.skip('+')) {
        sign = 1;
    } else if (in.skip('-')) {
        sign = -1;
    } else {
        return std::nullopt;
    }
    const auto hours = in.digits(2);
    if (!hours || *hours > 23) {
        return std::nullopt;
    }
    int minutes = 0;
    // Minutes are read whenever any text remains, so anything after the hours must be a valid
    // minute field or the offset fails.
    if (!in.atEnd()) {
        in.skip(':');
        const auto parsed = in.digits(2);
        if (!parsed || *parsed > 59) {
            return std::nullopt;
        }
        minutes = *parsed;
    }
    return sign * (*hours * 3600 + minutes * 60);
}

}  // namespace

std::optional<double> parseISO8601(std::string_view text) {
    Reader in(text);
    const auto year = in.digits(4);
    if (!year || !in.skip('-')) {
        return std::nullopt;
    }
    const auto month = in.digits(2);
    if (!month || *month < 1 || *month > 12 || !in.skip('-')) {
        return std::nullopt;
    }
    const auto day = in.digits(2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month)) {
        return std::nullopt;
    }
    // Day count times 86400: 2015-06-01 is day 16587, giving 1433116800.
    const double midnight = static_cast<double>(daysFromCivil(*year, *month, *day)) * 86400.0;
    if (in.atEnd()) {
        return midnight;
    }

    if (!in.skip('T') && !in.skip('t') && !in.skip(' ')) {
        return std::nullopt;
    }
    const auto hour = in.digits(2);
    if (!hour || *hour > 23 || !in.skip(':')) {
        return std::nullopt;
    }
    const auto minute = in.digits(2);
    if (!minute || *minute > 59) {
        return std::nullopt;
    }
    int second = 0;
    double fraction = 0;
    if (in.skip(':')) {
        const auto parsed = in.digits(2);
        if (!parsed || *parsed > 59) {
            return std::nullopt;
        }
        second = *parsed;
        if (in.skip('.') || in.skip(',')) {
            const auto parsedFraction = in.fraction(kMaxFractionDigits);
            if (!parsedFraction) {
                return std::nullopt;
            }
            fraction = *parsedFraction;
        }
    }
    // An offset is required once a time is given, and atEnd rejects any trailing text.
    const auto offset = readOffset(in);
    if (!offset || !in.atEnd()) {
        return std::nullopt;
    }
    // Subtracting the offset turns local time into UTC. "2015-06-01T13:00+0100" gives 1433116800 +
    // 46800 - 3600 = 1433160000.
    return midnight + (*hour * 3600 + *minute * 60 + second - *offset) + fraction;
}

std::string formatISO8601(double secondsSince1970) {
    // Years 0000-9999 as seconds since 1970.
    constexpr double kEarliest = -62167219200.0;
    constexpr double kLatest = 253402300800.0;
    if (!std::isfinite(secondsSince1970) || secondsSince1970 < kEarliest || secondsSince1970 >= kLatest) {
        LXLog("cannot write {} s since 1970 as ISO 8601", secondsSince1970);
        return {};
    }
    // Rounding to whole milliseconds before splitting keeps the fields consistent. For example,
    // 0.9996 s becomes 1000 ms and prints as 00:00:01.
    const int64_t totalMillis = std::llround(secondsSince1970 * 1000.0);
    // Integer division truncates toward zero, so a negative remainder is moved up by one day. For
    // example, -1 ms gives day -1 and 86399999 ms, which is 1969-12-31T23:59:59.999Z.
    int64_t days = totalMillis / 86'400'000;
    int64_t millisOfDay = totalMillis % 86'400'000;
    if (millisOfDay < 0) {
        millisOfDay += 86'400'000;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    if (date.year > 9999) {  // rounding up the very last millisecond
        LXLog("cannot write {} s since 1970 as ISO 8601", secondsSince1970);
        return {};
    }
    const int64_t secondOfDay = millisOfDay / 1000;
    const int64_t millis = millisOfDay % 1000;
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month, date.day,
                                   secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    if (millis != 0) {
        text += fmt::format(".{:03}", millis);
    }
    text += 'Z';
    return text;
}
