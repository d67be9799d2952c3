#pragma once
// A point in time: seconds since 1970-01-01T00:00:00Z, with the platform's
// second epoch, the reference date 2001-01-01T00:00:00Z, alongside. A plain
// value: copy it and use it from any thread. now() reads the main run loop's
// clock, so under test it is the virtual time.

#include <compare>

class NSDate {
public:
    // The reference date, in seconds since 1970.
    static constexpr double kTimeIntervalSince1970 = 978307200.0;

    // 1970-01-01T00:00:00Z; prefer a named constructor.
    constexpr NSDate() = default;

    static NSDate now();
    static NSDate dateWithTimeIntervalSinceNow(double seconds);
    static constexpr NSDate dateWithTimeIntervalSince1970(double seconds) { return NSDate(seconds); }
    static constexpr NSDate dateWithTimeIntervalSinceReferenceDate(double seconds) {
        return NSDate(seconds + kTimeIntervalSince1970);
    }

    constexpr double timeIntervalSince1970() const { return m_secondsSince1970; }
    constexpr double timeIntervalSinceReferenceDate() const {
        return m_secondsSince1970 - kTimeIntervalSince1970;
    }
    // Positive when this date is later than `other`.
    constexpr double timeIntervalSinceDate(NSDate other) const {
        return m_secondsSince1970 - other.m_secondsSince1970;
    }
    // Negative for a date in the past.
    double timeIntervalSinceNow() const;

    constexpr NSDate dateByAddingTimeInterval(double seconds) const {
        return NSDate(m_secondsSince1970 + seconds);
    }
    constexpr NSDate earlierDate(NSDate other) const { return other < *this ? other : *this; }
    constexpr NSDate laterDate(NSDate other) const { return other > *this ? other : *this; }

    constexpr auto operator<=>(const NSDate&) const = default;

private:
    constexpr explicit NSDate(double secondsSince1970) : m_secondsSince1970(secondsSince1970) {}

    double m_secondsSince1970 = 0;
};
