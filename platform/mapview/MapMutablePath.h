#pragma once
// An editable list of coordinates (a polyline's path). A value type; any
// thread, one at a time.

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/location/CLLocationCoordinate2D.h"

class MapMutablePath {
public:
    MapMutablePath() = default;
    explicit MapMutablePath(std::vector<CLLocationCoordinate2D> coordinates)
        : m_coordinates(std::move(coordinates)) {}

    size_t count() const { return m_coordinates.size(); }
    // kCLLocationCoordinate2DInvalid past the end.
    CLLocationCoordinate2D coordinateAtIndex(size_t index) const;
    void addCoordinate(CLLocationCoordinate2D coordinate) { m_coordinates.push_back(coordinate); }
    // An index past the end appends.
    void insertCoordinate(CLLocationCoordinate2D coordinate, size_t index);
    void replaceCoordinateAtIndex(size_t index, CLLocationCoordinate2D coordinate);
    // Out-of-range indexes are ignored.
    void removeCoordinateAtIndex(size_t index);
    void removeLastCoordinate();
    void removeAllCoordinates() { m_coordinates.clear(); }
    const std::vector<CLLocationCoordinate2D>& coordinates() const { return m_coordinates; }
    double length() const;

    bool operator==(const MapMutablePath&) const = default;

private:
    std::vector<CLLocationCoordinate2D> m_coordinates;
};
