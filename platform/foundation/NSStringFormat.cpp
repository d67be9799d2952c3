/*
 * Implements a printf-style formatter over a FormatArg array. run copies literal text and hands
 * each '%' to directive, which parses an optional n$ position, flags, width, precision and length,
 * and takes width and precision arguments before the value. convert then dispatches to string,
 * character, integer or floating rendering, and pad applies the width. Integer arguments are
 * reread at the width their kind and length modifier give. Unknown conversions are copied as
 * written, and a missing value argument produces nothing. m_next is the argument cursor shared by
 * unpositioned '*' amounts and unpositioned values.
 */
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/UTF8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

// Floating point goes through std::to_chars, never the printf family: those
// follow LC_NUMERIC and would write "0,5" under a German locale. to_chars
// rounds the exact binary value just as glibc's printf does, so the digits
// match printf in the C locale; signs, padding and flags are done here.

namespace {

// Char is "hh" and Short is "h"; Long covers every wider modifier. Only Char and Short change
// output, by narrowing integers.
enum class Length { None, Char, Short, Long };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alternate = false;
    // -1 means no width or precision was given; values that are set pass through clampField and so
    // lie in 0..kMaxFieldWidth.
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

// Where a width or precision comes from.
struct Amount {
    enum class Source { None, Given, NextArg, ArgAt } source = Source::None;
    int value = 0;
    size_t index = 0;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bounds widths and precisions so that fill sizes and the buffer toChars allocates from the
// precision stay limited.
int clampField(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, kMaxFieldWidth));
}

size_t codePointCount(std::string_view s) {
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), i.e. ASCII and lead bytes,
    // which gives one per character.
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `count` code points of `s`.
std::string_view prefixOfCodePoints(std::string_view s, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cutting at the lead byte of the next code point keeps multi-byte characters whole:
            // count 1 on "é!" returns the two bytes of é.
            if (seen == count) {
                return s.substr(0, i);
            }
            ++seen;
        }
    }
    return s;
}

template <class T>
std::string decimal(T value) {
    // 24 bytes hold any 64-bit integer in decimal, sign included (at most 20 characters).
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string toChars(double value, std::chars_format format, int precision) {
    // Fixed notation of 1e308 needs 309 digits before the point.
    std::string buffer(static_cast<size_t>(precision) + 330, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    // A failed conversion yields empty text rather than unwritten buffer bytes.
    buffer.resize(result.ec == std::errc() ? static_cast<size_t>(result.ptr - buffer.data()) : 0);
    return buffer;
}

// The natural text of a double: the fewest digits that read back as the same
// value, laid out as "%.17g" lays out (fixed from 1e-4 up to 1e17).
std::string shortestGeneral(double value) {
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    int exponent = 0;
    const char* exponentText = text.data() + e + 1;
    // from_chars does not accept a leading '+', so it is skipped before reading the exponent.
    if (*exponentText == '+') {
        ++exponentText;
    }
    std::from_chars(exponentText, text.data() + text.size(), exponent);
    // Outside the fixed range, the scientific text is returned as is, e.g. "1e+17" or "1e-05".
    if (exponent < -4 || exponent >= 17) {
        return std::string(text);
    }
    std::string out;
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c == '-') {
            out += c;
        } else if (isDigit(c)) {
            digits += c;
        }
    }
    // A negative exponent prepends zeros: 1.5e-03 has digits "15" and exponent -3, giving "0."
    // plus two zeros plus "15" = 0.0015.
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // Otherwise the point goes after exponent+1 digits: 1.25e+01 gives 12.5, and 1.2e+03 (digits
    // "12", four integer places) pads to 1200.
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
        out += digits;
        out.append(integerDigits - digits.size(), '0');
    } else {
        out += digits.substr(0, integerDigits);
        out += '.';
        out += digits.substr(integerDigits);
    }
    return out;
}

// "%#g": like "%g" but keeps trailing zeros and always shows the point.
std::string alternateGeneral(double value, int precision) {
    // As in %g, precision 0 counts as 1. The scientific pass at p-1 decimals rounds to p
    // significant digits and yields the exponent X that picks the style.
    const int p = precision == 0 ? 1 : precision;
    const std::string scientific = toChars(value, std::chars_format::scientific, p - 1);
    int exponent = 0;
    const size_t e = scientific.find('e');
    if (e != std::string::npos) {
        const char* begin = scientific.data() + e + 1;
        if (*begin == '+') {
            ++begin;
        }
        std::from_chars(begin, scientific.data() + scientific.size(), exponent);
    }
    // C's rule for %g: fixed notation when X is in -4..p-1, with p-1-X decimals. For example, 0.5
    // at p=6 gives X=-1 and 6 decimals, "0.500000".
    if (p > exponent && exponent >= -4) {
        std::string fixed = toChars(value, std::chars_format::fixed, p - 1 - exponent);
        // When p-1-X is 0 no decimals are written, so the point is forced: 100 at p=3 gives
        // "100.".
        if (fixed.find('.') == std::string::npos) {
            fixed += '.';
        }
        return fixed;
    }
    std::string result = scientific;
    // The scientific text lacks a point only at p=1; "1e+05" becomes "1.e+05".
    if (e != std::string::npos && result.find('.') == std::string::npos) {
        result.insert(e, ".");
    }
    return result;
}

class Formatter {
public:
    Formatter(std::string_view format, const FormatArg* args, size_t count)
        : m_format(format), m_args(args), m_count(count) {}

    std::string run() {
        size_t i = 0;
        while (i < m_format.size()) {
            // Text between directives is copied in slices; each directive returns the index just
            // past itself, so scanning resumes there.
            const size_t percent = m_format.find('%', i);
            if (percent == std::string_view::npos) {
                m_out += m_format.substr(i);
                break;
            }
            m_out += m_format.substr(i, percent - i);
            i = directive(percent);
        }
        return std::move(m_out);
    }

private:
    // An out-of-range index gives null, which callers turn into an omitted width or precision or
    // an empty directive.
    const FormatArg* argAt(size_t index) const { return index < m_count ? &m_args[index] : nullptr; }

    // Reads "123" (capped) at `p`; false when there is no digit.
    bool readNumber(size_t& p, int64_t& value) const {
        if (p >= m_format.size() || !isDigit(m_format[p])) {
            return false;
        }
        value = 0;
        while (p < m_format.size() && isDigit(m_format[p])) {
            // Each step saturates at INT32_MAX, so an arbitrarily long digit run cannot overflow.
            value = std::min<int64_t>(value * 10 + (m_format[p] - '0'), std::numeric_limits<int32_t>::max());
            ++p;
        }
        return true;
    }

    // "*" or "*m$" or digits.
    Amount readAmount(size_t& p) const {
        Amount amount;
        if (p < m_format.size() && m_format[p] == '*') {
            ++p;
            size_t q = p;
            int64_t position;
            // "*m$" needs a positive m followed by '$'. Otherwise the '*' takes the next argument
            // and any digits after it stay unread, so "%*5d" ends on the unknown conversion '5'
            // and is copied as written.
            if (readNumber(q, position) && q < m_format.size() && m_format[q] == '$' && position > 0) {
                amount.source = Amount::Source::ArgAt;
                amount.index = static_cast<size_t>(position - 1);
                p = q + 1;
            } else {
                amount.source = Amount::Source::NextArg;
            }
            return amount;
        }
        int64_t value;
        if (readNumber(p, value)) {
            amount.source = Amount::Source::Given;
            // Literal amounts are clamped here; '*' amounts are clamped when resolved.
            amount.value = clampField(value);
        }
        return amount;
    }

    // The value of a "*" width or precision; nullopt when its argument is missing.
    std::optional<int64_t> resolve(const Amount& amount) {
        const FormatArg* arg = nullptr;
        switch (amount.source) {
            case Amount::Source::None:
                return std::nullopt;
            case Amount::Source::Given:
                return amount.value;
            case Amount::Source::NextArg:
                // The cursor advances even when the argument is missing.
                arg = argAt(m_next++);
                break;
            case Amount::Source::ArgAt:
                arg = argAt(amount.index);
                break;
        }
        if (!arg) {
            return std::nullopt;
        }
        // Read as a 64-bit signed integer: a text argument counts as 0, and a double is truncated
        // toward zero before the clamp to ±kMaxFieldWidth.
        return std::clamp<int64_t>(signedBits(*arg, Length::Long), -kMaxFieldWidth, kMaxFieldWidth);
    }

    // Formats the directive at `start` (a '%'); returns where the text goes on.
    size_t directive(size_t start) {
        size_t p = start + 1;
        std::optional<size_t> position;
        {
            size_t q = p;
            int64_t n;
            // A position must start with a digit 1-9 and end in '$', so a leading '0' is left for
            // the flag loop. Position n refers to args[n-1].
            if (p < m_format.size() && m_format[p] != '0' && readNumber(q, n) && q < m_format.size() &&
                m_format[q] == '$') {
                position = static_cast<size_t>(n - 1);
                p = q + 1;
            }
        }
        Spec spec;
        for (; p < m_format.size(); ++p) {
            const char c = m_format[p];
            if (c == '-') {
                spec.left = true;
            } else if (c == '+') {
                spec.plus = true;
            } else if (c == ' ') {
                spec.space = true;
            } else if (c == '0') {
                spec.zero = true;
            } else if (c == '#') {
                spec.alternate = true;
            } else if (c != '\'') {  // grouping: the C locale has none
                break;
            }
        }
        const Amount width = readAmount(p);
        Amount precision;
        bool hasPrecision = false;
        if (p < m_format.size() && m_format[p] == '.') {
            ++p;
            hasPrecision = true;
            precision = readAmount(p);
        }
        spec.length = readLength(p);
        // A directive cut off by the end of the format is copied out as written.
        if (p >= m_format.size()) {
            m_out += m_format.substr(start);
            return m_format.size();
        }
        spec.conversion = m_format[p];
        const size_t end = p + 1;
        // Unknown conversions are copied as written and consume no argument, since nothing has
        // been resolved yet.
        if (!isKnownConversion(spec.conversion)) {
            m_out += m_format.substr(start, end - start);
            return end;
        }

        // Arguments are taken in C's order: width, precision, value.
        if (const auto w = resolve(width)) {
            // As in C, a negative '*' width means left-justified with its magnitude: -5 gives a
            // 5-wide field padded on the right.
            if (*w < 0) {
                spec.left = true;
            }
            spec.width = clampField(*w < 0 ? -*w : *w);
        }
        if (hasPrecision) {
            const auto given =
                precision.source == Amount::Source::None ? std::optional<int64_t>(0) : resolve(precision);
            // A negative "*" precision counts as none.
            if (given && *given >= 0) {
                spec.precision = clampField(*given);
            }
        }
        if (spec.conversion == '%') {
            m_out += '%';
            return end;
        }
        // A positioned value leaves m_next unchanged. A missing argument writes nothing, though
        // width and precision arguments were already taken.
        const FormatArg* arg = argAt(position ? *position : m_next++);
        if (arg) {
            convert(spec, *arg);
        }
        return end;
    }

    Length readLength(size_t& p) const {
        Length length = Length::None;
        while (p < m_format.size()) {
            const char c = m_format[p];
            if (c == 'h') {
                // "hh" gives Char; a third 'h' toggles back to Short.
                length = length == Length::Short ? Length::Char : Length::Short;
            } else if (c == 'l' || c == 'q' || c == 'L' || c == 'j' || c == 'z' || c == 't') {
                length = Length::Long;
            } else {
                break;
            }
            ++p;
        }
        return length;
    }

    static bool isKnownConversion(char c) {
        // '%' is listed so "%%" reaches the literal-percent case after flags and width have been
        // parsed.
        return std::string_view("@sdiDuUoOxXfFeEgGcC%").find(c) != std::string_view::npos;
    }

    // The argument's integer bits as C would read them: the type's own width,
    // narrowed further by "h"/"hh", sign-extended. Text counts as 0.
    static int64_t signedBits(const FormatArg& arg, Length length) {
        uint64_t raw = 0;
        int bits = 64;
        switch (arg.kind()) {
            case FormatArg::Kind::Text:
                return 0;
            case FormatArg::Kind::Signed:
                raw = static_cast<uint64_t>(arg.signedValue());
                bits = arg.bits();
                break;
            case FormatArg::Kind::Unsigned:
                raw = arg.unsignedValue();
                bits = arg.bits();
                break;
            case FormatArg::Kind::Double:
                // A double given to an integer conversion is truncated toward zero first.
                raw = static_cast<uint64_t>(truncated(arg.doubleValue()));
                break;
        }
        if (length == Length::Char) {
            bits = std::min(bits, 8);
        } else if (length == Length::Short) {
            bits = std::min(bits, 16);
        }
        // Sign-extends from the chosen width: 200 read with "hh" keeps 0xC8, whose bit 7 is set,
        // and becomes -56.
        if (bits < 64) {
            const uint64_t mask = (uint64_t{1} << bits) - 1;
            raw &= mask;
            if (raw & (uint64_t{1} << (bits - 1))) {
                raw |= ~mask;
            }
        }
        return static_cast<int64_t>(raw);
    }

    static uint64_t unsignedBits(const FormatArg& arg, Length length) {
        // Reuses the sign-extended bits and masks them back to the same width, so -1 from a 32-bit
        // Signed argument prints 4294967295 under %u.
        uint64_t raw = static_cast<uint64_t>(signedBits(arg, length));
        int bits = arg.kind() == FormatArg::Kind::Double ? 64 : arg.bits();
        if (length == Length::Char) {
            bits = std::min(bits, 8);
        } else if (length == Length::Short) {
            bits = std::min(bits, 16);
        }
        return bits < 64 ? raw & ((uint64_t{1} << bits) - 1) : raw;
    }

    // Toward zero, saturating; NaN is 0.
    static int64_t truncated(double value) {
        if (std::isnan(value)) {
            return 0;
        }
        // The literal 9223372036854775807.0 rounds to 2^63, so every double outside the int64
        // range is caught before the cast, whose result would otherwise be undefined.
        if (value >= 9223372036854775807.0) {
            return std::numeric_limits<int64_t>::max();
        }
        if (value <= -9223372036854775808.0) {
            return std::numeric_limits<int64_t>::min();
        }
        return static_cast<int64_t>(value);
    }

    static double doubleOf(const FormatArg& arg) {
        switch (arg.kind()) {
            case FormatArg::Kind::Text:
                return 0;
            case FormatArg::Kind::Signed:
                return static_cast<double>(arg.signedValue());
            case FormatArg::Kind::Unsigned:
                return static_cast<double>(arg.unsignedValue());
            case FormatArg::Kind::Double:
                return arg.doubleValue();
        }
        return 0;
    }

    void convert(const Spec& spec, const FormatArg& arg) {
        switch (spec.conversion) {
            case '@':
            case 's': {
                // Non-text arguments print as their natural text, so %@ with a number prints its
                // digits. Precision then cuts by code points, not bytes.
                const std::string natural =
                    arg.kind() == FormatArg::Kind::Text ? std::string() : naturalText(arg);
                std::string_view text = arg.kind() == FormatArg::Kind::Text ? arg.text() : natural;
                if (spec.precision >= 0) {
                    text = prefixOfCodePoints(text, static_cast<size_t>(spec.precision));
                }
                pad(spec, "", text, false);
                return;
            }
            case 'c':
            case 'C': {
                const int64_t value = signedBits(arg, Length::None);
                std::string character;
                // A NUL would cut the text short wherever it is shown.
                if (value > 0) {
                    // Values beyond U+10FFFF or in the surrogate range print U+FFFD; zero and
                    // negative values print nothing.
                    const bool valid = value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
                    appendUTF8(character, valid ? static_cast<char32_t>(value) : 0xFFFD);
                }
                pad(spec, "", character, false);
                return;
            }
            case 'd':
            case 'i':
            case 'D': {
                const int64_t value = signedBits(arg, spec.conversion == 'D' ? Length::Long : spec.length);
                const uint64_t magnitude =
                    value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
                integer(spec, value < 0, magnitude, 10, true);
                return;
            }
            case 'u':
            case 'U':
                integer(spec, false, unsignedBits(arg, spec.length), 10, false);
                return;
            case 'o':
            case 'O':
                integer(spec, false, unsignedBits(arg, spec.length), 8, false);
                return;
            case 'x':
            case 'X':
                integer(spec, false, unsignedBits(arg, spec.length), 16, false);
                return;
            default:
                floating(spec, doubleOf(arg));
                return;
        }
    }

    void integer(const Spec& spec, bool negative, uint64_t magnitude, int base, bool isSigned) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
        std::string digits(buffer, result.ptr);
        if (spec.conversion == 'X') {
            std::transform(digits.begin(), digits.end(), digits.begin(),
                           [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
        }
        // As in C, zero at precision 0 prints no digits, so "%.0d" of 0 yields only padding.
        if (spec.precision == 0 && magnitude == 0) {
            digits.clear();
        }
        if (spec.precision > static_cast<int>(digits.size())) {
            // Precision is a minimum digit count: "%.3d" of 7 gives 007.
            digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
        }
        std::string prefix;
        if (isSigned) {
            prefix = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
        }
        if (spec.alternate) {
            // With '#', octal gets a leading zero only when it has none yet, and hex gets 0x only
            // for non-zero values.
            if (base == 8 && (digits.empty() || digits[0] != '0')) {
                digits.insert(0, "0");
            } else if (base == 16 && magnitude != 0) {
                prefix += spec.conversion == 'X' ? "0X" : "0x";
            }
        }
        // Zero fill applies only without a precision, as in C: "%05.2d" pads with spaces.
        pad(spec, prefix, digits, spec.zero && spec.precision < 0);
    }

    void floating(const Spec& spec, double value) {
        const bool upper = spec.conversion == 'F' || spec.conversion == 'E' || spec.conversion == 'G';
        // OR-ing 0x20 lowercases the ASCII conversion letter, so F, E and G share the f, e and g
        // paths.
        const char kind = static_cast<char>(spec.conversion | 0x20);
        // signbit also catches -0.0, which prints as "-0.000000" under %f.
        const std::string_view sign = std::signbit(value) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
        const double magnitude = std::fabs(value);
        if (!std::isfinite(value)) {
            // Infinity and NaN ignore precision and are never zero padded.
            const char* body = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
            pad(spec, sign, body, false);
            return;
        }
        const int precision = spec.precision < 0 ? 6 : spec.precision;
        std::string body;
        if (kind == 'f') {
            body = toChars(magnitude, std::chars_format::fixed, precision);
            if (spec.alternate && precision == 0) {
                body += '.';
            }
        } else if (kind == 'e') {
            body = toChars(magnitude, std::chars_format::scientific, precision);
            if (spec.alternate && precision == 0) {
                body.insert(body.find('e'), ".");
            }
        } else if (spec.alternate) {
            body = alternateGeneral(magnitude, precision);
        } else {
            // Plain %g uses to_chars general, which drops trailing zeros: 0.5 prints as 0.5, and
            // 1e6 at precision 6 as 1e+06.
            body = toChars(magnitude, std::chars_format::general, precision == 0 ? 1 : precision);
        }
        if (upper) {
            std::replace(body.begin(), body.end(), 'e', 'E');
        }
        // Unlike integers, floats zero-pad even with a precision: "%08.2f" of -1.5 gives -0001.50.
        pad(spec, sign, body, spec.zero);
    }

    // Width counts characters; zeros go between the sign and the digits.
    void pad(const Spec& spec, std::string_view prefix, std::string_view body, bool zeros) {
        // Prefix and body are both counted in code points, so multi-byte text takes one column per
        // character.
        const size_t length = codePointCount(prefix) + codePointCount(body);
        const size_t fill =
            spec.width > static_cast<int>(length) ? static_cast<size_t>(spec.width) - length : 0;
        if (spec.left) {
            m_out += prefix;
            m_out += body;
            m_out.append(fill, ' ');
        } else if (zeros) {
            m_out += prefix;
            m_out.append(fill, '0');
            m_out += body;
        } else {
            m_out.append(fill, ' ');
            m_out += prefix;
            m_out += body;
        }
    }

    std::string_view m_format;
    const FormatArg* m_args;
    size_t m_count;
    size_t m_next = 0;
    std::string m_out;
};

}  // namespace

std::string stringWithFormatArgs(std::string_view format, const FormatArg* args, size_t count) {
    // A fresh Formatter is built per call, so no cursor or output carries over between formats.
    return Formatter(format, args, count).run();
}

std::string stringWithFormat(std::string_view format, std::initializer_list<FormatArg> args) {
    return stringWithFormatArgs(format, args.begin(), args.size());
}

std::string naturalText(const FormatArg& arg) {
    switch (arg.kind()) {
        case FormatArg::Kind::Text:
            return std::string(arg.text());
        case FormatArg::Kind::Signed:
            return decimal(arg.signedValue());
        case FormatArg::Kind::Unsigned:
            return decimal(arg.unsignedValue());
        case FormatArg::Kind::Double:
            break;
    }
    // Doubles use the shortest round-trip text, with nan, inf and -inf spelled as printf spells
    // them.
    const double value = arg.doubleValue();
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    return shortestGeneral(value);
}
