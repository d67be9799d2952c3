#pragma once
// A locale: language, region and the conventions that follow from them
// (measurement system, number symbols, names of countries), backed by ICU.
// currentLocale() is the simulated device's locale. Values: copy them and use
// them from any thread (ICU locales are safe for concurrent reads).

#include <optional>
#include <string>
#include <string_view>

#include <unicode/locid.h>

class NSLocale {
public:
    // "en_GB", "de_DE", "en_US_POSIX"; "en-GB" is read as "en_GB". An
    // identifier ICU cannot read gives the root locale (and a log line).
    explicit NSLocale(std::string_view identifier);

    // The device's locale; its country code may be overridden by the device's own.
    static NSLocale currentLocale();

    // ICU's canonical form of the identifier ("en_GB").
    std::string localeIdentifier() const { return m_locale.getName(); }
    // "en"; "" for the root locale.
    std::string languageCode() const { return m_locale.getLanguage(); }
    // "GB"; "" when the locale names no region.
    const std::string& countryCode() const { return m_countryCode; }

    // false where the region measures in US customary units (US, LR); the
    // British mixed system counts as metric, as it does on the platform.
    bool usesMetricSystem() const;
    // "." for en_GB, "," for de_DE.
    std::string decimalSeparator() const;

    // A region's name in this locale's language ("Germany" for "DE" in
    // English); nullopt for a code ICU has no name for.
    std::optional<std::string> displayNameForCountry(std::string_view countryCode) const;

    const icu::Locale& icuLocale() const { return m_locale; }

    bool operator==(const NSLocale& other) const {
        return m_locale == other.m_locale && m_countryCode == other.m_countryCode;
    }

private:
    icu::Locale m_locale;
    std::string m_countryCode;
};
