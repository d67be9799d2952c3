/*
 * Each setter stores its value and calls changed so an attached map redraws. iconRectAtPoint
 * offsets the icon so that its ground anchor lands on the drawn point.
 */
#include "platform/mapview/MapMarker.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIImage.h"

void MapMarker::setPosition(CLLocationCoordinate2D position) {
    m_position = position;
    changed();
}

void MapMarker::setSnippet(std::string snippet) {
    m_snippet = std::move(snippet);
    changed();
}

void MapMarker::setIcon(std::shared_ptr<UIImage> icon) {
    m_icon = std::move(icon);
    changed();
}

CGSize MapMarker::iconSize() const {
    return m_icon != nullptr ? m_icon->size() : kDefaultIconSize;
}

void MapMarker::setGroundAnchor(CGPoint anchor) {
    m_groundAnchor = anchor;
    changed();
}

void MapMarker::setFlat(bool flat) {
    m_flat = flat;
    changed();
}

void MapMarker::setRotation(double rotation) {
    m_rotation = rotation;
    changed();
}

void MapMarker::setOpacity(double opacity) {
    // NaN and infinities become fully opaque, and other values are clamped to [0, 1].
    m_opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    changed();
}

CGRect MapMarker::iconRectAtPoint(CGPoint point) const {
    CGSize size = iconSize();
    // With the default anchor (0.5, 1) and the 22 by 36 pin at (100, 200), the origin is (89,
    // 164).
    return {{point.x - m_groundAnchor.x * size.width, point.y - m_groundAnchor.y * size.height}, size};
}
