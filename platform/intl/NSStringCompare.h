#pragma once
// Ordering texts as the platform's case-insensitive comparison does: both
// texts are case-folded through ICU (full folding, so "Straße" and "STRASSE"
// are equal) and compared by UTF-16 code unit. Texts are UTF-8; bytes that
// are not are treated as U+FFFD. Pure functions, callable from any thread.

#include <string_view>

// Negative when `a` sorts before `b`, 0 when they are equal but for case, positive after.
int caseInsensitiveCompare(std::string_view a, std::string_view b);
