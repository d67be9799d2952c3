/*
 * Writes the duration text by measuring calendar components over a real span that starts now. It
 * then walks the formatter's units largest first, applying the skip, limit and qualifier rules.
 */
#include "tools/TimeIntervalFormatter_Duration.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/foundation/NSStringFormat.h"
#include "platform/intl/NSCalendar.h"
#include "platform/intl/NSDate.h"
#include "platform/intl/TimeIntervalFormatter.h"

namespace {

// Maps a unit to its component field. A unit without a field reads as absent, which the caller
// treats as 0.
std::optional<int> componentFor(const NSDateComponents& c, NSCalendarUnit unit) {
    switch (unit) {
        case NSCalendarUnit::Year:
            return c.year;
        case NSCalendarUnit::Month:
            return c.month;
        case NSCalendarUnit::WeekOfYear:
            return c.weekOfYear;
        case NSCalendarUnit::Day:
            return c.day;
        case NSCalendarUnit::Hour:
            return c.hour;
        case NSCalendarUnit::Minute:
            return c.minute;
        case NSCalendarUnit::Second:
            return c.second;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string stringForTimeIntervalDuration(const TimeIntervalFormatter& formatter, double seconds) {
    if (!std::isfinite(seconds)) {
        return {};
    }
    const NSDate from = NSDate::now();
    const NSDate to = from.dateByAddingTimeInterval(seconds);
    const NSDateComponents components = formatter.calendar().components(formatter.significantUnits(), from, to);
    // Components equal to a default-constructed value are taken as the calendar having failed.
    if (components == NSDateComponents{}) {
        return {};  // beyond the calendar's range (logged by the calendar)
    }
    std::string text;
    unsigned written = 0;
    bool shortened = false;
    for (NSCalendarUnit unit : TimeIntervalFormatter::unitsInOrder()) {
        if (!containsUnit(formatter.significantUnits(), unit) ||
            !TimeIntervalFormatter::isUnitAtLeast(unit, formatter.leastSignificantUnit())) {
            continue;
        }
        // Taking the absolute value makes negative intervals read like positive ones: -65 s, with
        // minutes and seconds significant, writes the values 1 and 5.
        const long value = std::labs(static_cast<long>(componentFor(components, unit).value_or(0)));
        if (value == 0 && !(unit == NSCalendarUnit::Second && written == 0)) {
            continue;
        }
        // A limit of 0 means no limit. Past the limit, units are skipped but flagged so the
        // qualifier applies; a limit of 1 on 1 hour 2 minutes writes only the hours.
        if (formatter.numberOfSignificantUnits() != 0 && written >= formatter.numberOfSignificantUnits()) {
            shortened = true;
            continue;
        }
        text += (written == 0 ? "" : " ") + formatter.stringForNumber(value, unit);
        ++written;
    }
    if (shortened && formatter.usesApproximateQualifier()) {
        text = stringWithFormat(formatter.approximateQualifierFormat(), text);
    }
    return text;
}
