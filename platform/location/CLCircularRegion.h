#pragma once
// A circle on the Earth named by an identifier. The platform treats two
// regions with the same identifier as the same region. Plain value type.

#include <string>

#include "platform/location/CLLocationCoordinate2D.h"

enum class CLRegionState { Unknown = 0, Inside = 1, Outside = 2 };

class CLCircularRegion {
public:
    CLCircularRegion() = default;
    CLCircularRegion(CLLocationCoordinate2D center, double radius, std::string identifier)
        : m_center(center), m_radius(radius), m_identifier(std::move(identifier)) {}

    CLLocationCoordinate2D center() const { return m_center; }
    double radius() const { return m_radius; }
    const std::string& identifier() const { return m_identifier; }

    // The great-circle distance from the centre is at most the radius.
    bool containsCoordinate(CLLocationCoordinate2D coordinate) const;

    bool operator==(const CLCircularRegion& other) const { return m_identifier == other.m_identifier; }
    bool operator<(const CLCircularRegion& other) const { return m_identifier < other.m_identifier; }

private:
    CLLocationCoordinate2D m_center;
    double m_radius = 0;
    std::string m_identifier;
};
