/*
 * Checks tileAt, which picks the tile column, row and level holding a coordinate at a camera zoom,
 * with the level derived from the tile size and kept within the world's tiles.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/mapview/MapURLTileLayer.h"

namespace {

TEST(MapURLTileLayerTest, TheTileUnderACoordinateFollowsTheTileSizeAndStaysInTheWorld) {
    struct Case {
        double tileSize;
        CLLocationCoordinate2D coordinate;
        double cameraZoom;
        unsigned x, y, zoom;
    };
    const CLLocationCoordinate2D london{51.5074, -0.1278};
    // With 512-point tiles the level is one below the camera zoom, so 11 gives 10, and 10.4 gives
    // 9.4, which goes to the nearest level, 9. Coordinates past the projection's reach take the
    // edge row and column; level 3 has 8 tiles a side, so that edge is 7. A NaN zoom gives tile
    // 0/0/0, and zoom 99 gives level 30, whose column and row are not checked.
    const Case cases[] = {
        {256, london, 10, 511, 340, 10},
        {512, london, 11, 511, 340, 10},   // larger tiles: one level less
        {512, london, 10.4, 255, 170, 9},  // the nearest level
        {256, london, 0, 0, 0, 0},
        {256, {89, 180}, 3, 7, 0, 3},  // beyond the projection's reach: the edge row and column
        {256, {-89, -180}, 3, 0, 7, 3},
        {256, london, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
        {256, london, 99, 0, 0, 30},  // checked only for its zoom below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tileSize << " at zoom " << c.cameraZoom);
        MapURLTileLayer layer(nullptr);
        layer.setTileSize(c.tileSize);
        const MapURLTileLayer::Tile tile = layer.tileAt(c.coordinate, c.cameraZoom);
        EXPECT_EQ(tile.zoom, c.zoom);
        if (c.zoom < 30) {
            EXPECT_EQ(tile.x, c.x);
            EXPECT_EQ(tile.y, c.y);
        }
    }
}

}  // namespace
