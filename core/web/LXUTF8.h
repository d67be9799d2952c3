#pragma once
// Strict UTF-8 reading for texts that cross into or out of the hosted page:
// overlong forms, surrogates and code points above U+10FFFF are malformed.
// Pure functions, callable from any thread.

#include <cstddef>
#include <string_view>

class LXUTF8 {
public:
    LXUTF8() = delete;

    // Reads the code point starting at `at`; answers its length in bytes, or 0
    // when the bytes there are not well-formed UTF-8 (`codePoint` is then unset).
    static size_t decode(std::string_view text, size_t at, char32_t& codePoint);
    static bool isValid(std::string_view text);
};
