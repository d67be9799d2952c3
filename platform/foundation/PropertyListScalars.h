#pragma once
// The texts of an XML property list's numbers, dates and data: which of
// them libplist reads as the value they spell, and the date text the writer
// gives. libplist reads far more than it keeps: "12abc" as 12, "0x10" as
// 16, "010" as 8, integers past 64 bits as the nearest end, 1e400 as
// infinity, a date's fraction of a second not at all, "2015-02-30" as
// March 2, "@@@@" as no bytes. A list holding such a text reads as
// something else than it holds.
// Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>

// An <integer>'s text that libplist reads as the number it spells: decimal
// digits without a leading zero (but 0 itself), an optional sign, within
// the signed or unsigned 64-bit range, XML white space around.
bool integerTextReadsExactly(std::string_view text);

// A <real>'s text that libplist reads as the number it spells: decimal or
// exponent form, an optional sign, a value that neither overflows nor
// vanishes to zero; or "nan", "inf", "infinity" (any case, a sign before
// the last two), which the writer spells back as "nan", "+infinity" and
// "-infinity". XML white space around.
bool realTextReadsExactly(std::string_view text);

// A <data>'s text that libplist reads as the bytes it spells: base64 as
// base64Decode takes it (whole groups of four, '=' only to pad the last),
// XML white space anywhere. libplist skips any other character and leaves
// out a group it doesn't finish.
bool dataTextReadsExactly(std::string_view text);

// "2015-06-01T12:00:00Z" for a date within the years 1 to 9999 (see
// PropertyList::isDateInRange); a fraction of a second follows the seconds
// with as many digits as it takes to read back as the same double
// ("12:00:00.75Z"), up to ten, the most libplist reads: a fraction that
// needs more (as some a few seconds from 2001 do) is rounded to ten.
std::string propertyListDateText(double secondsSince2001);

// The seconds since 2001 that a date text in that form spells, fraction and
// all (XML white space around); nullopt for any other text, which libplist
// may read as another date, and for one longer than it reads.
std::optional<double> propertyListDateSeconds(std::string_view text);
