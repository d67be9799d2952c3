#pragma once
// String comparison with the numeric option: runs of ASCII digits compare by
// their value, so "2.10" sorts after "2.9" and "10.3" after "8.0". Pure
// functions, callable from any thread.

#include <string_view>

enum class NSComparisonResult { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };

// Digit runs of any length compare by value (leading zeros do not count);
// everything else compares by code point; a string that is a prefix of the
// other is the smaller.
NSComparisonResult compareNumeric(std::string_view a, std::string_view b);
