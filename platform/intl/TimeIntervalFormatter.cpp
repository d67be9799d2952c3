#include "platform/intl/TimeIntervalFormatter.h"

#include <algorithm>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"

namespace {

struct UnitWords {
    NSCalendarUnit unit;
    const char* singular;
    const char* plural;
    const char* shortSingular;
    const char* shortPlural;
};

constexpr UnitWords kWords[] = {
    {NSCalendarUnit::Year, "year", "years", "yr", "yrs"},
    {NSCalendarUnit::Month, "month", "months", "mo", "mos"},
    {NSCalendarUnit::WeekOfYear, "week", "weeks", "wk", "wks"},
    {NSCalendarUnit::Day, "day", "days", "d", "days"},
    {NSCalendarUnit::Hour, "hour", "hours", "hr", "hrs"},
    {NSCalendarUnit::Minute, "minute", "minutes", "min", "mins"},
    {NSCalendarUnit::Second, "second", "seconds", "s", "s"},
};

}  // namespace

const std::vector<NSCalendarUnit>& TimeIntervalFormatter::unitsInOrder() {
    static const std::vector<NSCalendarUnit> units = [] {
        std::vector<NSCalendarUnit> list;
        for (const auto& w : kWords) {
            list.push_back(w.unit);
        }
        return list;
    }();
    return units;
}

bool TimeIntervalFormatter::isUnitAtLeast(NSCalendarUnit unit, NSCalendarUnit other) {
    const auto& order = unitsInOrder();
    auto a = std::find(order.begin(), order.end(), unit);
    auto b = std::find(order.begin(), order.end(), other);
    return a != order.end() && b != order.end() && a <= b;
}

std::string TimeIntervalFormatter::localizedStringForNumber(long number, NSCalendarUnit unit) const {
    for (const auto& w : kWords) {
        if (w.unit == unit) {
            const bool one = number == 1;
            const char* english = m_abbreviated ? (one ? w.shortSingular : w.shortPlural)
                                                : (one ? w.singular : w.plural);
            return NSBundle::mainBundle().localizedStringForKey(english, english, kWordsTable);
        }
    }
    return {};
}

std::string TimeIntervalFormatter::stringForNumber(long number, NSCalendarUnit unit) const {
    return stringWithFormat(m_suffixFormat, std::to_string(number), localizedStringForNumber(number, unit));
}
