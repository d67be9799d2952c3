/*
 * Encodes code points as UTF-8 and decodes them strictly. isValidUTF8 runs decodeUTF8 on each
 * non-ASCII lead byte and skips ASCII runs a word at a time, so the two functions agree on which
 * bytes are malformed.
 */
#include "platform/foundation/UTF8.h"

#include <cstdint>
#include <cstring>

// The value picks the byte count: one byte below 0x80, two below 0x800, three below 0x10000, else
// four. For example, U+00E9 gives 0xC3 0xA9.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

size_t decodeUTF8(std::string_view text, size_t at, char32_t& codePoint) {
    if (at >= text.size()) {
        return 0;
    }
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length;
    char32_t value;
    char32_t minimum;
    // The lead byte's high bits give the length and its low bits the first payload bits. A stray
    // continuation byte (0x80-0xBF) or a byte of 0xF8 or above falls to the final else and is
    // rejected.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The per-length minimum rejects overlong forms: 0xC0 0x80 decodes to 0, which is below 0x80.
    // Values past U+10FFFF and UTF-16 surrogates are rejected as well.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    codePoint = value;
    return length;
}

bool isValidUTF8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        // ASCII runs are the common case in page replies: eight bytes at a time.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            uint64_t word = 0;
            while (text.size() - at >= sizeof word) {
                std::memcpy(&word, text.data() + at, sizeof word);
                // Any byte with its high bit set stops the word scan. The byte loop below then
                // advances exactly up to that byte.
                if ((word & 0x8080808080808080ULL) != 0) {
                    break;
                }
                at += sizeof word;
            }
            while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
                ++at;
            }
            continue;
        }
        char32_t codePoint;
        size_t length = decodeUTF8(text, at, codePoint);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}
