#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <locale.h>

#include "platform/foundation/NSStringFormat.h"

namespace {

// snprintf in the C locale is the oracle; the thread's locale is pinned so
// that a test elsewhere that changes the process locale cannot move it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class T>
std::string printfFormat(const std::string& format, T value) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = uselocale(cLocale);
    const int size = std::snprintf(nullptr, 0, format.c_str(), value);
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), value);
    out.resize(static_cast<size_t>(size));
    uselocale(previous);
    return out;
}
#pragma GCC diagnostic pop

const std::vector<std::string> kDoubleFormats = {
    "%f",      "%.0f",     "%.1f",    "%.2f",     "%.10f",     "%.40f",    "%F",   "%#.0f", "%+f",   "% f",
    "%10.3f|", "%-10.3f|", "%010.3f", "%+010.2f", "%-+12.1f|", "% 012.4f", "%e",   "%.0e",  "%.3e",  "%E",
    "%#.0e",   "%+.2e",    "%015.3e", "%g",       "%G",        "%.0g",     "%.1g", "%.3g",  "%.17g", "%.25g",
    "%#g",     "%#.3g",    "%#.0g",   "%#G",      "%-12g|",    "%012g",    "%+g",  "%Lf",   "%lf",
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const std::vector<double> kDoubles = {
    0.0,     -0.0,      0.05,     0.5,       1.0,  2.5,   0.125,       -0.127758,     51.507351,
    -0.0005, 9.9999999, 99999.95, 100000,    1e6,  1e-5,  0.000123456, 123456789.125, 1e300,
    5e-324,  DBL_MAX,   -DBL_MIN, 1.0 / 3.0, kNaN, -kNaN, kInfinity,   -kInfinity,
};

TEST(NSStringFormatTest, FloatingPointMatchesPrintf) {
    for (const std::string& format : kDoubleFormats) {
        for (double value : kDoubles) {
            // %Lf wants a long double in C; ours takes the double either way.
            const std::string expected = format == "%Lf"
                                             ? printfFormat(format, static_cast<long double>(value))
                                             : printfFormat(format, value);
            EXPECT_EQ(stringWithFormat(format, value), expected) << format << " of " << value;
        }
    }
    EXPECT_EQ(stringWithFormat("%f", 1.5f), "1.500000");
}

TEST(NSStringFormatTest, IntegersMatchPrintf) {
    const std::vector<std::string> intFormats = {
        "%d",  "%i",  "%5d",  "%-5d|", "%05d", "%+d", "% d",   "%.3d",  "%.0d",  "%8.3d", "%-+6d|",
        "%x",  "%X",  "%#x",  "%#X",   "%#o",  "%o",  "%u",    "%8.3x", "%#.0o", "%#10x", "%-#10o|",
        "%hd", "%hu", "%hhd", "%hhu",  "%hhx", "%'d", "%0+8d", "%c",    "%5c|",  "%-3c|",
    };
    for (const std::string& format : intFormats) {
        for (int value : {0, 1, -1, 42, -42, 65, 255, 300, 70000, INT_MAX, INT_MIN}) {
            if (format.find('c') != std::string::npos && (value < 32 || value > 126)) {
                continue;  // %c is only compared for printable ASCII
            }
            EXPECT_EQ(stringWithFormat(format, value), printfFormat(format, value))
                << format << " of " << value;
        }
    }
    for (unsigned value : {0u, 7u, UINT_MAX}) {
        for (const char* format : {"%u", "%x", "%o", "%d", "%+5u"}) {
            EXPECT_EQ(stringWithFormat(format, value), printfFormat(format, value))
                << format << " of " << value;
        }
    }
    const std::vector<std::string> longFormats = {"%ld",    "%li",  "%lu",  "%lx", "%lld",   "%lli",
                                                  "%llu",   "%zd",  "%zu",  "%jd", "%+20ld", "%-20lu|",
                                                  "%.25ld", "%#lo", "%#lX", "%qd"};
    for (const std::string& format : longFormats) {
        for (long long value : {0LL, -1LL, 1234567890123LL, LLONG_MAX, LLONG_MIN}) {
            EXPECT_EQ(stringWithFormat(format, value), printfFormat(format, value))
                << format << " of " << value;
        }
    }
    EXPECT_EQ(stringWithFormat("%llu", ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(stringWithFormat("%lld", ULLONG_MAX), "-1");
    EXPECT_EQ(stringWithFormat("%ld", int8_t{-5}), "-5");
    EXPECT_EQ(stringWithFormat("%d", uint8_t{200}), "200");  // promoted as C promotes it
    EXPECT_EQ(stringWithFormat("%d", int64_t{5000000000}), "5000000000");
}

TEST(NSStringFormatTest, TextMatchesPrintf) {
    for (const char* format : {"%s", "%10s|", "%-10s|", "%.3s", "%8.2s|", "%.0s|", "%010s"}) {
        for (const char* text : {"", "a", "Wayfel", "No network connection."}) {
            EXPECT_EQ(stringWithFormat(format, text), printfFormat(format, text)) << format << " of " << text;
        }
    }
}

TEST(NSStringFormatTest, ObjectiveCForms) {
    const struct {
        const char* name;
        std::string format;
        std::vector<FormatArg> args;
        std::string expected;
    } cases[] = {
        {"%@ of text", "Rate %@", {"Wayfel"}, "Rate Wayfel"},
        {"%@ of an integer", "%@ stops", {12}, "12 stops"},
        {"%@ of a negative long", "%@", {-123456789012LL}, "-123456789012"},
        {"%@ of an unsigned", "%@", {ULLONG_MAX}, "18446744073709551615"},
        {"%@ of 0.5", "%@", {0.5}, "0.5"},
        {"%@ of 3.0", "%@", {3.0}, "3"},
        {"%@ of 0.1", "%@", {0.1}, "0.1"},
        {"%@ of a third", "%@", {1.0 / 3.0}, "0.3333333333333333"},
        {"%@ of 1e6", "%@", {1e6}, "1000000"},
        {"%@ of 1e16 + 2", "%@", {1e16 + 2}, "10000000000000002"},
        {"%@ of 1e17", "%@", {1e17}, "1e+17"},
        {"%@ of a large double", "%@", {-123456789012345678.0}, "-1.2345678901234568e+17"},
        {"%@ of 0.0001", "%@", {0.0001}, "0.0001"},
        {"%@ of 1.5e-5", "%@", {1.5e-5}, "1.5e-05"},
        {"%@ of 5e-324", "%@", {5e-324}, "5e-324"},
        {"%@ of 123.456", "%@", {123.456}, "123.456"},
        {"%@ of -0.0", "%@", {-0.0}, "-0"},
        {"%@ of -0.127758", "%@", {-0.127758}, "-0.127758"},
        {"%@ of 0.1f", "%@", {0.1f}, "0.10000000149011612"},
        {"%@ of nan and inf", "%@ %@", {NAN, -INFINITY}, "nan -inf"},
        {"%@ of a null C string", "%@", {static_cast<const char*>(nullptr)}, "(null)"},
        {"%@ width counts characters", "[%-4@][%3@]", {"é", "日本"}, "[é   ][ 日本]"},
        {"%@ precision keeps characters whole", "%.2@", {"é€x"}, "é€"},
        {"percent", "100%% sure", {}, "100% sure"},
        {"positional", "%2$@ of %1$@", {"B", "A"}, "A of B"},
        {"positional repeated", "%1$@-%1$@", {"x"}, "x-x"},
        {"positional with precision", "%1$.2f, %2$.2f", {51.507351, -0.127758}, "51.51, -0.13"},
        {"positional integer", "%2$i/%1$li", {3L, 4}, "4/3"},
        {"star width", "[%*d]", {5, 42}, "[   42]"},
        {"negative star width is left", "[%*d]", {-5, 42}, "[42   ]"},
        {"star precision", "%.*f", {2, 3.14159}, "3.14"},
        {"negative star precision is none", "%.*f", {-1, 0.5}, "0.500000"},
        {"positional star", "%1$*2$d", {7, 3}, "  7"},
        {"%c of a code point", "%c%C", {0x20AC, 'x'}, "€x"},
        {"%c of 0 prints nothing", "[%c]", {0}, "[]"},
        {"obsolete %D %U %O", "%D %U %O", {-1, 2u, 8}, "-1 2 10"},
        {"an integer for %f", "%.1f", {2}, "2.0"},
        {"a double for %d truncates", "%d %d", {-2.9, 1e300}, "-2 9223372036854775807"},
        {"%x of an int -1 is 32 bits", "%x", {-1}, "ffffffff"},
        {"%lx of an int64 -1 is 64 bits", "%lx", {int64_t{-1}}, "ffffffffffffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringWithFormatArgs(c.format, c.args.data(), c.args.size()), c.expected) << c.name;
    }
}

TEST(NSStringFormatTest, MismatchesAreHarmless) {
    const struct {
        const char* name;
        std::string format;
        std::vector<FormatArg> args;
        std::string expected;
    } cases[] = {
        {"text for a number is 0", "%d|%.2f|%x|%c|", {"12", "x", "ff", "A"}, "0|0.00|0||"},
        {"number for a text", "%s and %@", {42, 0.25}, "42 and 0.25"},
        {"missing argument prints nothing", "a%@b%5dc", {}, "abc"},
        {"missing positional", "%3$@|%1$@", {"x"}, "|x"},
        {"missing star argument", "[%*d]", {}, "[]"},
        {"unknown conversion stays", "%k %y %5.2w", {1}, "%k %y %5.2w"},
        {"%n and %p are not performed", "%n%p %d", {7}, "%n%p 7"},
        {"%0$ is not a position", "%0$d", {1}, "%0$d"},
        {"trailing percent", "50%", {}, "50%"},
        {"unfinished directive", "a %-5.", {1}, "a %-5."},
        {"arguments are never formats", "%@ %@", {"%d%n%s", "%%"}, "%d%n%s %%"},
        {"extra arguments are ignored", "%@", {"a", "b"}, "a"},
        {"huge width is capped", "%999999999999d", {1}, std::string(kMaxFieldWidth - 1, ' ') + "1"},
        {"huge precision is capped", "%.99999999f", {1.0}, "1." + std::string(kMaxFieldWidth, '0')},
        {"huge position is missing", "%99999999999$d", {1}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringWithFormatArgs(c.format, c.args.data(), c.args.size()), c.expected) << c.name;
    }
}

TEST(NSStringFormatTest, VariadicFormTakesAnyArgumentType) {
    const std::string name = "Wayfel";
    const std::string_view view = "view";
    EXPECT_EQ(stringWithFormat("%@ %@ %@ %ld %lu %.1f %.1f %d", name, view, "lit", 7L, size_t{8}, 0.25f, 1.05,
                               true),
              "Wayfel view lit 7 8 0.2 1.1 1");
    EXPECT_EQ(stringWithFormat("no arguments %d%%"), "no arguments %");
    EXPECT_EQ(stringWithFormat("%@ %s", {FormatArg(name), FormatArg(std::string("temporary"))}),
              "Wayfel temporary");
}

TEST(NSStringFormatTest, IgnoresTheProcessLocale) {
    const struct {
        const char* format;
        double value;
    } cases[] = {{"%f", -0.127758}, {"%.2f", 51.507351}, {"%e", 12345.678},
                 {"%g", 0.5},       {"%@", 0.5},         {"%'.1f", 1234567.5}};
    std::vector<std::string> inC;
    for (const auto& c : cases) {
        inC.push_back(stringWithFormat(c.format, c.value));
    }
    EXPECT_EQ(inC[0], "-0.127758");
    EXPECT_EQ(inC[5], "1234567.5");

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    std::vector<std::string> inGerman;
    for (const auto& c : cases) {
        inGerman.push_back(stringWithFormat(c.format, c.value));
    }
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(inGerman, inC);
}

}  // namespace
