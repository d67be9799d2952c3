/*
 * Declares a circle overlay whose centre, radius in metres and colours are read through getters
 * and changed through setters that request a redraw. Hit testing goes by great-circle distance.
 */
#pragma once
// A circle of a radius in metres about a coordinate. Main thread only.

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/MapOverlay.h"
#include "platform/uikit/UIColor.h"

class MapCircle : public MapOverlay {
public:
    MapCircle() = default;
    MapCircle(CLLocationCoordinate2D position, double radius) : m_position(position), m_radius(radius) {}

    CLLocationCoordinate2D position() const { return m_position; }
    void setPosition(CLLocationCoordinate2D position);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    UIColor fillColor() const { return m_fillColor; }
    void setFillColor(UIColor color);
    UIColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(UIColor color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);

    bool containsCoordinate(CLLocationCoordinate2D coordinate) const;

private:
    CLLocationCoordinate2D m_position{0, 0};
    // With the default radius 0, only the centre point itself is contained.
    double m_radius = 0;
    // The fill starts clear, so only the stroke shows until a fill colour is set.
    UIColor m_fillColor = UIColor::clearColor();
    UIColor m_strokeColor = UIColor::blackColor();
    double m_strokeWidth = 1;
};
