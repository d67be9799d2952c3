/*
 * Reads inline CSS for styled text. declarations splits a style attribute into lowercase property
 * names and trimmed values, in their written order. color accepts hex digits, rgb()/rgba(),
 * transparent and a short table of names, and fontSize turns a length into points. Both trim and
 * lowercase their input first with ASCII-only helpers, so case and surrounding whitespace don't
 * matter, and an unreadable value gives nullopt.
 */
#include "platform/styledtext/StyledTextCSS.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/foundation/HexDigit.h"

namespace {

struct NamedColor {
    std::string_view name;
    uint32_t rgb;
};

// CSS's basic colours and the few others markup from the web tends to use.
constexpr std::array kNamedColors = {
    NamedColor{"black", 0x000000},      NamedColor{"silver", 0xc0c0c0},    NamedColor{"gray", 0x808080},
    NamedColor{"grey", 0x808080},       NamedColor{"white", 0xffffff},     NamedColor{"maroon", 0x800000},
    NamedColor{"red", 0xff0000},        NamedColor{"purple", 0x800080},    NamedColor{"fuchsia", 0xff00ff},
    NamedColor{"magenta", 0xff00ff},    NamedColor{"green", 0x008000},     NamedColor{"lime", 0x00ff00},
    NamedColor{"olive", 0x808000},      NamedColor{"yellow", 0xffff00},    NamedColor{"navy", 0x000080},
    NamedColor{"blue", 0x0000ff},       NamedColor{"teal", 0x008080},      NamedColor{"aqua", 0x00ffff},
    NamedColor{"cyan", 0x00ffff},       NamedColor{"orange", 0xffa500},    NamedColor{"darkgray", 0xa9a9a9},
    NamedColor{"darkgrey", 0xa9a9a9},   NamedColor{"lightgray", 0xd3d3d3}, NamedColor{"lightgrey", 0xd3d3d3},
    NamedColor{"dimgray", 0x696969},    NamedColor{"dimgrey", 0x696969},   NamedColor{"brown", 0xa52a2a},
    NamedColor{"pink", 0xffc0cb},       NamedColor{"gold", 0xffd700},      NamedColor{"darkblue", 0x00008b},
    NamedColor{"darkgreen", 0x006400},  NamedColor{"darkred", 0x8b0000},   NamedColor{"lightblue", 0xadd8e6},
    NamedColor{"lightgreen", 0x90ee90},
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// ASCII only, so it doesn't depend on the locale and leaves the bytes of UTF-8 text alone.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// A number at the start of `text`, which is advanced past it.
std::optional<double> readNumber(std::string_view& text) {
    // std::from_chars skips no whitespace and takes no leading '+', so both are stripped first; it
    // does accept "inf" and "nan", which the isfinite test refuses.
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

std::optional<UIColor> hexColor(std::string_view digits) {
    for (char c : digits) {
        // Any non-hex character refuses the whole colour before its length is looked at; an empty
        // string falls to the default case.
        if (hexDigitValue(c) < 0) {
            return std::nullopt;
        }
    }
    auto pair = [&](size_t i) {
        return (hexDigitValue(digits[i]) * 16 + hexDigitValue(digits[i + 1])) / 255.0;
    };
    // Multiplying by 17 doubles the digit: "#abc" reads as "#aabbcc", and f gives 15*17 = 255,
    // fully on.
    auto single = [&](size_t i) { return hexDigitValue(digits[i]) * 17 / 255.0; };
    switch (digits.size()) {
        case 3:
            return UIColor::colorWithRGBA(single(0), single(1), single(2));
        case 4:
            return UIColor::colorWithRGBA(single(0), single(1), single(2), single(3));
        case 6:
            return UIColor::colorWithRGBA(pair(0), pair(2), pair(4));
        case 8:
            return UIColor::colorWithRGBA(pair(0), pair(2), pair(4), pair(6));
        default:
            return std::nullopt;
    }
}

// "rgb(" or "rgba(" already read; the components up to ")".
std::optional<UIColor> functionalColor(std::string_view arguments) {
    if (arguments.empty() || arguments.back() != ')') {
        return std::nullopt;
    }
    arguments.remove_suffix(1);
    std::array<double, 4> components{0, 0, 0, 1};
    size_t count = 0;
    while (true) {
        // A fifth component refuses the colour; three or four are accepted whether rgb( or rgba(
        // came before.
        if (count == components.size()) {
            return std::nullopt;
        }
        auto number = readNumber(arguments);
        if (!number) {
            return std::nullopt;
        }
        arguments = trim(arguments);
        double value = *number;
        if (!arguments.empty() && arguments.front() == '%') {
            arguments.remove_prefix(1);
            // A percentage is of 255 for a channel and of 1 for alpha: 50% gives 127.5 for a
            // channel, which is 0.5 after the division below, and 0.5 for alpha.
            value = count < 3 ? value * 255 / 100 : value / 100;
        }
        // Out-of-range values are clamped, not refused, so rgb(300,-5,0) reads as 1, 0, 0; alpha
        // stays 1 when only three components are given.
        components[count] = count < 3 ? std::clamp(value, 0.0, 255.0) / 255 : std::clamp(value, 0.0, 1.0);
        ++count;
        arguments = trim(arguments);
        if (arguments.empty()) {
            break;
        }
        // Only commas separate components: rgb(1 2 3) fails here, and a trailing comma fails in
        // readNumber on the next pass.
        if (arguments.front() != ',') {
            return std::nullopt;
        }
        arguments.remove_prefix(1);
    }
    if (count < 3) {
        return std::nullopt;
    }
    return UIColor::colorWithRGBA(components[0], components[1], components[2], components[3]);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> StyledTextCSS::declarations(std::string_view style) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!style.empty()) {
        size_t end = style.find(';');
        std::string_view declaration = style.substr(0, end);
        style = end == std::string_view::npos ? std::string_view() : style.substr(end + 1);
        size_t colon = declaration.find(':');
        // Pieces without a colon or with an empty name, such as the empty piece after a final ';',
        // are skipped; a repeated property appears once per occurrence and values keep their case,
        // so "Color: Red ;x" gives only {"color", "Red"}.
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view name = trim(declaration.substr(0, colon));
        if (name.empty()) {
            continue;
        }
        out.emplace_back(lower(name), std::string(trim(declaration.substr(colon + 1))));
    }
    return out;
}

std::optional<UIColor> StyledTextCSS::color(std::string_view value) {
    std::string text = lower(trim(value));
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() == '#') {
        return hexColor(std::string_view(text).substr(1));
    }
    if (text == "transparent") {
        return UIColor::clearColor();
    }
    for (std::string_view prefix : {"rgba(", "rgb("}) {
        if (text.starts_with(prefix)) {
            return functionalColor(std::string_view(text).substr(prefix.size()));
        }
    }
    for (const NamedColor& named : kNamedColors) {
        if (named.name == text) {
            // The packed value splits into bytes: gray 0x808080 gives 128/255 ≈ 0.502 in each
            // channel.
            return UIColor::colorWithRGBA(((named.rgb >> 16) & 0xff) / 255.0,
                                          ((named.rgb >> 8) & 0xff) / 255.0, (named.rgb & 0xff) / 255.0);
        }
    }
    return std::nullopt;
}

std::optional<double> StyledTextCSS::fontSize(std::string_view value, double parentSize,
                                              double textSizeMultiplier) {
    std::string text = lower(trim(value));
    std::string_view rest = text;
    auto number = readNumber(rest);
    if (!number) {
        return std::nullopt;
    }
    std::string_view unit = trim(rest);
    double size = 0;
    // pt counts the same as px; both, and a bare number, are scaled by textSizeMultiplier, while
    // em and % follow the parent size: "1.5em" with a parent of 12 gives 18, "50%" gives 6, and
    // "10px" at multiplier 2 gives 20.
    if (unit.empty() || unit == "px" || unit == "pt") {
        size = *number * textSizeMultiplier;
    } else if (unit == "em") {
        size = *number * parentSize;
    } else if (unit == "%") {
        size = *number * parentSize / 100;
    } else {
        return std::nullopt;
    }
    // Zero, negative and oversized results are refused, so "-2em" gives nullopt, as does anything
    // above kMaxFontSize.
    if (!std::isfinite(size) || size <= 0 || size > kMaxFontSize) {
        return std::nullopt;
    }
    return size;
}
