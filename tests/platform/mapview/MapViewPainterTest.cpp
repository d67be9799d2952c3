/*
 * Paints a MapView into a 320x480 cairo RGB24 image through paintMapView, then reads pixels back
 * at projected points. The tests check that overlays land where the projection puts them, that
 * extreme cameras and every map type still paint, that the selected marker's bubble is the
 * delegate's view when it gives one, and that markers turn about their anchor. The fixture owns
 * the surface, and at() reads the image left by the latest paint().
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapMarker.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/mapview/MapView.h"
#include "platform/mapview/MapViewDelegate.h"
#include "platform/mapview/MapViewPainter.h"
#include "tests/support/WayfelTest.h"

namespace {

struct Rgb {
    int r, g, b;
};

class MapViewPainterTest : public WayfelTest {
protected:
    // Each paint builds a fresh surface, and resetting the pointer frees the previous one. The
    // flush makes the pixel data current before at() reads it.
    void paint(const MapView& map) {
        m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 480));
        cairo_t* cr = cairo_create(m_surface.get());
        paintMapView(cr, map);
        cairo_destroy(cr);
        cairo_surface_flush(m_surface.get());
    }

    // In RGB24 each pixel is a native-endian 32-bit word with red in bits 16-23, green in 8-15 and
    // blue in 0-7; a row is stride bytes long. Point coordinates are cut to integers and not
    // range-checked, so they must fall inside 320x480.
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

// The circle is filled green, the 6-point polyline along -0.2 is blue, and the default marker
// stands at the origin. The bottom-left corner is clear of all three and shows the background. The
// pin's head, 6 points above its anchor, is reddish.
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

// No pixels are checked; the test passes if every map type paints at each camera. The cameras
// cover zoom 2 and 21, 85 N, bearings and tilts, and a geodesic polyline crossing the meridian at
// 60 N.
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

namespace {
// Answers every bubble question with its own view, as a screen that draws its own bubble does.
class OwnBubbleDelegate : public MapViewDelegate {
public:
    // The view is filled green, and the same view is returned for every marker.
    explicit OwnBubbleDelegate(CGSize size) : m_view(std::make_shared<UIView>(CGRect{{0, 0}, size})) {
        m_view->setBackgroundColor(UIColor::greenColor());
    }
    std::shared_ptr<UIView> markerInfoWindow(MapView&, MapMarker&) override { return m_view; }

private:
    std::shared_ptr<UIView> m_view;
};
}  // namespace

// The test pixel lies 80 points right of and 60 points above the pin tip. The platform bubble
// shows white there, and a 200x60 delegate view shows green. A zero-size delegate view shows
// neither, so the platform bubble is not drawn in its place.
TEST_F(MapViewPainterTest, TheSelectedMarkersBubbleIsTheDelegatesWhenItGivesOne) {
    struct Case {
        const char* name;
        std::optional<CGSize> own;  // none: the platform's bubble
        bool platformWhite;
        bool green;
    };
    for (const Case& c :
         {Case{"platform", std::nullopt, true, false}, Case{"empty own", CGSize{0, 0}, false, false},
          Case{"own", CGSize{200, 60}, false, true}}) {
        SCOPED_TRACE(c.name);
        auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480), MapCameraPosition{{0, 0}, 10, 0, 0});
        std::shared_ptr<OwnBubbleDelegate> delegate;
        if (c.own) {
            delegate = std::make_shared<OwnBubbleDelegate>(*c.own);
            map->setDelegate(delegate);
        }
        auto marker = std::make_shared<MapMarker>(CLLocationCoordinate2D{0, 0});
        marker->setMap(map.get());
        map->setSelectedMarker(marker);
        paint(*map);
        // Inside the 200 x 60 bubble above the pin, clear of the title text.
        CGPoint tip = map->projection().pointForCoordinate({0, 0});
        Rgb inside = at({tip.x + 80, tip.y - 60});
        EXPECT_EQ(inside.r == 255 && inside.g == 255 && inside.b == 255, c.platformWhite);
        EXPECT_EQ(inside.g == 255 && inside.r == 0, c.green);
    }
}

// The pin's head is sampled 6 points from the anchor. A standing marker turns by its rotation
// whatever the bearing, so 180 puts its head down. A flat marker turns with the map, so rotation
// 180 on bearing 180 leaves it upright, while -180 on bearing 0 turns it down.
TEST_F(MapViewPainterTest, MarkersTurnAboutTheirAnchorFlatOnesWithTheMap) {
    struct Case {
        double rotation;
        bool flat;
        double bearing;
        bool headDown;  // the pin's head drawn below its anchor
    };
    const Case cases[] = {
        {0, false, 0, false},    {180, false, 0, true},
        {180, false, 180, true},  // a standing marker faces the screen
        {180, true, 180, false},  // a flat one lies on the turned map
        {-180, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480),
                                             MapCameraPosition{{0, 0}, 10, c.bearing, 0});
        auto marker = std::make_shared<MapMarker>(CLLocationCoordinate2D{0, 0});
        marker->setRotation(c.rotation);
        marker->setFlat(c.flat);
        marker->setMap(map.get());
        paint(*map);
        CGPoint anchor = map->projection().pointForCoordinate({0, 0});
        Rgb head = at({anchor.x, anchor.y + (c.headDown ? 6 : -6)});
        EXPECT_GT(head.r, 180);
        EXPECT_LT(head.g, 100);
    }
}
