#include "platform/uikit/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string UIColor::hexString() const {
    auto byte = [](double v) {
        return static_cast<unsigned>(std::lround(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 255));
    };
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue), byte(alpha));
    return text;
}
