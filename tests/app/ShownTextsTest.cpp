// Every text the app can put on screen draws with real glyphs, never a
// missing-glyph box, in every face its fonts draw with, and keeps its ink in
// the box its measurement gives it: the string tables, the texts written in
// its code (the bar buttons' glyphs, the route texts' HTML, alerts), and what
// the stand-ins answer with (the hosted page and its fixture, hotels, the
// pages they serve, the address book, the geocoder).

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/foundation/UTF8.h"
#include "platform/uikit/PainterFonts.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIFont.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextInk.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = WAYFEL_SOURCE_DIR;

struct ShownText {
    std::string where;
    std::string text;
};

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// `count` hex digits at `at` (count 0: as many as there are), or nothing.
std::optional<uint32_t> hexAt(std::string_view text, size_t at, size_t count, size_t& end) {
    size_t stop = at;
    while (stop < text.size() && isHex(text[stop]) && (count == 0 || stop - at < count)) {
        ++stop;
    }
    if (stop == at || (count != 0 && stop - at != count) || stop - at > 8) {
        return std::nullopt;
    }
    end = stop;
    return static_cast<uint32_t>(std::stoul(std::string(text.substr(at, stop - at)), nullptr, 16));
}

void appendCharacter(std::string& out, uint32_t c) {
    const bool valid = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    appendUTF8(out, valid ? static_cast<char32_t>(c) : U'\uFFFD');
}

// HTML's numeric character references (&#x1f6a9; &#233;).
std::string withReferencesDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "&#") == 0) {
            const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            size_t end = i + (hex ? 3 : 2);
            size_t stop = end;
            while (stop < text.size() &&
                   (hex ? isHex(text[stop]) : std::isdigit(static_cast<unsigned char>(text[stop])))) {
                ++stop;
            }
            if (stop > end && stop - end <= 7 && stop < text.size() && text[stop] == ';') {
                appendCharacter(out, static_cast<uint32_t>(std::stoul(
                                         std::string(text.substr(end, stop - end)), nullptr, hex ? 16 : 10)));
                i = stop;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A line of a data file with the escapes of JavaScript, JSON and string tables decoded:
// \uXXXX (surrogate pairs joined), \u{X..}, and the tables' \UXXXX.
std::string withDataEscapesDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char kind = text[i + 1];
        size_t end = 0;
        std::optional<uint32_t> unit;
        if (kind == 'u' && i + 2 < text.size() && text[i + 2] == '{') {
            unit = hexAt(text, i + 3, 0, end);
            if (unit && end < text.size() && text[end] == '}') {
                ++end;
            } else {
                unit.reset();
            }
        } else if (kind == 'u' || kind == 'U') {
            unit = hexAt(text, i + 2, 4, end);
        }
        if (!unit) {
            out += text[i];
            continue;
        }
        size_t lowEnd = 0;
        if (*unit >= 0xD800 && *unit <= 0xDBFF && text.compare(end, 2, "\\u") == 0) {
            if (std::optional<uint32_t> low = hexAt(text, end + 2, 4, lowEnd);
                low && *low >= 0xDC00 && *low <= 0xDFFF) {
                *unit = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
                end = lowEnd;
            }
        }
        appendCharacter(out, *unit);
        i = end - 1;
    }
    return withReferencesDecoded(out);
}

bool isIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// One C++ string literal's escapes decoded; `at` is just past the opening quote and ends past the closing
// one.
std::string cppLiteral(std::string_view source, size_t& at) {
    std::string bytes;
    while (at < source.size() && source[at] != '"' && source[at] != '\n') {
        if (source[at] != '\\' || at + 1 >= source.size()) {
            bytes += source[at++];
            continue;
        }
        const char kind = source[at + 1];
        size_t end = 0;
        if (kind == 'x') {
            std::optional<uint32_t> value = hexAt(source, at + 2, 0, end);
            bytes += static_cast<char>(value.value_or(0) & 0xFF);
            at = value ? end : at + 2;
        } else if (kind == 'u' || kind == 'U') {
            std::optional<uint32_t> value = hexAt(source, at + 2, kind == 'u' ? 4 : 8, end);
            appendCharacter(bytes, value.value_or(0xFFFD));
            at = value ? end : at + 2;
        } else if (kind >= '0' && kind <= '7') {
            uint32_t value = 0;
            size_t digits = 0;
            for (at += 1; digits < 3 && at < source.size() && source[at] >= '0' && source[at] <= '7';
                 ++at, ++digits) {
                value = value * 8 + static_cast<uint32_t>(source[at] - '0');
            }
            bytes += static_cast<char>(value & 0xFF);
        } else {
            static constexpr std::string_view kSimple = "n\nt\tr\rv\vf\fb\ba\a";
            const size_t found = kSimple.find(kind);
            bytes += found != std::string_view::npos && found % 2 == 0 ? kSimple[found + 1] : kind;
            at += 2;
        }
    }
    ++at;
    return bytes;
}

// The string literals of a C++ file, comments and character literals left out.
std::vector<ShownText> cppTexts(const fs::path& file) {
    const std::string source = readBytes(file);
    const std::string name = fs::relative(file, kSourceRoot).string();
    std::vector<ShownText> texts;
    int line = 1;
    auto countLines = [&](size_t from, size_t to) {
        line += static_cast<int>(std::count(source.begin() + static_cast<long>(from),
                                            source.begin() + static_cast<long>(to), '\n'));
    };
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        const char before = i > 0 ? source[i - 1] : '\0';
        if (c == '/' && (next == '/' || next == '*')) {
            size_t end = next == '/' ? source.find('\n', i) : source.find("*/", i + 2);
            end = end == std::string::npos ? source.size() : end + (next == '/' ? 0 : 2);
            countLines(i, end);
            i = end;
        } else if (c == '\'' && isHex(before) && isHex(next)) {
            ++i;  // a digit separator
        } else if (c == '\'') {
            for (++i; i < source.size() && source[i] != '\''; ++i) {
                i += source[i] == '\\' ? 1 : 0;
            }
            ++i;
        } else if (c == '"' && before == 'R' &&
                   (i < 2 || !isIdentifierCharacter(source[i - 2]) || source[i - 2] == '8' ||
                    source[i - 2] == 'u' || source[i - 2] == 'U' || source[i - 2] == 'L')) {
            const size_t open = source.find('(', i);
            const std::string close = ")" + source.substr(i + 1, open - i - 1) + "\"";
            size_t end = source.find(close, open);
            end = end == std::string::npos ? source.size() : end;
            texts.push_back({fmt::format("{}:{}", name, line),
                             withReferencesDecoded(source.substr(open + 1, end - open - 1))});
            countLines(i, end);
            i = std::min(source.size(), end + close.size());
        } else if (c == '"') {
            size_t at = i + 1;
            texts.push_back(
                {fmt::format("{}:{}", name, line), withReferencesDecoded(cppLiteral(source, at))});
            i = at;
        } else {
            line += c == '\n' ? 1 : 0;
            ++i;
        }
    }
    return texts;
}

std::vector<ShownText> dataTexts(const fs::path& file) {
    const std::string content = readBytes(file);
    const std::string name = fs::relative(file, kSourceRoot).string();
    std::vector<ShownText> texts;
    size_t start = 0;
    for (int line = 1; start < content.size(); ++line) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end;
        texts.push_back({fmt::format("{}:{}", name, line),
                         withDataEscapesDecoded(std::string_view(content).substr(start, end - start))});
        start = end + 1;
    }
    return texts;
}

std::vector<fs::path> filesUnder(const fs::path& folder, const std::set<std::string>& extensions) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && extensions.count(entry.path().extension().string()) > 0) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<ShownText> textsTheAppCanShow() {
    std::vector<ShownText> texts;
    for (const char* folder : {"app", "core", "map", "screens", "tools", "platform", "host/standins"}) {
        for (const fs::path& file : filesUnder(kSourceRoot / folder, {".cpp", ".h"})) {
            std::vector<ShownText> found = cppTexts(file);
            texts.insert(texts.end(), found.begin(), found.end());
        }
    }
    for (const fs::path& file :
         filesUnder(kSourceRoot / "resources", {".strings", ".js", ".json", ".html", ".plist", ".gpx"})) {
        std::vector<ShownText> found = dataTexts(file);
        texts.insert(texts.end(), found.begin(), found.end());
    }
    return texts;
}

bool isPlainASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

TEST(ShownTextsTest, NoTextTheAppCanShowDrawsAMissingGlyph) {
    ASSERT_EQ(PainterFonts::missingFamilies(), std::vector<std::string>{})
        << "the painter draws text with these fonts; scripts/install-deps.sh installs them";
    std::vector<ShownText> texts = textsTheAppCanShow();
    std::string printable;
    for (char c = 0x20; c < 0x7F; ++c) {
        printable += c;
    }
    texts.push_back({"printable ASCII", printable});
    // The texts found include the ones this check is known to need.
    auto found = [&](std::string_view needle) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const ShownText& t) { return t.text.find(needle) != std::string::npos; });
    };
    for (const char* needle : {"\u00D7", "\u2190", "\u1405", "\u140A", "\uFF1E \U0001F6A9", "Walk \uFF1E",
                               "\u00C4", "Caf\u00E9"}) {
        EXPECT_TRUE(found(needle)) << needle << " is not among the texts found";
    }

    for (const PainterTextStyle& style : PainterFonts::stylesOfAllFonts()) {
        for (const ShownText& shown : texts) {
            if (shown.where != "printable ASCII" && isPlainASCII(shown.text)) {
                continue;
            }
            for (char32_t c : PainterFonts::missingGlyphs(shown.text, style)) {
                ADD_FAILURE() << fmt::format("U+{:04X} in {} draws as a missing glyph (design {}, bold {})",
                                             static_cast<uint32_t>(c), shown.where,
                                             static_cast<int>(style.design), style.bold);
            }
        }
    }
}

// The pieces a text is drawn in: its lines, cut into runs of at most `length` characters.
std::vector<std::string> pieces(std::string_view text, size_t length) {
    std::vector<std::string> out(1);
    size_t count = 0;
    for (size_t offset = 0; offset < text.size();) {
        const size_t begin = offset;
        const char32_t c = TextMetrics::nextCodePoint(text, offset);
        if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || count == length) {
            out.emplace_back();
            count = 0;
            if (c != 0x2028 && c != 0x2029 && c != '\n' && c != '\r') {
                out.back().append(text.substr(begin, offset - begin));
                ++count;
            }
            continue;
        }
        out.back().append(text.substr(begin, offset - begin));
        ++count;
    }
    std::erase(out, std::string());
    return out;
}

// One font of each style the painter draws the app's fonts in.
std::vector<UIFont> oneFontOfEachStyle(double size) {
    std::vector<UIFont> fonts;
    std::set<PainterTextStyle> seen;
    for (const std::string& family : UIFont::familyNames()) {
        for (const std::string& name : UIFont::fontNamesForFamilyName(family)) {
            UIFont font = UIFont::fontWithName(name, size);
            if (seen.insert(PainterFonts::styleForFont(font)).second) {
                fonts.push_back(font);
            }
        }
    }
    return fonts;
}

TEST(ShownTextsTest, NoTextTheAppCanShowDrawsInkOutsideItsBox) {
    std::set<std::string> lines;
    for (const ShownText& shown : textsTheAppCanShow()) {
        if (!isPlainASCII(shown.text)) {
            for (std::string& piece : pieces(shown.text, 24)) {
                lines.insert(std::move(piece));
            }
        }
    }
    // Plain ASCII: each character on its own (its bearings at both ends of a line) and all in one line.
    std::string printable;
    for (char c = 0x21; c < 0x7F; ++c) {
        lines.insert(std::string(1, c));
        printable += c;
    }
    lines.insert(printable);
    for (const UIFont& font : oneFontOfEachStyle(15)) {
        for (const std::string& line : lines) {
            const LineInk ink = paintedLineInk(line, font, 2);
            if (ink.outside > 0) {
                ADD_FAILURE() << fmt::format("\"{}\" in {} draws {} pixels of ink outside its box", line,
                                             font.description(), ink.outside);
            }
        }
    }
}

}  // namespace
