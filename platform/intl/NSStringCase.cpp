#include "platform/intl/NSStringCase.h"

#include <cstdint>
#include <limits>

#include <unicode/locid.h>
#include <unicode/unistr.h>

std::string lowercaseString(std::string_view text) {
    // ASCII, the common case, needs no trip through UTF-16.
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ICU counts in 32 bits; a text past that (never a typed one) keeps its other letters as they are.
    if (ascii || text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        std::string lower(text);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return lower;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string lower;
    unicode.toUTF8String(lower);
    return lower;
}

std::string capitalizedString(std::string_view text) {
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return std::string(text);
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toTitle(nullptr, icu::Locale::getRoot());
    std::string title;
    unicode.toUTF8String(title);
    return title;
}
