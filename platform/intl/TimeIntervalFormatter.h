#pragma once
// The settings of a time-interval formatter and the words it writes units
// with: which calendar units are significant, the least significant one, how
// many units a text may hold (0: no limit), full or abbreviated unit names,
// the suffix format that joins a number and its unit ("%@ %@"), and the
// approximate qualifier for a shortened text. The texts themselves are built
// by the callers (see the app's duration text) from these settings and the
// calendar's components between two dates.
//
// Unit words come from the bundle's "Formatters" string table keyed by the
// English word, which is shown where the table has none: abbreviated "yr"/
// "yrs", "mo"/"mos", "wk"/"wks", "d"/"days", "hr"/"hrs", "min"/"mins", "s";
// full "year"/"years" and so on; the first of each pair for the number 1.
//
// A value type; any thread.

#include <string>
#include <vector>

#include "platform/intl/NSCalendar.h"

class TimeIntervalFormatter {
public:
    // Year to second, largest first: the order texts are written in. The week
    // is measured as weeks of the year.
    static const std::vector<NSCalendarUnit>& unitsInOrder();

    NSCalendarUnit significantUnits() const { return m_significantUnits; }
    void setSignificantUnits(NSCalendarUnit units) { m_significantUnits = units; }
    NSCalendarUnit leastSignificantUnit() const { return m_leastSignificantUnit; }
    void setLeastSignificantUnit(NSCalendarUnit unit) { m_leastSignificantUnit = unit; }
    // 0: no limit.
    unsigned numberOfSignificantUnits() const { return m_numberOfSignificantUnits; }
    void setNumberOfSignificantUnits(unsigned count) { m_numberOfSignificantUnits = count; }
    bool usesAbbreviatedCalendarUnits() const { return m_abbreviated; }
    void setUsesAbbreviatedCalendarUnits(bool on) { m_abbreviated = on; }
    bool usesApproximateQualifier() const { return m_usesApproximateQualifier; }
    void setUsesApproximateQualifier(bool on) { m_usesApproximateQualifier = on; }
    const std::string& approximateQualifierFormat() const { return m_approximateQualifierFormat; }
    void setApproximateQualifierFormat(std::string format) { m_approximateQualifierFormat = std::move(format); }
    const std::string& suffixFormat() const { return m_suffixFormat; }
    void setSuffixFormat(std::string format) { m_suffixFormat = std::move(format); }
    const NSCalendar& calendar() const { return m_calendar; }
    void setCalendar(NSCalendar calendar) { m_calendar = std::move(calendar); }

    // Whether `unit` is at least as coarse as `other` (year coarsest, second finest).
    static bool isUnitAtLeast(NSCalendarUnit unit, NSCalendarUnit other);
    // The unit's word for the number, in the formatter's style.
    std::string localizedStringForNumber(long number, NSCalendarUnit unit) const;
    // The suffix format filled with the number and the unit's word.
    std::string stringForNumber(long number, NSCalendarUnit unit) const;

    static constexpr const char* kWordsTable = "Formatters";

private:
    NSCalendarUnit m_significantUnits = NSCalendarUnit::Year | NSCalendarUnit::Month | NSCalendarUnit::WeekOfYear |
                                        NSCalendarUnit::Day | NSCalendarUnit::Hour | NSCalendarUnit::Minute |
                                        NSCalendarUnit::Second;
    NSCalendarUnit m_leastSignificantUnit = NSCalendarUnit::Second;
    unsigned m_numberOfSignificantUnits = 1;
    bool m_abbreviated = false;
    bool m_usesApproximateQualifier = false;
    std::string m_approximateQualifierFormat = "about %@";
    std::string m_suffixFormat = "%@ %@";
    NSCalendar m_calendar;
};
