#pragma once
// Text is stored as UTF-8, but text-input ranges are counted in UTF-16 code
// units, as the platform's strings count them. These helpers convert between
// the two without ever splitting a code point. Malformed UTF-8 counts one
// unit per bad byte (it would show as a replacement character). Pure
// functions, any thread.

#include <cstddef>
#include <string>
#include <string_view>

// A span of UTF-16 code units.
struct NSRange {
    size_t location = 0;
    size_t length = 0;

    size_t end() const { return location + length; }
    bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(size_t location, size_t length) {
    return {location, length};
}

// The number of UTF-16 code units of the text.
size_t utf16Length(std::string_view utf8);

// The UTF-16 offset of a byte offset. A byte offset inside a code point counts
// from that code point's start; one past the end gives the whole length.
size_t utf16OffsetFromUTF8Offset(std::string_view utf8, size_t utf8Offset);

// The byte offset of a UTF-16 offset. An offset between the two halves of a
// surrogate pair moves to the start of that code point (roundUp: to its end);
// one past the end gives the text's size.
size_t utf8OffsetFromUTF16Offset(std::string_view utf8, size_t utf16Offset, bool roundUp = false);

// The range limited to the text and widened to whole code points. `adjusted`
// (optional) tells whether it had to change; a change is logged.
NSRange clampUTF16Range(std::string_view utf8, NSRange range, bool* adjusted = nullptr);

// The text with the UTF-16 range (clamped as above) replaced.
std::string replaceUTF16Range(std::string_view utf8, NSRange range, std::string_view replacement);

// The byte offset where the user-perceived character (grapheme cluster: an
// accented letter with its marks, an emoji with its modifiers, a flag) that
// ends at `utf8Offset` begins; 0 at the start.
size_t previousCharacterBoundary(std::string_view utf8, size_t utf8Offset);
