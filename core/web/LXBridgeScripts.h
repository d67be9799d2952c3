#pragma once
// The JavaScript texts the bridge evaluates in the hosted page. Every text
// argument reaches the page as a string literal of its quote style, so an
// argument can never end its literal early or add code of its own: backslash,
// the quote, control characters and the two JavaScript line separators are
// escaped, malformed UTF-8 becomes U+FFFD, and any other text is written
// byte for byte. Numbers, booleans and null are written by the bridge itself,
// never taken from callers as text. Pure functions, callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class LXBridgeScripts {
public:
    LXBridgeScripts() = delete;

    enum class Quote : char { Double = '"', Single = '\'' };

    // `text` as a JavaScript string literal, quotes included.
    static std::string stringLiteral(std::string_view text, Quote quote);

    // "DRIVING", "BICYCLING", "WALKING" or "TRANSIT", exactly.
    static bool isTravelMode(std::string_view mode);

    static std::string textSearch(std::string_view query, std::string_view boundsText,
                                  std::string_view blockCode);
    static std::string radarSearch(std::string_view placeType, std::string_view boundsText,
                                   std::string_view blockCode);
    static std::string placeDetails(std::string_view placeKey, std::string_view blockCode);
    static std::string autocomplete(std::string_view query, int64_t offset, std::string_view blockCode,
                                    std::string_view boundsText);
    static std::string directionsAutocomplete(std::string_view query, int64_t offset,
                                              std::string_view blockCode);
    // Times are milliseconds since 1970, written as integers, or null when absent.
    // nullopt when `mode` is not a travel mode.
    static std::optional<std::string> directions(std::string_view from, std::string_view to,
                                                 std::string_view mode, bool avoidTolls, bool avoidHighways,
                                                 std::optional<int64_t> arrivalMilliseconds,
                                                 std::optional<int64_t> departureMilliseconds,
                                                 std::string_view blockCode);
    // The plain form for a range of 0 or less, the ranged form above.
    static std::string streetViewAvailability(std::string_view coordinateText, int32_t range,
                                              std::string_view blockCode);

    static std::string setRegion(std::string_view countryCode);
    static std::string units(bool imperial);
    // Non-empty once the page is ready.
    static constexpr const char* kReadinessProbe = "autocompleteService.toString();";
};
