#pragma once
// A circle on the Earth named by an identifier. The platform treats two
// regions with the same identifier as the same region. Plain value type.

#include <string>

#include "platform/location/CLLocationCoordinate2D.h"

enum class CLRegionState { Unknown = 0, Inside = 1, Outside = 2 };

class CLCircularRegion {
public:
    CLCircularRegion() : CLCircularRegion({}, 0, {}) {}
    CLCircularRegion(CLLocationCoordinate2D center, double radius, std::string identifier);

    CLLocationCoordinate2D center() const { return m_center; }
    double radius() const { return m_radius; }
    const std::string& identifier() const { return m_identifier; }

    // The great-circle distance from the centre is at most the radius. A box
    // around the circle, worked out once, turns most coordinates away before
    // any trigonometry; it never turns away one the distance would let in.
    bool containsCoordinate(CLLocationCoordinate2D coordinate) const;

    bool operator==(const CLCircularRegion& other) const { return m_identifier == other.m_identifier; }
    bool operator<(const CLCircularRegion& other) const { return m_identifier < other.m_identifier; }

private:
    CLLocationCoordinate2D m_center;
    double m_radius = 0;
    std::string m_identifier;
    // Half the box's height and width in degrees (infinite where the circle reaches a pole).
    double m_latitudeSpan = 0;
    double m_longitudeSpan = 0;
};
