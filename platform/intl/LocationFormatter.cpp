/*
 * Turns metres and metres per second into localized text. Each public call picks a unit from the
 * unit system and the size of the value, converts, and passes the result to format. format joins
 * the ICU-formatted number with the unit word from the string table. The unit system follows the
 * locale on construction and on each setLocale, and setUnitSystem can override it in between.
 */
#include "platform/intl/LocationFormatter.h"

#include <cmath>
#include <cstdlib>

#include <unicode/numberformatter.h>

#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"

namespace {

// The international foot and yard, divided by rather than multiplied with,
// so that 300 ft and 500 yd land exactly on their boundaries.
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerYard = 0.9144;
constexpr double kMetresPerMile = 1609.344;
constexpr double kKilometresPerHourPerMetrePerSecond = 3.6;
constexpr double kMilesPerHourPerMetrePerSecond = 3600 / kMetresPerMile;

// The English word is both the key and the default, so a missing translation shows the English
// unit.
std::string word(const char* english) {
    return NSBundle::mainBundle().localizedStringForKey(english, english, LocationFormatter::kWordsTable);
}

// A new formatter is built on each call from the current locale, so the object keeps no ICU
// formatter state.
icu::number::LocalizedNumberFormatter numberFormatter(const NSLocale& locale) {
    return icu::number::NumberFormatter::withLocale(locale.icuLocale())
        .precision(icu::number::Precision::maxSignificantDigits(2));
}

}  // namespace

LocationFormatter::LocationFormatter() : m_locale(NSLocale::currentLocale()) {
    m_unitSystem =
        m_locale.usesMetricSystem() ? LocationFormatterUnitSystem::Metric : LocationFormatterUnitSystem::Imperial;
}

void LocationFormatter::setLocale(NSLocale locale) {
    m_locale = std::move(locale);
    m_unitSystem =
        m_locale.usesMetricSystem() ? LocationFormatterUnitSystem::Metric : LocationFormatterUnitSystem::Imperial;
}

std::string LocationFormatter::stringFromNumber(double value) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = numberFormatter(m_locale).formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) {
        LXLog("could not write {} as a number: {}", value, u_errorName(status));
        // When ICU fails, falls back to std::to_string, which writes six decimals and ignores the
        // locale.
        return std::to_string(value);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string LocationFormatter::format(double value, const char* unit) const {
    return stringFromNumber(value) + " " + word(unit);
}

std::string LocationFormatter::stringFromDistance(double metres) const {
    if (m_unitSystem == LocationFormatterUnitSystem::Metric) {
        return metres < 1000 ? format(metres, "m") : format(metres / 1000, "km");
    }
    const double feet = metres / kMetresPerFoot;
    if (feet < 300) {
        return format(feet, "ft");
    }
    const double yards = metres / kMetresPerYard;
    if (yards < 500) {
        return format(yards, "yds");
    }
    // The number as shown decides the word: "1 mile", "1.1 miles".
    const double miles = metres / kMetresPerMile;
    // Formats the miles exactly as they will be shown and reads back the rounded decimal. For
    // example, 1650 m is about 1.025 miles, shown as "1" with two significant digits, so the word
    // is "mile".
    UErrorCode status = U_ZERO_ERROR;
    auto shown = numberFormatter(m_locale).formatDouble(miles, status);
    std::string decimal = shown.toDecimalNumber<std::string>(status);
    const bool one = U_SUCCESS(status) && std::strtod(decimal.c_str(), nullptr) == 1.0;
    return format(miles, one ? "mile" : "miles");
}

std::string LocationFormatter::stringFromSpeed(double metresPerSecond) const {
    if (m_unitSystem == LocationFormatterUnitSystem::Metric) {
        const double kmh = metresPerSecond * kKilometresPerHourPerMetrePerSecond;
        // 0.25 m/s is 0.9 km/h, which is not above 1, so it is written as 0.25 m/s.
        return kmh > 1 ? format(kmh, "km/h") : format(metresPerSecond, "m/s");
    }
    const double mph = metresPerSecond * kMilesPerHourPerMetrePerSecond;
    return mph > 1 ? format(mph, "mph") : format(metresPerSecond / kMetresPerFoot, "ft/s");
}
