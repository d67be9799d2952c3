#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/intl/LocationFormatter.h"
#include "platform/intl/NSDateFormatter.h"
#include "tests/support/WayfelTest.h"

namespace {

class LocationFormatterTest : public WayfelTest {
protected:
    // The device speaks `locale` (its unit words come from that language's table).
    void useLocale(const char* locale) {
        changeDevice([&](DeviceProfile& d) { d.localeIdentifier = locale; });
        NSBundle::resetMainBundle();
    }
};

TEST_F(LocationFormatterTest, DistancesAndSpeedsAtTheUnitBoundariesInTwoLocales) {
    enum Kind { Distance, Speed };
    const struct {
        const char* locale;
        Kind kind;
        double value;  // metres, metres per second
        const char* text;
    } cases[] = {
        // Metric, German number style.
        {"de_DE", Distance, 0, "0 m"},
        {"de_DE", Distance, 523, "520 m"},
        {"de_DE", Distance, 999, "1.000 m"},  // still below 1 km, shown to two digits
        {"de_DE", Distance, 1000, "1 km"},
        {"de_DE", Distance, 1234, "1,2 km"},
        {"de_DE", Distance, 12345, "12 km"},
        {"de_DE", Speed, 0, "0 m/s"},
        {"de_DE", Speed, 0.25, "0,25 m/s"},  // 0.9 km/h
        {"de_DE", Speed, 0.3, "1,1 km/h"},   // just above 1 km/h
        {"de_DE", Speed, 10, "36 km/h"},
        // Imperial, US number style.
        {"en_US", Distance, 0, "0 ft"},
        {"en_US", Distance, 50, "160 ft"},
        {"en_US", Distance, 91.44, "100 yds"},  // 300 feet
        {"en_US", Distance, 457.2, "0.28 miles"},  // 500 yards
        {"en_US", Distance, 1609.344, "1 mile"},
        {"en_US", Distance, 1650, "1 mile"},      // 1.03 shown as 1: singular
        {"en_US", Distance, 1700, "1.1 miles"},
        {"en_US", Distance, 3218.688, "2 miles"},
        {"en_US", Speed, 0.4, "1.3 ft/s"},  // 0.89 mph
        {"en_US", Speed, 0.5, "1.1 mph"},
        {"en_US", Speed, 10, "22 mph"},
        // The British mixed system counts as metric.
        {"en_GB", Distance, 1234, "1.2 km"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
        useLocale(c.locale);
        LocationFormatter formatter;
        EXPECT_EQ(c.kind == Distance ? formatter.stringFromDistance(c.value) : formatter.stringFromSpeed(c.value),
                  c.text);
    }
}

TEST_F(LocationFormatterTest, UnitWordsComeFromTheAppsLanguageAndTheSystemCanBeChosen) {
    useLocale("de_DE");
    LocationFormatter formatter;
    formatter.setUnitSystem(LocationFormatterUnitSystem::Imperial);
    EXPECT_EQ(formatter.stringFromDistance(3218.688), "2 Meilen");
    EXPECT_EQ(formatter.stringFromDistance(1609.344), "1 Meile");
    // Not a number is written as such, never a crash or an empty text.
    EXPECT_FALSE(formatter.stringFromSpeed(std::nan("")).empty());
}

TEST_F(LocationFormatterTest, ShortDateWithMediumTimeFollowsTheDevice) {
    changeDevice([](DeviceProfile& d) {
        d.localeIdentifier = "de_DE";
        d.timeZone = "Europe/Berlin";
    });
    const NSDate date = NSDate::dateWithTimeIntervalSince1970(1433160000);  // 2015-06-01 12:00 UTC
    EXPECT_EQ(NSDateFormatter::localizedStringFromDate(date, NSDateFormatterStyle::Short, NSDateFormatterStyle::Medium),
              "01.06.15, 14:00:00");
    changeDevice([](DeviceProfile& d) {
        d.localeIdentifier = "en_US";
        d.timeZone = "America/New_York";
    });
    EXPECT_EQ(NSDateFormatter::localizedStringFromDate(date, NSDateFormatterStyle::Short, NSDateFormatterStyle::Medium),
              "6/1/15, 8:00:00 AM");
}

}  // namespace
