#pragma once
// Colours as RGBA components in [0, 1] (device RGB). Value type, any thread.

#include <string>

struct UIColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static UIColor colorWithWhite(double white, double alpha = 1) { return {white, white, white, alpha}; }
    static UIColor colorWithRGBA(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static UIColor clearColor() { return {0, 0, 0, 0}; }
    static UIColor blackColor() { return {0, 0, 0, 1}; }
    static UIColor whiteColor() { return {1, 1, 1, 1}; }
    static UIColor grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static UIColor lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    // The platform's colour for text on light backgrounds.
    static UIColor darkTextColor() { return {0, 0, 0, 1}; }
    static UIColor darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static UIColor redColor() { return {1, 0, 0, 1}; }
    static UIColor greenColor() { return {0, 1, 0, 1}; }
    static UIColor blueColor() { return {0, 0, 1, 1}; }
    static UIColor yellowColor() { return {1, 1, 0, 1}; }
    static UIColor orangeColor() { return {1, 0.5, 0, 1}; }

    UIColor colorWithAlphaComponent(double a) const { return {red, green, blue, a}; }
    // "#RRGGBBAA" for dumps and golden files.
    std::string hexString() const;

    bool operator==(const UIColor&) const = default;
};
