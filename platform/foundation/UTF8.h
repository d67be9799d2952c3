#pragma once
// UTF-8 encoding and strict decoding: overlong forms, surrogates and code
// points above U+10FFFF are malformed. Pure functions, any thread.

#include <cstddef>
#include <string>
#include <string_view>

// Appends `c` as UTF-8; values past U+10FFFF and surrogates are the caller's to avoid.
void appendUTF8(std::string& out, char32_t c);

// Reads the code point starting at `at`; answers its length in bytes, or 0 when
// the bytes there are not well-formed UTF-8 (`codePoint` is then unset).
size_t decodeUTF8(std::string_view text, size_t at, char32_t& codePoint);
bool isValidUTF8(std::string_view text);
