#pragma once
// Percent-escaping of a value that goes into a URL (query values, path
// pieces of share links and hand-offs). Pure function, callable from any
// thread.

#include <string>
#include <string_view>

// Escapes every byte of the UTF-8 text except ASCII letters, digits and
// "-", ".", "_", "~" as %XX (upper-case hex): characters a URL does not allow
// and the reserved ones ("!*'\"();:@&=+$,/?%#[]" and space) alike, so the
// value can never end a component early. Bytes that are not valid UTF-8 are
// escaped as they stand rather than dropped.
std::string urlEncodeUsingEncoding(std::string_view text);
