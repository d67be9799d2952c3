/*
 * Each setter stores its value and calls changed so an attached map redraws. Hit testing compares
 * the great-circle distance from the centre with the radius, edge included.
 */
#include "platform/mapview/MapCircle.h"

#include "platform/mapview/MapGeometry.h"

void MapCircle::setPosition(CLLocationCoordinate2D position) {
    m_position = position;
    changed();
}

void MapCircle::setRadius(double radius) {
    m_radius = radius;
    changed();
}

void MapCircle::setFillColor(UIColor color) {
    m_fillColor = color;
    changed();
}

void MapCircle::setStrokeColor(UIColor color) {
    m_strokeColor = color;
    changed();
}

void MapCircle::setStrokeWidth(double width) {
    m_strokeWidth = width;
    changed();
}

bool MapCircle::containsCoordinate(CLLocationCoordinate2D coordinate) const {
    // A negative radius contains nothing, since the distance is never negative.
    return MapGeometryCircleContains(m_position, m_radius, coordinate);
}
