/*
 * Bounds-checked edits over the vector: reads past the end return the invalid coordinate, inserts
 * past the end append, and out-of-range replaces and removes do nothing. The length sums
 * great-circle segment lengths.
 */
#include "platform/mapview/MapMutablePath.h"

#include <algorithm>

#include "platform/mapview/MapGeometry.h"

CLLocationCoordinate2D MapMutablePath::coordinateAtIndex(size_t index) const {
    return index < m_coordinates.size() ? m_coordinates[index] : kCLLocationCoordinate2DInvalid;
}

void MapMutablePath::insertCoordinate(CLLocationCoordinate2D coordinate, size_t index) {
    m_coordinates.insert(
        m_coordinates.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_coordinates.size())),
        coordinate);
}

void MapMutablePath::replaceCoordinateAtIndex(size_t index, CLLocationCoordinate2D coordinate) {
    if (index < m_coordinates.size()) {
        m_coordinates[index] = coordinate;
    }
}

void MapMutablePath::removeCoordinateAtIndex(size_t index) {
    if (index < m_coordinates.size()) {
        m_coordinates.erase(m_coordinates.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void MapMutablePath::removeLastCoordinate() {
    if (!m_coordinates.empty()) {
        m_coordinates.pop_back();
    }
}

double MapMutablePath::length() const {
    return MapGeometryLength(m_coordinates);
}
