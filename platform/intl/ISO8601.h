#pragma once
// ISO 8601 / RFC 3339 timestamps in UTC, for data exchanged with services and
// files: independent of the device's locale, calendar and time zone.
// Pure functions, callable from any thread.

#include <optional>
#include <string>
#include <string_view>

// Seconds since 1970 for "2015-06-01T12:00:00Z", "2015-06-01T13:00:00.25+01:00",
// "2015-06-01T13:00+0100" or a date alone ("2015-06-01", midnight UTC).
// The separator may be "T", "t" or a space; fractional seconds take "." or ","
// and up to 9 digits; the offset is "Z", "z", ±HH, ±HHMM or ±HH:MM.
// nullopt for anything else: a time without an offset (it would be local time,
// which this parser cannot know), fields out of range (month 13, 30 February,
// hour 24 or 25, second 60), surrounding spaces or trailing text.
std::optional<double> parseISO8601(std::string_view text);

// "2015-06-01T12:00:00Z" in UTC, with ".250"-style milliseconds only when the
// time, rounded to the millisecond, has some. "" (and a log line) for a time
// that is not finite or falls outside the years 0000 to 9999.
std::string formatISO8601(double secondsSince1970);
