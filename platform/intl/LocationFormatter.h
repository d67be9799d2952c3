#pragma once
// Distances and speeds as text in a locale's unit system: the number in the
// locale's decimal style with at most two significant digits (ICU), a space,
// then the unit. The unit words come from the bundle's "Formatters" string
// table, keyed by the English word, which is shown where the table has none.
//
// Metric: distances below 1 km in "m", others in "km"; speeds above 1 km/h in
// "km/h", others in "m/s". Imperial: distances below 300 feet in "ft", below
// 500 yards in "yds", others in miles ("mile" when the number shown is 1,
// else "miles"); speeds above 1 mile per hour in "mph", others in "ft/s".
// Values that are not finite are written as ICU writes them ("NaN", "∞").
//
// Threads: any, one instance per thread (ICU's formatters are not shared).

#include <string>

#include "platform/intl/NSLocale.h"

enum class LocationFormatterUnitSystem { Metric, Imperial };

class LocationFormatter {
public:
    // The device's locale and the unit system it uses.
    LocationFormatter();

    const NSLocale& locale() const { return m_locale; }
    // Also takes the locale's unit system.
    void setLocale(NSLocale locale);
    LocationFormatterUnitSystem unitSystem() const { return m_unitSystem; }
    void setUnitSystem(LocationFormatterUnitSystem system) { m_unitSystem = system; }

    std::string stringFromDistance(double metres) const;
    std::string stringFromSpeed(double metresPerSecond) const;

    // The number as shown: the locale's decimal style, at most two significant digits.
    std::string stringFromNumber(double value) const;

    static constexpr const char* kWordsTable = "Formatters";

private:
    // "<number> <unit>", with the unit word looked up.
    std::string format(double value, const char* unit) const;

    NSLocale m_locale;
    LocationFormatterUnitSystem m_unitSystem;
};
