#include "core/web/LXBridgeScripts.h"

#include <array>

#include <fmt/format.h>

#include "platform/foundation/UTF8.h"

namespace {

using Quote = LXBridgeScripts::Quote;

std::string dq(std::string_view text) {
    return LXBridgeScripts::stringLiteral(text, Quote::Double);
}
std::string sq(std::string_view text) {
    return LXBridgeScripts::stringLiteral(text, Quote::Single);
}

std::string timeValue(std::optional<int64_t> milliseconds) {
    return milliseconds ? std::to_string(*milliseconds) : "null";
}

const char* boolean(bool value) {
    return value ? "true" : "false";
}

}  // namespace

std::string LXBridgeScripts::stringLiteral(std::string_view text, Quote quote) {
    const char q = static_cast<char>(quote);
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back(q);
    size_t at = 0;
    while (at < text.size()) {
        auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\v':
                    out += "\\v";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    if (c == static_cast<unsigned char>(q)) {
                        out.push_back('\\');
                        out.push_back(q);
                    } else if (c < 0x20) {
                        out += fmt::format("\\u{:04X}", c);
                    } else {
                        out.push_back(static_cast<char>(c));
                    }
            }
            ++at;
            continue;
        }
        char32_t codePoint;
        size_t length = decodeUTF8(text, at, codePoint);
        if (length == 0) {
            out += "\uFFFD";
            ++at;
        } else if (codePoint == 0x2028 || codePoint == 0x2029) {
            // Line terminators inside a literal are a syntax error in older engines.
            out += fmt::format("\\u{:04X}", static_cast<uint32_t>(codePoint));
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    out.push_back(q);
    return out;
}

bool LXBridgeScripts::isTravelMode(std::string_view mode) {
    static constexpr std::array<std::string_view, 4> kModes{"DRIVING", "BICYCLING", "WALKING", "TRANSIT"};
    for (std::string_view m : kModes) {
        if (mode == m) {
            return true;
        }
    }
    return false;
}

std::string LXBridgeScripts::textSearch(std::string_view query, std::string_view boundsText,
                                        std::string_view blockCode) {
    return fmt::format("textSearchWithBounds({}, {}, {});", dq(query), dq(boundsText), dq(blockCode));
}

std::string LXBridgeScripts::radarSearch(std::string_view placeType, std::string_view boundsText,
                                         std::string_view blockCode) {
    return fmt::format("radarSearchWithBounds({}, {}, {});", sq(placeType), sq(boundsText), sq(blockCode));
}

std::string LXBridgeScripts::placeDetails(std::string_view placeKey, std::string_view blockCode) {
    return fmt::format("getDetailsForPlaceWithKey({}, {})", dq(placeKey), dq(blockCode));
}

std::string LXBridgeScripts::autocomplete(std::string_view query, int64_t offset, std::string_view blockCode,
                                          std::string_view boundsText) {
    return fmt::format("autocompleteForQuery({}, {}, {}, {});", dq(query), offset, dq(blockCode),
                       dq(boundsText));
}

std::string LXBridgeScripts::directionsAutocomplete(std::string_view query, int64_t offset,
                                                    std::string_view blockCode) {
    return fmt::format("autocompleteForQuery({}, {}, {});", dq(query), offset, dq(blockCode));
}

std::optional<std::string> LXBridgeScripts::directions(std::string_view from, std::string_view to,
                                                       std::string_view mode, bool avoidTolls,
                                                       bool avoidHighways,
                                                       std::optional<int64_t> arrivalMilliseconds,
                                                       std::optional<int64_t> departureMilliseconds,
                                                       std::string_view blockCode) {
    if (!isTravelMode(mode)) {
        return std::nullopt;
    }
    return fmt::format("requestDirections({}, {}, {}, {}, {}, {}, {}, {});", dq(from), dq(to), dq(mode),
                       boolean(avoidTolls), boolean(avoidHighways), timeValue(arrivalMilliseconds),
                       timeValue(departureMilliseconds), dq(blockCode));
}

std::string LXBridgeScripts::streetViewAvailability(std::string_view coordinateText, int32_t range,
                                                    std::string_view blockCode) {
    if (range <= 0) {
        return fmt::format("checkForStreetViewAvailability({}, {});", sq(coordinateText), sq(blockCode));
    }
    return fmt::format("checkForStreetViewAvailabilityWithRange({}, {}, {});", sq(coordinateText), range,
                       sq(blockCode));
}

std::string LXBridgeScripts::setRegion(std::string_view countryCode) {
    return fmt::format("setRegion({});", dq(countryCode));
}

std::string LXBridgeScripts::units(bool imperial) {
    return imperial ? "shouldUseImperialUnits = true;" : "shouldUseImperialUnits = false;";
}
