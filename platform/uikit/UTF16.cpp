#include "platform/uikit/UTF16.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/foundation/UTF8.h"
#include "platform/log/Log.h"

namespace {

struct CodePoint {
    char32_t value;
    size_t bytes;  // 1 for a malformed byte
};

// Decodes the code point at `i`; a malformed sequence is one byte read as U+FFFD.
CodePoint decodeAt(std::string_view s, size_t i) {
    char32_t value = 0;
    size_t length = decodeUTF8(s, i, value);
    return length == 0 ? CodePoint{0xFFFD, 1} : CodePoint{value, length};
}

size_t unitsOf(char32_t value) {
    return value >= 0x10000 ? 2 : 1;
}

}  // namespace

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        CodePoint cp = decodeAt(utf8, i);
        units += unitsOf(cp.value);
        i += cp.bytes;
    }
    return units;
}

size_t utf16OffsetFromUTF8Offset(std::string_view utf8, size_t utf8Offset) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        CodePoint cp = decodeAt(utf8, i);
        if (i + cp.bytes > utf8Offset) {
            break;
        }
        units += unitsOf(cp.value);
        i += cp.bytes;
    }
    return units;
}

size_t utf8OffsetFromUTF16Offset(std::string_view utf8, size_t utf16Offset, bool roundUp) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        if (units >= utf16Offset) {
            return i;
        }
        CodePoint cp = decodeAt(utf8, i);
        size_t next = units + unitsOf(cp.value);
        if (next > utf16Offset) {
            return roundUp ? i + cp.bytes : i;  // between the halves of a pair
        }
        units = next;
        i += cp.bytes;
    }
    return utf8.size();
}

NSRange clampUTF16Range(std::string_view utf8, NSRange range, bool* adjusted) {
    size_t total = utf16Length(utf8);
    size_t start = std::min(range.location, total);
    size_t end = start + std::min(range.length, total - start);  // never overflows
    size_t startByte = utf8OffsetFromUTF16Offset(utf8, start, false);
    size_t endByte = utf8OffsetFromUTF16Offset(utf8, end, true);
    NSRange result{utf16OffsetFromUTF8Offset(utf8, startByte), 0};
    result.length = utf16OffsetFromUTF8Offset(utf8, endByte) - result.location;
    bool changed = !(result == range);
    if (changed) {
        LXLog("text range ({}, {}) does not fit a text of {} UTF-16 units; using ({}, {})", range.location,
              range.length, total, result.location, result.length);
    }
    if (adjusted) {
        *adjusted = changed;
    }
    return result;
}

std::string replaceUTF16Range(std::string_view utf8, NSRange range, std::string_view replacement) {
    NSRange r = clampUTF16Range(utf8, range);
    size_t startByte = utf8OffsetFromUTF16Offset(utf8, r.location);
    size_t endByte = utf8OffsetFromUTF16Offset(utf8, r.end());
    std::string out;
    out.reserve(utf8.size() - (endByte - startByte) + replacement.size());
    out.append(utf8.substr(0, startByte));
    out.append(replacement);
    out.append(utf8.substr(endByte));
    return out;
}

size_t previousCharacterBoundary(std::string_view utf8, size_t utf8Offset) {
    utf8Offset = std::min(utf8Offset, utf8.size());
    if (utf8Offset == 0) {
        return 0;
    }
    // Build the UTF-16 text with the same reading of bad bytes as above, so
    // that offsets found by the break iterator map back exactly.
    icu::UnicodeString text;
    size_t lastStart = 0;
    for (size_t i = 0; i < utf8Offset;) {
        CodePoint cp = decodeAt(utf8, i);
        if (i + cp.bytes > utf8Offset) {
            break;
        }
        lastStart = i;
        text.append(static_cast<UChar32>(cp.value));
        i += cp.bytes;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        LXLog("no character break iterator ({}); deleting one code point", u_errorName(status));
        return lastStart;
    }
    breaks->setText(text);
    int32_t boundary = breaks->preceding(text.length());
    if (boundary == icu::BreakIterator::DONE || boundary < 0) {
        return 0;
    }
    return utf8OffsetFromUTF16Offset(utf8.substr(0, utf8Offset), static_cast<size_t>(boundary));
}
