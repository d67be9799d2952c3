#pragma once
// A time zone: an IANA zone ("Europe/London") or a fixed offset from GMT,
// backed by ICU's zone data. localTimeZone() is the simulated device's zone.
// Values: copy them and use them from any thread (each copy owns its ICU
// zone, and ICU zones are safe for concurrent reads).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "platform/intl/NSDate.h"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

class NSTimeZone {
public:
    // GMT.
    NSTimeZone();
    ~NSTimeZone();
    NSTimeZone(const NSTimeZone& other);
    NSTimeZone& operator=(const NSTimeZone& other);

    // An IANA name or one of ICU's aliases and custom ids ("GMT+01:00");
    // nullopt (and a log line) for a name ICU does not know.
    static std::optional<NSTimeZone> timeZoneWithName(std::string_view name);
    // A fixed offset named "GMT+0100"; nullopt beyond ±18 hours.
    static std::optional<NSTimeZone> timeZoneForSecondsFromGMT(int seconds);
    static NSTimeZone GMT();
    // The device's zone; GMT (with a log line) when the device names a zone ICU does not know.
    static NSTimeZone localTimeZone();
    static NSTimeZone systemTimeZone() { return localTimeZone(); }

    std::string name() const;
    // Offset east of GMT at `date`, daylight saving included.
    int secondsFromGMTForDate(NSDate date) const;
    int secondsFromGMT() const { return secondsFromGMTForDate(NSDate::now()); }
    bool isDaylightSavingTimeForDate(NSDate date) const;
    // Seconds added by daylight saving at `date` (usually 0 or 3600).
    double daylightSavingTimeOffsetForDate(NSDate date) const;
    // The short name in the current locale's language ("BST" for London in
    // summer under en_GB); ICU gives "GMT+1" where the language has no
    // abbreviation for the zone.
    std::string abbreviationForDate(NSDate date) const;
    std::string abbreviation() const { return abbreviationForDate(NSDate::now()); }

    const icu::TimeZone& icuTimeZone() const { return *m_zone; }

    // Same name and same rules.
    bool operator==(const NSTimeZone& other) const;

private:
    explicit NSTimeZone(std::unique_ptr<icu::TimeZone> zone);

    std::unique_ptr<icu::TimeZone> m_zone;
};
