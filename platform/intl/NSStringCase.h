#pragma once
// Case mapping as the platform's lowercaseString does it: the full Unicode
// mapping, the same in every locale ("İ" becomes "i̇", "ẞ" becomes "ß").
// Bytes that are not UTF-8 read as U+FFFD. Pure function, any thread.

#include <string>
#include <string_view>

std::string lowercaseString(std::string_view text);

// The platform's capitalizedString: the first letter of each word in upper
// case and the others in lower case ("quality" becomes "Quality"), the same
// in every locale.
std::string capitalizedString(std::string_view text);
