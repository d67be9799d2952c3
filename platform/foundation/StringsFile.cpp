#include "platform/foundation/StringsFile.h"
#include "platform/files/FileSystem.h"
#include "platform/foundation/UTF8.h"

#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

char32_t combineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Length of the well-formed UTF-8 sequence at `i`, 0 when there is none.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    char32_t codePoint = 0;
    return decodeUTF8(s, i, codePoint);
}

std::string lineError(int line, std::string_view why) {
    return fmt::format("line {}: {}", line, why);
}

// UTF-16 with a byte order mark to UTF-8. Unpaired surrogates become U+FFFD
// so that one bad unit does not cost the whole table.
bool utf16ToUTF8(std::string_view bytes, bool bigEndian, std::string& out, std::string* error) {
    if (bytes.size() % 2 != 0) {
        if (error) {
            *error = "UTF-16 text with an odd number of bytes";
        }
        return false;
    }
    out.reserve(bytes.size());
    auto unitAt = [&](size_t k) {
        const auto b0 = static_cast<unsigned char>(bytes[k]);
        const auto b1 = static_cast<unsigned char>(bytes[k + 1]);
        return static_cast<char32_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    };
    for (size_t k = 0; k < bytes.size(); k += 2) {
        const char32_t unit = unitAt(k);
        if (isHighSurrogate(unit) && k + 3 < bytes.size() && isLowSurrogate(unitAt(k + 2))) {
            appendUTF8(out, combineSurrogates(unit, unitAt(k + 2)));
            k += 2;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUTF8(out, kReplacementCharacter);
        } else {
            appendUTF8(out, unit);
        }
    }
    return true;
}

// Recursive descent over the decoded text; every byte is looked at a bounded
// number of times, so the whole parse is linear in the input.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    std::optional<StringsFile::Table> run(std::string* error) {
        StringsFile::Table table;
        while (true) {
            if (!skipSpaceAndComments()) {
                break;
            }
            if (atEnd()) {
                return table;
            }
            // A missing '=' or ';' is reported on the line where the entry's
            // text ended, not where the next one starts.
            std::string key;
            if (!readString(key, "a key")) {
                break;
            }
            int endLine = m_line;
            if (!skipSpaceAndComments()) {
                break;
            }
            std::string value;
            if (peek() == ';') {
                value = key;
            } else if (peek() == '=') {
                ++m_pos;
                if (!skipSpaceAndComments() || !readString(value, "a value after '='")) {
                    break;
                }
                endLine = m_line;
                if (!skipSpaceAndComments()) {
                    break;
                }
                if (peek() != ';') {
                    fail(endLine, "expected ';' after the value");
                    break;
                }
            } else {
                fail(endLine, "expected '=' or ';' after the key");
                break;
            }
            ++m_pos;
            table.insert_or_assign(std::move(key), std::move(value));
        }
        if (error) {
            *error = m_error;
        }
        return std::nullopt;
    }

private:
    static bool isBareCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
    }
    static bool isHexDigit(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static unsigned hexValue(char c) {
        if (c <= '9') {
            return static_cast<unsigned>(c - '0');
        }
        return static_cast<unsigned>((c | 0x20) - 'a' + 10);
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

    void fail(std::string_view why) { fail(m_line, why); }
    void fail(int line, std::string_view why) { m_error = lineError(line, why); }

    bool skipSpaceAndComments() {
        while (!atEnd()) {
            const char c = peek();
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '/' && peek(1) == '*') {
                const int startLine = m_line;
                m_pos += 2;
                while (!atEnd() && !(peek() == '*' && peek(1) == '/')) {
                    if (peek() == '\n') {
                        ++m_line;
                    }
                    ++m_pos;
                }
                if (atEnd()) {
                    fail(startLine, "unterminated comment");
                    return false;
                }
                m_pos += 2;
            } else if (c == '/' && peek(1) == '/') {
                while (!atEnd() && peek() != '\n') {
                    ++m_pos;
                }
            } else {
                break;
            }
        }
        return true;
    }

    bool readString(std::string& out, std::string_view what) {
        if (atEnd()) {
            fail(fmt::format("expected {}, found the end of the text", what));
            return false;
        }
        const char c = peek();
        if (c == '"' || c == '\'') {
            return readQuoted(out);
        }
        if (isBareCharacter(c)) {
            const size_t start = m_pos;
            while (!atEnd() && isBareCharacter(peek())) {
                ++m_pos;
            }
            out.assign(m_text.substr(start, m_pos - start));
            return true;
        }
        fail(fmt::format("expected {}", what));
        return false;
    }

    bool readQuoted(std::string& out) {
        const char quote = peek();
        const int startLine = m_line;
        ++m_pos;
        while (!atEnd()) {
            const char c = peek();
            if (c == quote) {
                ++m_pos;
                return true;
            }
            if (c == '\\') {
                ++m_pos;
                if (!readEscape(out)) {
                    return false;
                }
                continue;
            }
            if (c == '\n') {
                ++m_line;
            }
            out += c;
            ++m_pos;
        }
        fail(startLine, "unterminated string");
        return false;
    }

    // At the character after a backslash.
    bool readEscape(std::string& out) {
        if (atEnd()) {
            return true;  // readQuoted reports the missing closing quote
        }
        const char c = peek();
        ++m_pos;
        static constexpr std::pair<char, char> kControlEscapes[] = {
            {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};
        for (const auto& [name, value] : kControlEscapes) {
            if (c == name) {
                out += value;
                return true;
            }
        }
        if (c == 'U' || c == 'u') {
            return readUnicodeEscape(out);
        }
        if (c >= '0' && c <= '7') {
            unsigned value = static_cast<unsigned>(c - '0');
            for (int digits = 1; digits < 3 && peek() >= '0' && peek() <= '7'; ++digits) {
                value = value * 8 + static_cast<unsigned>(peek() - '0');
                ++m_pos;
            }
            // Octal escapes name bytes of the old 8-bit encodings; above ASCII
            // they are taken as Latin-1 so the result stays valid UTF-8.
            appendUTF8(out, static_cast<char32_t>(value));
            return true;
        }
        // Any other escaped character stands for itself ("\"", "\\", "\'").
        if (c == '\n') {
            ++m_line;
        }
        out += c;
        return true;
    }

    // Up to four hex digits: one UTF-16 unit; a high surrogate pairs with a
    // directly following escaped low surrogate.
    bool readHexUnit(char32_t& unit) {
        if (!isHexDigit(peek())) {
            fail("expected hex digits after \\U");
            return false;
        }
        unit = 0;
        for (int digits = 0; digits < 4 && isHexDigit(peek()); ++digits) {
            unit = unit * 16 + hexValue(peek());
            ++m_pos;
        }
        return true;
    }

    bool readUnicodeEscape(std::string& out) {
        char32_t unit;
        if (!readHexUnit(unit)) {
            return false;
        }
        if (isHighSurrogate(unit) && peek() == '\\' && (peek(1) == 'U' || peek(1) == 'u') &&
            isHexDigit(peek(2))) {
            const size_t saved = m_pos;
            m_pos += 2;
            char32_t low = 0;
            readHexUnit(low);
            if (isLowSurrogate(low)) {
                appendUTF8(out, combineSurrogates(unit, low));
                return true;
            }
            m_pos = saved;
        }
        appendUTF8(out, isHighSurrogate(unit) || isLowSurrogate(unit) ? kReplacementCharacter : unit);
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

}  // namespace

std::optional<StringsFile::Table> StringsFile::parse(std::string_view text, std::string* error) {
    std::string converted;
    if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
        const bool bigEndian = text[0] == '\xFE';
        if (!utf16ToUTF8(text.substr(2), bigEndian, converted, error)) {
            return std::nullopt;
        }
        text = converted;
    } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }

    // Checked up front so that every key and value handed out is valid UTF-8
    // (JSON output and the text layers rely on it).
    int line = 1;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            if (error) {
                *error = lineError(line, "not valid UTF-8");
            }
            return std::nullopt;
        }
        if (text[i] == '\n') {
            ++line;
        }
        i += length;
    }

    return Parser(text).run(error);
}

std::optional<StringsFile::Table> StringsFile::load(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (error) {
            *error = "missing";
        }
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) {
            *error = "not a regular file";
        }
        return std::nullopt;
    }
    std::string bytes;
    FileStatus read = FileSystem::current().readFile(path, &bytes);
    if (!read) {
        if (error) {
            *error = read.isMissing() ? "missing" : "cannot be read: " + read.message();
        }
        return std::nullopt;
    }
    return parse(bytes, error);
}
