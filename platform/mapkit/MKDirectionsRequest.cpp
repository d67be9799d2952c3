/*
 * Reads the simulated maps hand-over URL. fromURL checks the prefix, splits the query into decoded
 * name/value pairs, then turns the source and destination items into map items. It returns nullopt
 * unless both items are present and parse. isDirectionsRequestURL runs the same full parse and
 * keeps only whether it succeeded.
 */
#include "platform/mapkit/MKDirectionsRequest.h"

#include <charconv>
#include <cmath>
#include <map>

#include "platform/foundation/HexDigit.h"

namespace {

constexpr std::string_view kPrefix = "mkdirectionsrequest://";

std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it; otherwise it is copied as it
        // stands. '+' becomes a space, so "a%20b" and "a+b" both give "a b".
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<std::string, std::string> queryItems(std::string_view url) {
    std::map<std::string, std::string> items;
    size_t q = url.find('?');
    if (q == std::string_view::npos) {
        return items;
    }
    std::string_view query = url.substr(q + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        if (eq != std::string_view::npos) {
            // A pair without '=' is skipped. A repeated name keeps its last value because the map
            // entry is overwritten.
            items[percentDecode(pair.substr(0, eq))] = percentDecode(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return items;
}

bool parseNumber(std::string_view text, double* out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    // The whole text must be consumed and the value must be finite, so "12x" and "inf" are
    // rejected even though from_chars reads a prefix of each.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(*out);
}

std::optional<MKMapItem> parseItem(const std::string& item, const std::string& name) {
    MKMapItem result;
    // "current" takes no coordinate; only the name is carried over.
    if (item == "current") {
        result.isCurrentLocation = true;
        result.placemark.name = name;
        return result;
    }
    size_t comma = item.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    double lat = 0, lng = 0;
    // "51.5,-0.1" gives latitude 51.5 and longitude -0.1. "91,0" is out of range, and "1,2,3"
    // fails because "2,3" is not wholly a number.
    if (!parseNumber(std::string_view(item).substr(0, comma), &lat) ||
        !parseNumber(std::string_view(item).substr(comma + 1), &lng) || std::fabs(lat) > 90 ||
        std::fabs(lng) > 180) {
        return std::nullopt;
    }
    result.placemark = {name, {lat, lng}};
    return result;
}

}  // namespace

bool MKDirectionsRequest::isDirectionsRequestURL(std::string_view url) {
    return fromURL(url).has_value();
}

std::optional<MKDirectionsRequest> MKDirectionsRequest::fromURL(std::string_view url) {
    // The prefix match is exact and case-sensitive.
    if (url.substr(0, kPrefix.size()) != kPrefix) {
        return std::nullopt;
    }
    auto items = queryItems(url);
    if (!items.count("source") || !items.count("destination")) {
        return std::nullopt;
    }
    // A name that is absent is read through operator[], which gives the placemark an empty name.
    auto source = parseItem(items["source"], items["sourceName"]);
    auto destination = parseItem(items["destination"], items["destinationName"]);
    if (!source || !destination) {
        return std::nullopt;
    }
    MKDirectionsRequest request;
    request.m_source = *source;
    request.m_destination = *destination;
    return request;
}
