#pragma once
// UIKit's geometry values beyond Core Graphics: edge insets and offsets.
// Value types, any thread.

#include "platform/coregraphics/CGGeometry.h"

struct UIEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool operator==(const UIEdgeInsets&) const = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right) {
    return {top, left, bottom, right};
}

inline CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets) {
    return {{rect.origin.x + insets.left, rect.origin.y + insets.top},
            {rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom}};
}

struct UIOffset {
    double horizontal = 0;
    double vertical = 0;

    bool operator==(const UIOffset&) const = default;
};
