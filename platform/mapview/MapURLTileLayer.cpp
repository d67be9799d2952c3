#include "platform/mapview/MapURLTileLayer.h"

#include <cmath>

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
