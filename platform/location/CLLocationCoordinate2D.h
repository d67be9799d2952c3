#pragma once
// A geographic coordinate in degrees (WGS 84), as the location platform hands
// it over. Plain value type, usable from any thread.

struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const CLLocationCoordinate2D&) const = default;
};

// What the platform answers where it has no coordinate.
inline constexpr CLLocationCoordinate2D kCLLocationCoordinate2DInvalid{-180, -180};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude) {
    return {latitude, longitude};
}

// Latitude within [-90, 90] and longitude within [-180, 180]; NaN is never valid.
inline bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c) {
    return c.latitude >= -90 && c.latitude <= 90 && c.longitude >= -180 && c.longitude <= 180;
}
