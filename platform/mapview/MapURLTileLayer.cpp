/*
 * Answers tile questions for a URL-callback layer. URLs come straight from the callback, and tile
 * indices come from the shared Mercator world point scaled to the chosen tile zoom.
 */
#include "platform/mapview/MapURLTileLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/mapview/MapProjection.h"

std::optional<std::string> MapURLTileLayer::tileURL(unsigned x, unsigned y, unsigned zoom) const {
    if (!m_constructor) {
        return std::nullopt;
    }
    return m_constructor(x, y, zoom);
}

void MapURLTileLayer::setTileSize(double size) {
    if (std::isfinite(size) && size > 0) {
        m_tileSize = size;
        changed();
    }
}

unsigned MapURLTileLayer::tileZoomForCameraZoom(double cameraZoom) const {
    // Larger tiles need fewer levels: 512-point tiles at camera zoom 10 give round(10 - 1) = 9.
    const double zoom = std::round(cameraZoom + std::log2(256 / m_tileSize));
    return static_cast<unsigned>(std::clamp(std::isfinite(zoom) ? zoom : 0.0, 0.0, 30.0));
}

MapURLTileLayer::Tile MapURLTileLayer::tileAt(CLLocationCoordinate2D coordinate, double cameraZoom) const {
    const unsigned zoom = tileZoomForCameraZoom(cameraZoom);
    const double tiles = std::exp2(zoom);
    const CGPoint world = MapProjection::worldPointForCoordinate(coordinate);  // 256 points wide at zoom 0
    auto index = [tiles](double worldValue) {
        const double i = std::floor(worldValue / 256 * tiles);
        // Longitude 180 gives x = 256 and an index equal to tiles, so the clamp folds it into the
        // last column.
        return static_cast<unsigned>(std::clamp(std::isfinite(i) ? i : 0.0, 0.0, tiles - 1));
    };
    return {index(world.x), index(world.y), zoom};
}
