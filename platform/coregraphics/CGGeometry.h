#pragma once
// Points, sizes and rectangles in points (doubles), as the drawing platform
// uses them. Plain value types, usable from any thread.

struct CGPoint {
    double x = 0;
    double y = 0;

    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;
    double height = 0;

    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    bool operator==(const CGRect&) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};

inline CGPoint CGPointMake(double x, double y) {
    return {x, y};
}
inline CGSize CGSizeMake(double width, double height) {
    return {width, height};
}
inline CGRect CGRectMake(double x, double y, double width, double height) {
    return {{x, y}, {width, height}};
}
