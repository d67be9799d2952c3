#pragma once
// One location fix as the platform hands it over: coordinate, altitude,
// accuracies (negative = invalid), course and speed (negative = none) and
// the time stamp. Plain value type, usable from any thread.

#include "platform/intl/NSDate.h"
#include "platform/location/CLLocationCoordinate2D.h"

class CLLocation {
public:
    // Metres: the IUGG mean radius the distances are measured on.
    static constexpr double kEarthRadius = 6371008.8;

    CLLocation() = default;
    // A fix with 0 altitude, 0 horizontal and -1 vertical accuracy, no course or
    // speed, stamped at `timestamp` (seconds since 1970).
    CLLocation(double latitude, double longitude, double timestamp = 0)
        : m_coordinate{latitude, longitude}, m_timestamp(timestamp) {}
    CLLocation(CLLocationCoordinate2D coordinate, double altitude, double horizontalAccuracy,
               double verticalAccuracy, double course, double speed, double timestamp)
        : m_coordinate(coordinate),
          m_altitude(altitude),
          m_horizontalAccuracy(horizontalAccuracy),
          m_verticalAccuracy(verticalAccuracy),
          m_course(course),
          m_speed(speed),
          m_timestamp(timestamp) {}

    CLLocationCoordinate2D coordinate() const { return m_coordinate; }
    double altitude() const { return m_altitude; }
    double horizontalAccuracy() const { return m_horizontalAccuracy; }
    double verticalAccuracy() const { return m_verticalAccuracy; }
    double course() const { return m_course; }
    double speed() const { return m_speed; }
    // Seconds since 1970 (the run loop's clock).
    double timestamp() const { return m_timestamp; }
    // The same instant in seconds since the reference date (2001-01-01 UTC).
    double timeIntervalSinceReferenceDate() const { return m_timestamp - NSDate::kTimeIntervalSince1970; }

    // Metres along the great circle (haversine on the mean Earth radius).
    double distanceFromLocation(const CLLocation& other) const;

    bool operator==(const CLLocation&) const = default;

private:
    CLLocationCoordinate2D m_coordinate;
    double m_altitude = 0;
    double m_horizontalAccuracy = 0;
    double m_verticalAccuracy = -1;
    double m_course = -1;
    double m_speed = -1;
    double m_timestamp = 0;
};
