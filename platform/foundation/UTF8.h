#pragma once
// UTF-8 encoding of a single code point. Any thread.

#include <string>

// Appends `c` as UTF-8; values past U+10FFFF and surrogates are the caller's to avoid.
void appendUTF8(std::string& out, char32_t c);
