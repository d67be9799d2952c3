#pragma once
// The few CSS values styled text understands: inline style declarations,
// colours and font sizes. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/uikit/UIColor.h"

class StyledTextCSS {
public:
    // "a: b; c:d" as {("a", "b"), ("c", "d")}: names lower-cased, values
    // trimmed; declarations without a colon or a name are skipped.
    static std::vector<std::pair<std::string, std::string>> declarations(std::string_view style);

    // "#rgb", "#rrggbb", "#rrggbbaa", "rgb(r,g,b)", "rgba(r,g,b,a)" (components
    // 0-255 or percentages, alpha 0-1) or a CSS colour name, any case;
    // nullopt for anything else.
    static std::optional<UIColor> color(std::string_view value);

    // A font size in points: px and pt (and bare numbers) times
    // `textSizeMultiplier`, em and % relative to `parentSize`. nullopt for
    // what can't be read, zero, negative or absurdly large sizes.
    static std::optional<double> fontSize(std::string_view value, double parentSize,
                                          double textSizeMultiplier);

    static constexpr double kMaxFontSize = 512;
};
