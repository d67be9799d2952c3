#include "core/web/NSString_LX_Coordinates.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/crypto/Crypto.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

namespace {

constexpr std::string_view kDefaultWebServicesHost = "https://maps.googleapis.com";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// printf's "%f": to_chars is exact like printf and ignores the C locale.
void appendFixed(std::string& out, double value) {
    char buffer[400];  // the longest "%f" of a double is 317 characters
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

// "%li" of a size truncated toward zero; a size beyond any screen is clamped
// rather than left to an undefined conversion.
void appendWholePoints(std::string& out, double points) {
    long whole = 0;
    if (std::isnan(points)) {
        whole = 0;
    } else if (points >= static_cast<double>(std::numeric_limits<long>::max())) {
        whole = std::numeric_limits<long>::max();
    } else if (points <= static_cast<double>(std::numeric_limits<long>::min())) {
        whole = std::numeric_limits<long>::min();
    } else {
        whole = static_cast<long>(points);
    }
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, whole);
    out.append(buffer, result.ptr);
}

// A route's path is thousands of these texts; most read exactly without the
// general reader. Up to 15 digits the decimal is a whole number below 2^53
// over a power of ten up to 10^22, both exact doubles, so their quotient is
// the double nearest the decimal. Rounding that to single precision gives the
// float nearest the decimal unless it lands exactly halfway between two
// floats (a halfway point is itself a double, so the decimal and its double
// lie on the same side of it otherwise): then the general reader decides.
constexpr size_t kFastDigits = 15;

std::optional<float> plainDecimalAsFloat(std::string_view digitsAndPoint) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t whole = 0;
    size_t decimals = 0;
    bool point = false;
    for (char c : digitsAndPoint) {
        if (c == '.') {
            point = true;
            continue;
        }
        whole = whole * 10 + static_cast<uint64_t>(c - '0');
        decimals += point ? 1 : 0;
    }
    const double nearest = static_cast<double>(whole) / kPowersOfTen[decimals];
    const float single = static_cast<float>(nearest);
    const double below = std::nextafter(single, -std::numeric_limits<float>::infinity());
    const double above = std::nextafter(single, std::numeric_limits<float>::infinity());
    if (nearest == (static_cast<double>(single) + below) / 2 ||
        nearest == (static_cast<double>(single) + above) / 2) {
        return std::nullopt;
    }
    return single;
}

std::string webServicesHost() {
    std::string host = Settings::shared().valueOr("hosts.mapVendorWebServices", kDefaultWebServicesHost);
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    return host;
}

}  // namespace

std::string stringWithCLLocationCoordinate(CLLocationCoordinate2D coordinate) {
    std::string text;
    appendFixed(text, coordinate.latitude);
    text += ',';
    appendFixed(text, coordinate.longitude);
    return text;
}

double coordinateNumberValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t start = i;
    size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    size_t end = i;
    // An exponent counts only with at least one digit: "5e" and "5e+" read as 5.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            end = j;
        }
    }
    float value = 0;
    if (end == i && digits <= kFastDigits) {
        if (std::optional<float> quick = plainDecimalAsFloat(text.substr(start, end - start))) {
            return negative ? -static_cast<double>(*quick) : static_cast<double>(*quick);
        }
    }
    auto result = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
    // Beyond single precision the platform would answer infinity, which no
    // coordinate can use: treat it as no number.
    if (result.ec != std::errc() || result.ptr != text.data() + end || !std::isfinite(value)) {
        return 0;
    }
    double widened = value;
    return negative ? -widened : widened;
}

CLLocationCoordinate2D coordinateValue(std::string_view text) {
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        LXLog("coordinate text of {} characters has no comma; reading it as 0,0", text.size());
        return {0, 0};
    }
    std::string_view longitude = text.substr(comma + 1);
    longitude = longitude.substr(0, longitude.find(','));
    return {coordinateNumberValue(text.substr(0, comma)), coordinateNumberValue(longitude)};
}

std::string signURLPathAndQuery(std::string_view pathAndQuery, std::string_view urlSafeSecret) {
    std::string standard(urlSafeSecret);
    for (char& c : standard) {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    std::optional<Bytes> key = base64Decode(standard);
    if (!key) {
        LXLog("URL signing secret is not URL-safe base64; the URL is not signed");
        return "";
    }
    if (key->empty()) {
        LXLog("URL signing secret is empty; the URL is not signed");
        return "";
    }
    Bytes digest = hmacSHA1(*key, pathAndQuery);
    if (digest.empty()) {
        return "";
    }
    std::string signature = base64Encode(digest);
    for (char& c : signature) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return signature;
}

std::string streetViewURLStringWithSize(CGSize size, CLLocationCoordinate2D coordinate, std::string_view key,
                                        std::string_view secret) {
    std::string pathAndQuery = "/maps/api/streetview?location=";
    pathAndQuery += stringWithCLLocationCoordinate(coordinate);
    pathAndQuery += "&size=";
    appendWholePoints(pathAndQuery, size.width);
    pathAndQuery += 'x';
    appendWholePoints(pathAndQuery, size.height);
    pathAndQuery += "&key=";
    pathAndQuery += key;
    std::string signature = signURLPathAndQuery(pathAndQuery, secret);
    if (signature.empty()) {
        return "";
    }
    return webServicesHost() + pathAndQuery + "&signature=" + signature;
}
