#include <cstdint>
#include <cstring>
#include <memory>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapMarker.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/mapview/MapView.h"
#include "platform/mapview/MapViewPainter.h"
#include "tests/support/WayfelTest.h"

namespace {

struct Rgb {
    int r, g, b;
};

class MapViewPainterTest : public WayfelTest {
protected:
    void paint(const MapView& map) {
        m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 480));
        cairo_t* cr = cairo_create(m_surface.get());
        paintMapView(cr, map);
        cairo_destroy(cr);
        cairo_surface_flush(m_surface.get());
    }

    Rgb at(CGPoint p) const {
        const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
        int stride = cairo_image_surface_get_stride(m_surface.get());
        uint32_t pixel;
        std::memcpy(&pixel, data + static_cast<int>(p.y) * stride + static_cast<int>(p.x) * 4, 4);
        return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                static_cast<int>(pixel & 0xff)};
    }

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> m_surface{nullptr,
                                                                                 &cairo_surface_destroy};
};

}  // namespace

TEST_F(MapViewPainterTest, DrawsOverlaysWhereTheProjectionPutsThem) {
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480), MapCameraPosition{{0, 0}, 10, 0, 0});
    auto circle = std::make_shared<MapCircle>(CLLocationCoordinate2D{0.1, 0.1}, 1000);
    circle->setFillColor(UIColor::greenColor());
    circle->setMap(map.get());
    auto line = std::make_shared<MapPolyline>(MapMutablePath({{-0.2, -0.2}, {-0.2, 0.2}}));
    line->setStrokeColor(UIColor::blueColor());
    line->setStrokeWidth(6);
    line->setMap(map.get());
    auto marker = std::make_shared<MapMarker>(CLLocationCoordinate2D{0, 0});
    marker->setMap(map.get());
    paint(*map);

    MapProjection projection = map->projection();
    Rgb background = at({5, 470});
    EXPECT_GT(background.r, 200);
    Rgb green = at(projection.pointForCoordinate({0.1, 0.1}));
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(green.r, 0);
    Rgb blue = at(projection.pointForCoordinate({-0.2, 0}));
    EXPECT_EQ(blue.b, 255);
    EXPECT_EQ(blue.r, 0);
    CGPoint pinHead = projection.pointForCoordinate({0, 0});
    Rgb pin = at({pinHead.x, pinHead.y - 6});
    EXPECT_GT(pin.r, 180);
    EXPECT_LT(pin.g, 100);
}

TEST_F(MapViewPainterTest, ExtremeCamerasStayBounded) {
    auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
    auto tiles = std::make_shared<MapURLTileLayer>(nullptr);
    tiles->setMap(map.get());
    auto line = std::make_shared<MapPolyline>(MapMutablePath({{60, -170}, {60, 170}}));
    line->setGeodesic(true);
    line->setMap(map.get());
    const MapCameraPosition cameras[] = {
        {{0, 179.9}, 2, 30, 0}, {{85, 0}, 2, 0, 0}, {{-40, -179}, 21, 300, 40}, {{0, 0}, 2, 0, 0}};
    for (const auto& camera : cameras) {
        for (MapViewType type : {MapViewType::Normal, MapViewType::Satellite, MapViewType::None}) {
            map->setMapType(type);
            map->setCamera(camera);
            paint(*map);
        }
    }
}
