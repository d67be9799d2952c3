#include "platform/location/CLCircularRegion.h"

#include "platform/location/CLLocation.h"

bool CLCircularRegion::containsCoordinate(CLLocationCoordinate2D coordinate) const {
    return CLLocation(m_center.latitude, m_center.longitude)
               .distanceFromLocation(CLLocation(coordinate.latitude, coordinate.longitude)) <= m_radius;
}
