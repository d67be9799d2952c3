/*
 * Checks NSTimeZone lookups by IANA name and by fixed offset, and their offset and daylight-saving
 * answers at given instants. It also checks that the local zone comes from the DeviceProfile with
 * a logged fallback to GMT, and that zones behave as copyable values. Instants are written in ISO
 * 8601 and turned into NSDate through the fixture's at() helper.
 */
#include <limits>

#include "platform/intl/ISO8601.h"
#include "platform/intl/NSTimeZone.h"
#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

class NSTimeZoneTest : public WayfelTest {
protected:
    // value() throws when the string does not parse, so a typo in a case fails loudly instead of
    // reading as some default instant.
    static NSDate at(const char* iso) {
        return NSDate::dateWithTimeIntervalSince1970(parseISO8601(iso).value());
    }
};

TEST_F(NSTimeZoneTest, OffsetsFollowDaylightSaving) {
    const struct {
        const char* zone;
        const char* instant;
        int offset;
        bool dst;
    } cases[] = {
        {"Europe/London", "2015-03-29T00:59:59Z", 0, false},
        {"Europe/London", "2015-03-29T01:00:00Z", 3600, true},
        {"Europe/London", "2015-10-25T00:59:59Z", 3600, true},
        {"Europe/London", "2015-10-25T01:00:00Z", 0, false},
        {"America/New_York", "2015-03-08T06:59:59Z", -5 * 3600, false},
        {"America/New_York", "2015-03-08T07:00:00Z", -4 * 3600, true},
        {"Australia/Sydney", "2015-06-01T12:00:00Z", 10 * 3600, false},
        {"Australia/Sydney", "2015-12-01T12:00:00Z", 11 * 3600, true},
        {"Asia/Kolkata", "2015-06-01T12:00:00Z", 19800, false},
        {"UTC", "2015-06-01T12:00:00Z", 0, false},
    };
    // The London and New York rows sit one second either side of a change, so the boundary itself
    // is checked. The daylight offset must be 3600 exactly when dst is true and 0 otherwise.
    for (const auto& c : cases) {
        const auto zone = NSTimeZone::timeZoneWithName(c.zone);
        ASSERT_TRUE(zone) << c.zone;
        EXPECT_EQ(zone->name(), c.zone);
        EXPECT_EQ(zone->secondsFromGMTForDate(at(c.instant)), c.offset) << c.zone << " " << c.instant;
        EXPECT_EQ(zone->isDaylightSavingTimeForDate(at(c.instant)), c.dst) << c.zone << " " << c.instant;
        EXPECT_EQ(zone->daylightSavingTimeOffsetForDate(at(c.instant)), c.dst ? 3600 : 0) << c.zone;
    }
}

TEST_F(NSTimeZoneTest, UnknownNamesAreRefused) {
    // Names are matched exactly, so wrong case or a trailing space is refused just like a made-up
    // name.
    for (const char* name : {"", "Nowhere/Land", "Etc/Unknown", "europe/london "}) {
        EXPECT_FALSE(NSTimeZone::timeZoneWithName(name)) << name;
    }
    // A refusal is logged with the name quoted.
    EXPECT_TRUE(Log::contains("unknown time zone \"Nowhere/Land\""));
}

TEST_F(NSTimeZoneTest, LocalZoneIsTheDevicesAndFallsBackToGMT) {
    EXPECT_EQ(NSTimeZone::localTimeZone().name(), "Europe/London");
    // This relies on the run loop's start date falling within London's summer time.
    EXPECT_EQ(NSTimeZone::localTimeZone().secondsFromGMT(), 3600);  // the run loop's June date
    EXPECT_EQ(NSTimeZone::localTimeZone().abbreviation(), "BST");   // the device's en_GB names

    changeDevice([](DeviceProfile& device) { device.timeZone = "Asia/Tokyo"; });
    EXPECT_EQ(NSTimeZone::systemTimeZone().name(), "Asia/Tokyo");

    changeDevice([](DeviceProfile& device) { device.timeZone = "Mars/Olympus_Mons"; });
    // An unknown device zone is not refused: localTimeZone falls back to GMT and logs why.
    EXPECT_EQ(NSTimeZone::localTimeZone(), NSTimeZone::GMT());
    EXPECT_TRUE(Log::contains("the device's time zone \"Mars/Olympus_Mons\" is unknown"));
}

TEST_F(NSTimeZoneTest, FixedOffsets) {
    const auto plusOne = NSTimeZone::timeZoneForSecondsFromGMT(3600);
    ASSERT_TRUE(plusOne);
    EXPECT_EQ(plusOne->name(), "GMT+0100");
    EXPECT_EQ(plusOne->secondsFromGMTForDate(at("2015-01-01T00:00:00Z")), 3600);

    const auto minus = NSTimeZone::timeZoneForSecondsFromGMT(-(5 * 3600 + 30 * 60));
    ASSERT_TRUE(minus);
    EXPECT_EQ(minus->name(), "GMT-0530");
    EXPECT_EQ(minus->secondsFromGMTForDate(at("2015-06-01T00:00:00Z")), -19800);

    // Offsets are limited to plus or minus 18 hours, and one second beyond either end is refused.
    EXPECT_FALSE(NSTimeZone::timeZoneForSecondsFromGMT(18 * 3600 + 1));
    EXPECT_FALSE(NSTimeZone::timeZoneForSecondsFromGMT(-18 * 3600 - 1));
}

TEST_F(NSTimeZoneTest, NotATimeGivesTheStandardOffset) {
    const NSDate notATime = NSDate::dateWithTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN());
    // A NaN date gets New York's standard offset of -5 hours, not a daylight one.
    EXPECT_EQ(NSTimeZone::timeZoneWithName("America/New_York")->secondsFromGMTForDate(notATime), -5 * 3600);
}

TEST_F(NSTimeZoneTest, CopiesAreIndependentValues) {
    NSTimeZone zone = NSTimeZone::timeZoneWithName("Europe/Paris").value();
    const NSTimeZone copy = zone;
    // Assigning a new zone to the original must not show through the copy, so copies cannot share
    // mutable state.
    zone = NSTimeZone::GMT();
    EXPECT_EQ(copy.name(), "Europe/Paris");
    EXPECT_EQ(zone.name(), "GMT");
    EXPECT_FALSE(copy == zone);
}
