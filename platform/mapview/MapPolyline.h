#pragma once
// A line through a path of coordinates. Main thread only.

#include <utility>

#include <vector>

#include "platform/mapview/MapMutablePath.h"
#include "platform/mapview/MapOverlay.h"
#include "platform/uikit/UIColor.h"

class MapPolyline : public MapOverlay {
public:
    MapPolyline() = default;
    explicit MapPolyline(MapMutablePath path) : m_path(std::move(path)) {}

    const MapMutablePath& path() const { return m_path; }
    void setPath(MapMutablePath path);
    // Grows the path in place: costs what is appended, not what is held
    // (a recorded track only ever grows).
    void appendCoordinates(const std::vector<CLLocationCoordinate2D>& coordinates);
    UIColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(UIColor color);
    // Points; negative widths draw nothing.
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    // Great-circle segments when true, else straight on the map.
    bool isGeodesic() const { return m_geodesic; }
    void setGeodesic(bool geodesic);

private:
    MapMutablePath m_path;
    UIColor m_strokeColor = UIColor::blueColor();
    double m_strokeWidth = 1;
    bool m_geodesic = false;
};
