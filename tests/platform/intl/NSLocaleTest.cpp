/*
 * Checks that NSLocale turns an identifier into its canonical form, language and country codes and
 * per-locale conventions. It also checks that currentLocale() is rebuilt from the DeviceProfile on
 * each call, with the device's country code overriding the identifier's region, and that country
 * display names come in the locale's own language.
 */
#include "platform/intl/NSLocale.h"
#include "tests/support/WayfelTest.h"

class NSLocaleTest : public WayfelTest {};

TEST_F(NSLocaleTest, ConventionsFollowTheLocale) {
    const struct {
        const char* identifier;
        const char* canonical;
        const char* language;
        const char* country;
        bool metric;
        const char* decimalSeparator;
    } cases[] = {
        {"en_US", "en_US", "en", "US", false, "."},
        {"en_GB", "en_GB", "en", "GB", true, "."},
        {"en-GB", "en_GB", "en", "GB", true, "."},
        {"de_DE", "de_DE", "de", "DE", true, ","},
        {"fr_FR", "fr_FR", "fr", "FR", true, ","},
        {"en_LR", "en_LR", "en", "LR", false, "."},
        {"en_US_POSIX", "en_US_POSIX", "en", "US", false, "."},
        {"de", "de", "de", "", true, ","},
    };
    // The en-GB row shows hyphens become underscores. en_US, en_LR and en_US_POSIX are the
    // non-metric rows, and a bare "de" has an empty country yet is still metric with a comma
    // separator.
    for (const auto& c : cases) {
        const NSLocale locale(c.identifier);
        EXPECT_EQ(locale.localeIdentifier(), c.canonical) << c.identifier;
        EXPECT_EQ(locale.languageCode(), c.language) << c.identifier;
        EXPECT_EQ(locale.countryCode(), c.country) << c.identifier;
        EXPECT_EQ(locale.usesMetricSystem(), c.metric) << c.identifier;
        EXPECT_EQ(locale.decimalSeparator(), c.decimalSeparator) << c.identifier;
    }
}

TEST_F(NSLocaleTest, CurrentLocaleIsTheDevicesAndItsCountryMayBeOverridden) {
    EXPECT_EQ(NSLocale::currentLocale().localeIdentifier(), DeviceProfile().localeIdentifier);

    // Device changes stack on the same profile, so the next step keeps en_US and only sets the
    // country.
    changeDevice([](DeviceProfile& device) { device.localeIdentifier = "en_US"; });
    EXPECT_EQ(NSLocale::currentLocale().countryCode(), "US");
    EXPECT_FALSE(NSLocale::currentLocale().usesMetricSystem());

    // An English speaker whose device is set to the region of Germany.
    changeDevice([](DeviceProfile& device) { device.countryCode = "DE"; });
    const NSLocale current = NSLocale::currentLocale();
    EXPECT_EQ(current.localeIdentifier(), "en_US");
    EXPECT_EQ(current.countryCode(), "DE");
    EXPECT_TRUE(current.usesMetricSystem());

    changeDevice([](DeviceProfile& device) {
        device.localeIdentifier = "fr";
        device.countryCode.clear();
    });
    // A language-only identifier with the country override cleared leaves no region at all, so the
    // country is empty rather than a default.
    EXPECT_EQ(NSLocale::currentLocale().countryCode(), "");
}

TEST_F(NSLocaleTest, CountryNamesInTheLocalesLanguage) {
    EXPECT_EQ(NSLocale("en_GB").displayNameForCountry("DE"), "Germany");
    EXPECT_EQ(NSLocale("de_DE").displayNameForCountry("DE"), "Deutschland");
    EXPECT_EQ(NSLocale("en_GB").displayNameForCountry("us"), "United States");
    // Lower case is accepted, as "us" shows above. Empty, unknown, three-letter, digit-bearing and
    // free-text codes give nullopt instead of a name.
    for (const char* code : {"", "QQ", "GBR", "G1", "not a code"}) {
        EXPECT_EQ(NSLocale("en_GB").displayNameForCountry(code), std::nullopt) << code;
    }
}
