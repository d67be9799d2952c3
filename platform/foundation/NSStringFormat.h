#pragma once
// Formatting with the Objective-C format language the app's texts are written
// in ("%@", "%li", "%.2f", positional "%1$@"). Arguments are data: nothing in
// an argument is read as a format. Numbers are always written as in the C
// locale, whatever the process locale is.
//
// Mismatches are tolerated, never undefined: a text where a number is
// expected counts as 0, a number where a text is expected prints as its
// natural text, a missing argument prints nothing and an unknown conversion
// (also "%n", "%p") is copied as it stands. Width and precision are capped at
// kMaxFieldWidth so that a bad table entry cannot ask for gigabytes.
//
// Pure functions, callable from any thread.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// One argument. Text is held by reference: a FormatArg lives only for the call.
class FormatArg {
public:
    enum class Kind { Text, Signed, Unsigned, Double };

    FormatArg(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(const std::string& text) : m_kind(Kind::Text), m_text(text) {}
    // A null pointer prints as "(null)", as a nil object does.
    FormatArg(const char* text) : m_kind(Kind::Text), m_text(text ? text : "(null)") {}

    // Integers narrower than int are promoted as C varargs promote them.
    template <class T>
    requires std::is_integral_v<T> FormatArg(T value)
        : m_bits(sizeof(T) < sizeof(int) ? sizeof(int) * 8 : sizeof(T) * 8) {
        if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(int)) {
            m_kind = Kind::Signed;
            m_signed = value;
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = value;
        }
    }

    template <class T>
    requires std::is_floating_point_v<T> FormatArg(T value)
        : m_kind(Kind::Double), m_double(static_cast<double>(value)) {}

    Kind kind() const { return m_kind; }
    std::string_view text() const { return m_text; }
    int64_t signedValue() const { return m_signed; }
    uint64_t unsignedValue() const { return m_unsigned; }
    double doubleValue() const { return m_double; }
    // Width of the integer type the value came in (8 to 64), so that "%x" of
    // an int -1 gives "ffffffff" as it does in C.
    int bits() const { return m_bits; }

private:
    Kind m_kind;
    std::string_view m_text;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
    double m_double = 0;
    int m_bits = 64;
};

constexpr int kMaxFieldWidth = 4096;

std::string stringWithFormat(std::string_view format, std::initializer_list<FormatArg> args);

// Internal: the formatter over an array of arguments.
std::string stringWithFormatArgs(std::string_view format, const FormatArg* args, size_t count);

template <class... A>
std::string stringWithFormat(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return stringWithFormatArgs(format, nullptr, 0);
    } else {
        const FormatArg array[] = {FormatArg(args)...};
        return stringWithFormatArgs(format, array, sizeof...(A));
    }
}

// The natural text of a number, as "%@" prints it: integers in decimal,
// doubles with the fewest digits that read back the same, in "%.17g" layout
// ("0.5", "3", "1000000", "1e+17", "1.5e-05").
std::string naturalText(const FormatArg& arg);
