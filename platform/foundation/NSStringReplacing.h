#pragma once
// Replacing every occurrence of a text in another, left to right, without
// looking again at what was put in. Pure: any thread.

#include <string>
#include <string_view>

// `text` with each `target` replaced by `replacement`; an empty target changes nothing.
std::string stringByReplacingOccurrencesOfString(std::string text, std::string_view target,
                                                 std::string_view replacement);
