#pragma once
// A layer of map tiles whose addresses come from a callback. Tiles are never
// fetched here: the layer answers which URL a tile would load, and the painter
// outlines the tiles in view. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/mapview/MapOverlay.h"

class MapURLTileLayer : public MapOverlay {
public:
    // (x, y, zoom) -> the tile's URL, or nullopt for no tile there.
    using URLConstructor = std::function<std::optional<std::string>(unsigned x, unsigned y, unsigned zoom)>;

    explicit MapURLTileLayer(URLConstructor constructor) : m_constructor(std::move(constructor)) {}

    // nullopt without a constructor, or when it has no tile there.
    std::optional<std::string> tileURL(unsigned x, unsigned y, unsigned zoom) const;
    // Points per tile side (256 by default; non-positive sizes are ignored).
    double tileSize() const { return m_tileSize; }
    void setTileSize(double size);

private:
    URLConstructor m_constructor;
    double m_tileSize = 256;
};
