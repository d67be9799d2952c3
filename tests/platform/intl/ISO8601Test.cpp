/*
 * Tests parseISO8601, which turns text into seconds since 1970 UTC as an optional, and
 * formatISO8601, which writes seconds back as UTC text. Lists of valid and invalid texts go
 * through the parser one at a time. Formatting is checked both for its exact text and for a round
 * trip through the parser after rounding to milliseconds. Times that are not finite, or that fall
 * outside years 0000 to 9999, must give an empty text and a log entry.
 */
#include <cmath>
#include <limits>

#include "platform/intl/ISO8601.h"
#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

class ISO8601Test : public WayfelTest {};

// The parser accepts a lower-case t or z, a space in place of T, minutes without seconds,
// fractions after a dot or a comma, and offsets with or without a colon. For example, 13:00+01:00
// is 12:00Z, which is 1433160000. A bare date means midnight UTC: 1433160000 − 43200 = 1433116800.
TEST_F(ISO8601Test, ParsesValidTexts) {
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"2015-06-01T12:00:00Z", 1433160000},
        {"2015-06-01t12:00:00z", 1433160000},
        {"2015-06-01 12:00:00Z", 1433160000},
        {"2015-06-01T12:00Z", 1433160000},
        {"2015-06-01T12:00:00.25Z", 1433160000.25},
        {"2015-06-01T12:00:00,5Z", 1433160000.5},
        {"2015-06-01T12:00:00.123456789Z", 1433160000.123456789},
        {"2015-06-01T13:00:00+01:00", 1433160000},
        {"2015-06-01T13:00:00+0100", 1433160000},
        {"2015-06-01T13:00:00+01", 1433160000},
        {"2015-06-01T06:30:00-05:30", 1433160000},
        {"2015-06-01T12:00:00-00:00", 1433160000},
        {"2015-06-01", 1433116800},
        {"2001-01-01T00:00:00Z", 978307200},
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59.5Z", -0.5},
        {"2016-02-29T00:00:00Z", 1456704000},
        {"2000-02-29", 951782400},
        {"0000-01-01", -62167219200},
        {"9999-12-31T23:59:59Z", 253402300799},
    };
    // A tolerance of 1e-6 is used because fractions such as .123456789 cannot be held exactly in a
    // double.
    for (const auto& c : cases) {
        const auto parsed = parseISO8601(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_NEAR(*parsed, c.seconds, 1e-6) << c.text;
    }
}

// Each text must be refused. These include a time with no offset, 24:00, second 60, ten fraction
// digits, a trailing or leading space, a year with a sign, and days that the month or leap-year
// rules do not allow, such as 1900-02-29.
TEST_F(ISO8601Test, RejectsInvalidTexts) {
    for (const char* text : {
             "",
             "2015",
             "2015-06",
             "2015-6-01",
             "15-06-01",
             "2015/06/01",
             "2015-13-01",
             "2015-00-10",
             "2015-02-29",
             "1900-02-29",
             "2015-02-30",
             "2015-04-31",
             "2015-06-00",
             "2015-06-01T",
             "2015-06-01T12:00:00",  // a local time: no offset
             "2015-06-01T25:00:00Z",
             "2015-06-01T24:00:00Z",
             "2015-06-01T12:60:00Z",
             "2015-06-01T12:00:60Z",
             "2015-06-01T12Z",
             "2015-06-01T12:00:00.Z",
             "2015-06-01T12:00:00.1234567890Z",
             "2015-06-01T12:00:00+1:00",
             "2015-06-01T12:00:00+24:00",
             "2015-06-01T12:00:00+01:60",
             "2015-06-01T12:00:00+01:",
             "2015-06-01T12:00:00Z ",
             " 2015-06-01T12:00:00Z",
             "2015-06-01T12:00:00ZZ",
             "2015-06-01X12:00:00Z",
             "+2015-06-01",
             "2015-06-01T12:00:00 Z",
         }) {
        EXPECT_FALSE(parseISO8601(text)) << text;
    }
}

// A fraction is written with three digits only when the value rounds to a nonzero millisecond. So
// .0004 drops the fraction, and .9996 rounds up to the next whole second.
TEST_F(ISO8601Test, FormatsInUTCWithMillisecondsOnlyWhenPresent) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {1433160000, "2015-06-01T12:00:00Z"},
        {1433160000.25, "2015-06-01T12:00:00.250Z"},
        {1433160000.0004, "2015-06-01T12:00:00Z"},
        {1433160000.9996, "2015-06-01T12:00:01Z"},
        {1433160000.001, "2015-06-01T12:00:00.001Z"},
        {-0.5, "1969-12-31T23:59:59.500Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-62167219200, "0000-01-01T00:00:00Z"},
        {253402300799.999, "9999-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatISO8601(c.seconds), c.text) << c.seconds;
        const auto back = parseISO8601(c.text);
        ASSERT_TRUE(back) << c.text;
        // The parsed text is compared with the input rounded to milliseconds. For example,
        // 1433160000.9996 × 1000 rounds to 1433160001000, which divided by 1000 gives 1433160001.
        EXPECT_NEAR(*back, std::round(c.seconds * 1000) / 1000, 1e-6) << c.text;
    }
}

// -62167219200.5 lies before 0000-01-01T00:00:00Z, and 253402300800 is the first second of year
// 10000. 253402300799.9999 rounds up to that second, so it is refused too.
TEST_F(ISO8601Test, RefusesTimesItCannotWrite) {
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -62167219200.5, 253402300800.0, 253402300799.9999}) {
        EXPECT_EQ(formatISO8601(seconds), "") << seconds;
    }
    // At least one of the refusals must have been logged with this phrase.
    EXPECT_TRUE(Log::contains("as ISO 8601"));
}
