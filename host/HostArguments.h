#pragma once
// Reading the numbers of host command lines.

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

// The whole text as a finite decimal number (C locale), or none.
inline std::optional<double> finiteNumber(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
