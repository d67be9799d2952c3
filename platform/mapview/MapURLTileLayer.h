#pragma once
// A layer of map tiles whose addresses come from a callback. Tiles are never
// fetched here: the layer answers which URL a tile would load, and the painter
// outlines the tiles in view. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/MapOverlay.h"

class MapURLTileLayer : public MapOverlay {
public:
    // (x, y, zoom) -> the tile's URL, or nullopt for no tile there.
    using URLConstructor = std::function<std::optional<std::string>(unsigned x, unsigned y, unsigned zoom)>;

    explicit MapURLTileLayer(URLConstructor constructor) : m_constructor(std::move(constructor)) {}

    // nullopt without a constructor, or when it has no tile there.
    std::optional<std::string> tileURL(unsigned x, unsigned y, unsigned zoom) const;
    // The tile zoom shown at a camera zoom: the level whose tiles show
    // nearest their own size (0 to 30).
    unsigned tileZoomForCameraZoom(double cameraZoom) const;
    struct Tile {
        unsigned x = 0;
        unsigned y = 0;
        unsigned zoom = 0;
    };
    // The tile holding `coordinate` at a camera zoom (latitudes beyond the
    // projection's reach take the edge row).
    Tile tileAt(CLLocationCoordinate2D coordinate, double cameraZoom) const;

    // Points per tile side (256 by default; non-positive sizes are ignored).
    double tileSize() const { return m_tileSize; }
    void setTileSize(double size);

private:
    URLConstructor m_constructor;
    double m_tileSize = 256;
};
