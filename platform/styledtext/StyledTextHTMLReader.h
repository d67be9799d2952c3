#pragma once
// Reads an HTML fragment into styled text with libxml2's forgiving HTML
// parser, driven through SAX so no tree is built and every space reaches us
// (the tree builder drops "blank" text between some elements). Plain
// functions over their arguments, any thread.

#include <string>
#include <string_view>

#include "platform/styledtext/StyledText.h"

class StyledTextHTMLReader {
public:
    // Longer fragments are cut here (with a log line): no place name or step
    // comes near it, and libxml2's end-tag matching grows with the square of
    // the nesting, so hostile markup must stay small.
    static constexpr size_t kMaxInputBytes = 64 * 1024;
    // Deeper elements still break lines but no longer change the style.
    static constexpr size_t kMaxStyleDepth = 200;

    static StyledText read(const std::string& html, const StyledTextOptions& options);

    // The fragment made safe for libxml2: bytes that are not UTF-8 (and NUL)
    // become U+FFFD, "</br>" becomes "<br>" as browsers read it, and
    // references libxml2 would drop or misread are rewritten: unknown or
    // unterminated names and "&#;" keep their text, numbers that name no
    // character become U+FFFD.
    static std::string prepare(std::string_view html);

    // Text with tags and comments removed and character references decoded
    // (unknown ones kept as written); no whitespace is collapsed.
    static std::string decodeEntities(std::string_view html);
};
