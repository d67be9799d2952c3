#include "core/web/NSString_LX_Coordinates.h"

#include <charconv>
#include <cmath>
#include <limits>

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
