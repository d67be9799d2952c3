#pragma once
// A marker: an icon pinned to a coordinate. Subclass it to carry more state.
// Main thread only.

#include <any>
#include <memory>
#include <string>
#include <utility>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/MapOverlay.h"

class UIImage;

class MapMarker : public MapOverlay {
public:
    // The default pin's size when there is no icon.
    static constexpr CGSize kDefaultIconSize{22, 36};

    MapMarker() = default;
    explicit MapMarker(CLLocationCoordinate2D position) : m_position(position) {}

    CLLocationCoordinate2D position() const { return m_position; }
    void setPosition(CLLocationCoordinate2D position);
    const std::string& snippet() const { return m_snippet; }
    void setSnippet(std::string snippet);
    // Null draws the default pin.
    const std::shared_ptr<UIImage>& icon() const { return m_icon; }
    void setIcon(std::shared_ptr<UIImage> icon);
    // The icon size in points (the default pin's without an icon).
    CGSize iconSize() const;
    // Where in the icon the position sits, as fractions of its size ((0.5, 1) = bottom centre).
    CGPoint groundAnchor() const { return m_groundAnchor; }
    void setGroundAnchor(CGPoint anchor);
    // Where in the icon the info window's tip points.
    CGPoint infoWindowAnchor() const { return m_infoWindowAnchor; }
    void setInfoWindowAnchor(CGPoint anchor) { m_infoWindowAnchor = anchor; }
    bool isFlat() const { return m_flat; }
    void setFlat(bool flat);
    // Degrees clockwise.
    double rotation() const { return m_rotation; }
    void setRotation(double rotation);
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    const std::any& userData() const { return m_userData; }
    void setUserData(std::any data) { m_userData = std::move(data); }

    // The icon's rectangle for a marker drawn at `point`.
    CGRect iconRectAtPoint(CGPoint point) const;

private:
    CLLocationCoordinate2D m_position{0, 0};
    std::string m_snippet;
    std::shared_ptr<UIImage> m_icon;
    CGPoint m_groundAnchor{0.5, 1};
    CGPoint m_infoWindowAnchor{0.5, 0};
    bool m_flat = false;
    double m_rotation = 0;
    bool m_draggable = false;
    double m_opacity = 1;
    std::any m_userData;
};
