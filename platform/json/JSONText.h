#pragma once
// JSON at the edge of the app: texts written to files, dumps and log lines,
// and numbers read from stored or settings files. Outside bytes (a server's
// header, a stored file, a scenario) may hold anything; nothing here throws.
// Pure functions, any thread.

#include <cmath>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// `value` as text (compact, or indented by `indent` spaces). A string or key
// that is not valid UTF-8 gets U+FFFD for each bad byte, where nlohmann's own
// dump would throw and end the app.
std::string jsonText(const nlohmann::json& value, int indent = -1);
// `text` as jsonText writes it: U+FFFD for each byte that is not part of
// valid UTF-8. A key made of outside text goes through this before it is
// kept, so that it matches itself again once read back from a file.
std::string repairedUTF8(std::string_view text);

// `value` as T when it is a number that T holds: for an integer type, a whole
// number within T's range (3.0 reads as 3; 3.5, 1e20 and -1 for an unsigned
// type do not read); for float and double, a finite number within range.
// nullopt for anything else, texts and Booleans included. Narrowing without
// this check is undefined behaviour for values out of range.
template <class T>
requires(std::integral<T> || std::floating_point<T>) &&
    (!std::same_as<T, bool>)std::optional<T> jsonNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        auto n = value.get<uint64_t>();
        if constexpr (std::integral<T>) {
            return std::in_range<T>(n) ? std::optional<T>(static_cast<T>(n)) : std::nullopt;
        } else {
            return static_cast<T>(n);
        }
    }
    if (value.is_number_integer()) {
        auto n = value.get<int64_t>();
        if constexpr (std::integral<T>) {
            return std::in_range<T>(n) ? std::optional<T>(static_cast<T>(n)) : std::nullopt;
        } else {
            return static_cast<T>(n);
        }
    }
    if (!value.is_number_float()) {
        return std::nullopt;
    }
    double d = value.get<double>();
    if (!std::isfinite(d)) {
        return std::nullopt;
    }
    if constexpr (std::integral<T>) {
        // Both bounds are powers of two (or zero), so exact as doubles.
        constexpr double kLowest = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double kPastHighest = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
        if (d != std::trunc(d) || d < kLowest || d >= kPastHighest) {
            return std::nullopt;
        }
        return static_cast<T>(d);
    } else {
        if (std::abs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(d);
    }
}

// The same, and within [lowest, highest].
template <class T>
std::optional<T> jsonNumber(const nlohmann::json& value, T lowest, T highest) {
    std::optional<T> number = jsonNumber<T>(value);
    if (!number || *number < lowest || *number > highest) {
        return std::nullopt;
    }
    return number;
}
