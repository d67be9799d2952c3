/*
 * Setters replace a value and call changed so an attached map redraws; appendCoordinates extends
 * the held path in place.
 */
#include "platform/mapview/MapPolyline.h"

#include <utility>

void MapPolyline::setPath(MapMutablePath path) {
    m_path = std::move(path);
    changed();
}

void MapPolyline::appendCoordinates(const std::vector<CLLocationCoordinate2D>& coordinates) {
    // Empty input returns early, so no redraw is requested.
    if (coordinates.empty()) {
        return;
    }
    for (const CLLocationCoordinate2D& coordinate : coordinates) {
        m_path.addCoordinate(coordinate);
    }
    changed();
}

void MapPolyline::setStrokeColor(UIColor color) {
    m_strokeColor = color;
    changed();
}

void MapPolyline::setStrokeWidth(double width) {
    m_strokeWidth = width;
    changed();
}

void MapPolyline::setGeodesic(bool geodesic) {
    m_geodesic = geodesic;
    changed();
}
