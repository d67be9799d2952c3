/*
 * Tests NSDateFormatter: fixed patterns in en_US_POSIX, strict parsing of whole texts, date and
 * time styles that follow the locale, localised templates, and the behaviour of a formatter with
 * no usable format. The helper formatter() sets a locale and a zone, and kDate is the shared
 * input. Style output must parse back to the same text. A fixed pattern survives a change of
 * locale, while a style is rendered again in the new locale.
 */
#include <limits>
#include <string>
#include <vector>

#include "platform/intl/ISO8601.h"
#include "platform/intl/NSDateFormatter.h"
#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

namespace {

// The zone name must be known, because value() is taken without a check.
NSDateFormatter formatter(const char* locale, const char* zone) {
    NSDateFormatter result;
    result.setLocale(NSLocale(locale));
    result.setTimeZone(NSTimeZone::timeZoneWithName(zone).value());
    return result;
}

// 2015-06-01T12:00:00.25Z, a Monday: 13:00 in London.
const NSDate kDate = NSDate::dateWithTimeIntervalSince1970(1433160000.25);

}  // namespace

class NSDateFormatterTest : public WayfelTest {};

// The POSIX locale keeps English names and fixed digits. New York is at UTC−4 in June, so the time
// is 08:00 -0400. Day 152 is 31+28+31+30+31+1, for 1 June in a common year.
TEST_F(NSDateFormatterTest, FixedPatternsInPOSIXLocale) {
    const struct {
        const char* pattern;
        const char* zone;
        const char* text;
    } cases[] = {
        {"yyyy-MM-dd HH:mm", "UTC", "2015-06-01 12:00"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", "Europe/London", "2015-06-01T13:00:00.250+01:00"},
        {"EEE, dd MMM yyyy HH:mm:ss Z", "America/New_York", "Mon, 01 Jun 2015 08:00:00 -0400"},
        {"EEEE d MMMM, h:mm a", "Europe/London", "Monday 1 June, 1:00 PM"},
        {"D 'day of' yy", "Asia/Tokyo", "152 day of 15"},
    };
    for (const auto& c : cases) {
        NSDateFormatter f = formatter("en_US_POSIX", c.zone);
        f.setDateFormat(c.pattern);
        EXPECT_EQ(f.dateFormat(), c.pattern);
        // dateFormat() must return the pattern exactly as it was set.
        EXPECT_EQ(f.stringFromDate(kDate), c.text) << c.pattern;
    }
}

// The text must match the whole pattern and name a real date. 13:00 in London on 1 June is 12:00Z,
// which is 1433160000.
TEST_F(NSDateFormatterTest, ParsesOnlyWholeValidTexts) {
    NSDateFormatter f = formatter("en_US_POSIX", "Europe/London");
    f.setDateFormat("yyyy-MM-dd HH:mm");
    const auto parsed = f.dateFromString("2015-06-01 13:00");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->timeIntervalSince1970(), 1433160000);
    for (const char* text : {"", "2015-06-01", "2015-06-01 13:00 extra", "2015-02-30 13:00",
                             "2015-06-01 25:00", "2015-13-01 13:00", "first of June"}) {
        EXPECT_FALSE(f.dateFromString(text)) << text;
    }

    f.setDateFormat("HH:mm");
    // A time-only pattern falls on 1 January 1970, so 13:45 at GMT+1 is 12:45Z, which is 45900
    // seconds.
    EXPECT_EQ(f.dateFromString("13:45").value().timeIntervalSince1970(),
              12 * 3600 + 45 * 60);  // 1970: London on GMT+1

    // Two-digit years fall within 80 years before and 20 after the run loop's now.
    f.setDateFormat("yy-MM-dd");
    // 2040 would be 25 years after 2015, beyond the 20-year window, so "40" means 1940. "30" gives
    // 2030, within the window.
    EXPECT_EQ(formatISO8601(f.dateFromString("40-01-01").value().timeIntervalSince1970()),
              "1940-01-01T00:00:00Z");
    EXPECT_EQ(formatISO8601(f.dateFromString("30-01-01").value().timeIntervalSince1970()),
              "2030-01-01T00:00:00Z");
}

// Only the listed parts must appear, because the rest of each text is up to the locale.
TEST_F(NSDateFormatterTest, StylesFollowTheLocale) {
    const struct {
        const char* locale;
        NSDateFormatterStyle dateStyle;
        NSDateFormatterStyle timeStyle;
        std::vector<std::string> parts;
    } cases[] = {
        {"en_US", NSDateFormatterStyle::Short, NSDateFormatterStyle::Medium, {"6/1/15", "1:00:00 PM"}},
        {"de_DE", NSDateFormatterStyle::Short, NSDateFormatterStyle::Medium, {"01.06.15", "13:00:00"}},
        {"en_US", NSDateFormatterStyle::Long, NSDateFormatterStyle::None, {"June 1, 2015"}},
        {"de_DE", NSDateFormatterStyle::Long, NSDateFormatterStyle::None, {"1. Juni 2015"}},
        {"de_DE", NSDateFormatterStyle::Full, NSDateFormatterStyle::None, {"Montag"}},
        {"en_US", NSDateFormatterStyle::None, NSDateFormatterStyle::Short, {"1:00 PM"}},
    };
    for (const auto& c : cases) {
        NSDateFormatter f = formatter(c.locale, "Europe/London");
        f.setDateStyle(c.dateStyle);
        f.setTimeStyle(c.timeStyle);
        const std::string text = f.stringFromDate(kDate);
        for (const std::string& part : c.parts) {
            EXPECT_NE(text.find(part), std::string::npos) << c.locale << ": " << text << " lacks " << part;
        }
        // No narrow no-break space (U+202F) may appear, so a time reads "1:00 PM" with a plain
        // space.
        EXPECT_EQ(text.find("\u202f"), std::string::npos) << text;
        const auto back = f.dateFromString(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(f.stringFromDate(*back), text);
    }
}

// A style set under en_US is rendered again once the locale becomes de_DE.
TEST_F(NSDateFormatterTest, StylesFollowLocaleChangesButFixedPatternsStay) {
    NSDateFormatter f = formatter("en_US", "Europe/London");
    f.setDateStyle(NSDateFormatterStyle::Long);
    f.setLocale(NSLocale("de_DE"));
    EXPECT_EQ(f.stringFromDate(kDate), "1. Juni 2015");

    f.setDateFormat("d MMMM");
    f.setLocale(NSLocale("en_GB"));
    EXPECT_EQ(f.dateFormat(), "d MMMM");
    EXPECT_EQ(f.stringFromDate(kDate), "1 June");

    // 12:00Z at UTC+14 is 02:00 on 2 June, so the day changes.
    f.setTimeZone(NSTimeZone::timeZoneWithName("Pacific/Kiritimati").value());  // UTC+14
    EXPECT_EQ(f.stringFromDate(kDate), "2 June");
}

// The template names fields, and the locale picks the pattern. "jm" becomes a 12-hour clock with
// AM/PM in en_US and a 24-hour clock in de_DE. dateFormat() reports the pattern that was chosen.
TEST_F(NSDateFormatterTest, TemplatesAreLocalised) {
    const struct {
        const char* locale;
        const char* dateTemplate;
        const char* pattern;
        const char* text;
    } cases[] = {
        {"en_US", "jm", "h:mm a", "1:00 PM"},
        {"de_DE", "jm", "HH:mm", "13:00"},
        {"en_GB", "yMMMd", "d MMM y", "1 Jun 2015"},
        {"en_US", "yMMMd", "MMM d, y", "Jun 1, 2015"},
    };
    for (const auto& c : cases) {
        NSDateFormatter f = formatter(c.locale, "Europe/London");
        f.setLocalizedDateFormatFromTemplate(c.dateTemplate);
        EXPECT_EQ(f.dateFormat(), c.pattern) << c.locale << " " << c.dateTemplate;
        EXPECT_EQ(f.stringFromDate(kDate), c.text) << c.locale << " " << c.dateTemplate;
    }
}

// With no format or style set, a new formatter writes an empty text and parses nothing.
TEST_F(NSDateFormatterTest, DefaultsAndUnusableFormats) {
    NSDateFormatter f;
    EXPECT_EQ(f.locale().localeIdentifier(), "en_GB");
    EXPECT_EQ(f.timeZone().name(), "Europe/London");
    EXPECT_EQ(f.stringFromDate(kDate), "");
    EXPECT_FALSE(f.dateFromString("2015-06-01"));

    // A pattern with "jjj" cannot be used for formatting, so the output is empty and the failure
    // is logged.
    f.setDateFormat("yyyy jjj");
    EXPECT_EQ(f.stringFromDate(kDate), "");
    EXPECT_TRUE(Log::contains("cannot format"));

    f.setDateFormat("yyyy");
    EXPECT_EQ(
        f.stringFromDate(NSDate::dateWithTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN())),
        "");
    // The copy keeps "yyyy" after the original changes its pattern, so the two formatters do not
    // share a format.
    const NSDateFormatter copy = f;
    f.setDateFormat("MM");
    EXPECT_EQ(copy.stringFromDate(kDate), "2015");
    EXPECT_EQ(f.stringFromDate(kDate), "06");
}
