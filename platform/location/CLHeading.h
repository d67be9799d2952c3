#pragma once
// One compass reading as the platform hands it over. Plain value type.

struct CLHeading {
    double magneticHeading = 0;  // degrees, 0 = magnetic north
    double trueHeading = -1;     // degrees; negative when unknown
    double headingAccuracy = 0;  // degrees; negative when invalid
    double timestamp = 0;        // seconds since 1970

    bool operator==(const CLHeading&) const = default;
};

// "Report every change", the platform's value for the heading filter.
inline constexpr double kCLHeadingFilterNone = -1;
