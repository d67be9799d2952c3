#include "platform/foundation/PropertyListScalars.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/crypto/Crypto.h"

namespace {

using namespace std::chrono;

constexpr sys_days kReference = sys_days(year(2001) / January / 1);

// libplist reads a date's text only when it is shorter than 32 characters
// (after any leading white space): "YYYY-MM-DDTHH:MM:SS.", ten digits and "Z".
constexpr size_t kMaxDateText = 31;
constexpr size_t kMaxFractionDigits = 10;

constexpr std::string_view kSpace = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// The digits of 1 - 0.`digits`, as many of them: "25" gives "75", "5"
// gives "5". `digits` holds a digit other than 0.
std::string complement(std::string_view digits) {
    std::string out(digits);
    size_t last = out.find_last_not_of('0');
    for (size_t i = 0; i < last; ++i) {
        out[i] = static_cast<char>('9' - (out[i] - '0'));
    }
    out[last] = static_cast<char>('0' + 10 - (out[last] - '0'));
    return out;
}

// A date's text is its second, counted from 2001 and floored, and the
// decimal digits of the fraction within it. The double is read from, or
// printed as, the same decimal written out: before 2001 the second is
// negative and the fraction counts up from it (-1.25 is second -2 and .75).
// Both ways go through that exact decimal text, so nothing is rounded twice.
std::string decimalSeconds(int64_t second, std::string_view fraction) {
    return second >= 0 ? fmt::format("{}.{}", second, fraction)
                       : fmt::format("-{}.{}", -(second + 1), complement(fraction));
}

}  // namespace

bool integerTextReadsExactly(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // libplist reads a leading 0 as octal and "0x" as hexadecimal.
    if (!allDigits(text) || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    uint64_t magnitude = 0;
    auto read = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size()) {
        return false;  // past 64 bits
    }
    return !negative || magnitude <= uint64_t{1} << 63;
}

bool realTextReadsExactly(std::string_view text) {
    text = trimmed(text);
    if (equalsIgnoringCase(text, "nan")) {
        return true;
    }
    std::string_view magnitude = text;
    if (!magnitude.empty() && (magnitude[0] == '+' || magnitude[0] == '-')) {
        magnitude.remove_prefix(1);
    }
    if (equalsIgnoringCase(magnitude, "inf") || equalsIgnoringCase(magnitude, "infinity")) {
        return true;
    }
    // from_chars reads no hexadecimal and no "nan(...)", and says when a
    // value overflows or vanishes; a denormal it reads as it is.
    if (magnitude.empty() || !(isDigit(magnitude[0]) || magnitude[0] == '.')) {
        return false;
    }
    double value = 0;
    auto read = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
    return read.ec == std::errc() && read.ptr == magnitude.data() + magnitude.size();
}

bool dataTextReadsExactly(std::string_view text) {
    std::string base64;
    base64.reserve(text.size());
    for (char c : text) {
        if (kSpace.find(c) == std::string_view::npos) {
            base64 += c;
        }
    }
    return base64Decode(base64).has_value();
}

std::string propertyListDateText(double secondsSince2001) {
    // The shortest fixed text that reads back as the same double, or the
    // nearest that fits.
    char buffer[400];  // the smallest denormal takes 327
    auto printed = std::to_chars(buffer, buffer + sizeof buffer, secondsSince2001, std::chars_format::fixed);
    std::string_view text(buffer, printed.ec == std::errc() ? printed.ptr - buffer : 0);
    size_t point = text.find('.');
    if (point != std::string_view::npos && text.size() - point - 1 > kMaxFractionDigits) {
        printed = std::to_chars(buffer, buffer + sizeof buffer, secondsSince2001, std::chars_format::fixed,
                                static_cast<int>(kMaxFractionDigits));
        text = std::string_view(buffer, printed.ec == std::errc() ? printed.ptr - buffer : 0);
        text = text.substr(0, text.find_last_not_of('0') + 1);
        point = text.find('.');
    }
    std::string_view whole = text.substr(0, point);
    std::string fraction(point == std::string_view::npos ? std::string_view() : text.substr(point + 1));
    int64_t second = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), second);
    if (whole.starts_with('-') && !fraction.empty()) {
        second -= 1;
        fraction = complement(fraction);
    }
    sys_seconds time = kReference + seconds(second);
    sys_days day = floor<days>(time);
    year_month_day ymd(day);
    hh_mm_ss clock(time - day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       fraction.empty() ? "" : ".", fraction);
}

std::optional<double> propertyListDateSeconds(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text.size() - first > kMaxDateText) {
        return std::nullopt;
    }
    text = trimmed(text);
    // "YYYY-MM-DDTHH:MM:SS", ".digits" or nothing, "Z".
    constexpr std::string_view kShape = "0000-00-00T00:00:00";
    if (text.size() < kShape.size() + 1 || text.back() != 'Z') {
        return std::nullopt;
    }
    for (size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == '0' ? !isDigit(text[i]) : text[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    auto field = [&](size_t at, size_t width) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + width, value);
        return value;
    };
    std::string_view rest = text.substr(kShape.size(), text.size() - kShape.size() - 1);
    std::string_view fraction;
    if (!rest.empty()) {
        if (rest[0] != '.' || !allDigits(rest.substr(1))) {
            return std::nullopt;
        }
        fraction = rest.substr(1);
    }
    year_month_day ymd(year(field(0, 4)), month(static_cast<unsigned>(field(5, 2))),
                       day(static_cast<unsigned>(field(8, 2))));
    int hour = field(11, 2);
    int minute = field(14, 2);
    int second = field(17, 2);
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    int64_t whole =
        (sys_seconds(sys_days(ymd)) - sys_seconds(kReference)).count() + hour * 3600 + minute * 60 + second;
    size_t significant = fraction.find_last_not_of('0');
    if (significant == std::string_view::npos) {
        return static_cast<double>(whole);
    }
    std::string exact = decimalSeconds(whole, fraction.substr(0, significant + 1));
    double value = 0;
    auto read = std::from_chars(exact.data(), exact.data() + exact.size(), value);
    if (read.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}
