/*
 * Checks MapProjection, which maps coordinates to points and back for a camera (target, zoom,
 * bearing, viewing angle) in a padded view. It also checks MapCameraUpdate, which builds new
 * cameras by fitting bounds, changing zoom within a range and scrolling by points. UIEdgeInsets
 * are read as top, left, bottom, right, so kPadding leaves 10 on the left, 30 on the right, 64 at
 * the top and 100 at the bottom.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/mapview/MapCameraUpdate.h"
#include "platform/mapview/MapProjection.h"

namespace {

constexpr CGSize kViewSize{320, 480};
constexpr UIEdgeInsets kPadding{64, 10, 100, 30};

}  // namespace

// For every target, zoom and bearing, the target sits at the centre of the padded area, x = 10 +
// 280 / 2 = 150 and y = 64 + 316 / 2 = 222. Every sampled point survives a trip to a coordinate
// and back within 1e-5.
TEST(MapProjectionTest, PointsAndCoordinatesRoundTripAtEveryZoomAndBearing) {
    const CLLocationCoordinate2D targets[] = {{51.5, -0.12}, {-33.9, 151.2}, {0, 179.9}, {-45, 100}};
    const CGPoint points[] = {{0, 0}, {320, 480}, {17.5, 300}, {200, 12}};
    for (CLLocationCoordinate2D target : targets) {
        for (float zoom : {2.0f, 5.5f, 12.0f, 18.25f, 21.0f}) {
            for (double bearing : {0.0, 45.0, 200.0}) {
                MapProjection projection({target, zoom, bearing, 30}, kViewSize, kPadding);
                CGPoint center = projection.pointForCoordinate(target);
                EXPECT_NEAR(center.x, 10 + (320 - 40) / 2.0, 1e-6);
                EXPECT_NEAR(center.y, 64 + (480 - 164) / 2.0, 1e-6);
                for (CGPoint p : points) {
                    CGPoint back = projection.pointForCoordinate(projection.coordinateForPoint(p));
                    EXPECT_NEAR(back.x, p.x, 1e-5) << zoom << " " << bearing;
                    EXPECT_NEAR(back.y, p.y, 1e-5) << zoom << " " << bearing;
                }
            }
        }
    }
    // Past the world's top edge there is nothing to show: points there read the edge's latitude.
    MapProjection top({{84, 0}, 2, 0, 0}, kViewSize, {});
    // At zoom 2 with the target at 84 N, the view's top edge lies beyond Mercator's reach, so the
    // reading stops at about 85.0511 and never goes higher.
    EXPECT_NEAR(top.coordinateForPoint({160, 0}).latitude, 85.0511, 1e-4);
    EXPECT_LE(top.coordinateForPoint({160, 0}).latitude, 85.05112878);
}

// Screen y grows downwards, so north-up puts a northern neighbour at direction (0, -1). A bearing
// of 90 faces east, which turns east to the top and north to the left.
TEST(MapProjectionTest, NorthIsUpAndTheBearingTurnsTheMap) {
    struct Case {
        double bearing;
        CLLocationCoordinate2D neighbour;
        CGPoint direction;  // where the neighbour shows relative to the centre
    };
    const Case cases[] = {
        {0, {0.01, 0}, {0, -1}},   // north is up
        {0, {0, 0.01}, {1, 0}},    // east is right
        {90, {0, 0.01}, {0, -1}},  // heading east: east is up
        {90, {0.01, 0}, {-1, 0}},  // and north to the left
        {180, {0.01, 0}, {0, 1}},  // heading south: north is down
    };
    for (const auto& c : cases) {
        MapProjection projection({{0, 0}, 10, c.bearing, 0}, kViewSize, {});
        CGPoint p = projection.pointForCoordinate(c.neighbour);
        double length = std::hypot(p.x - 160, p.y - 240);
        EXPECT_NEAR((p.x - 160) / length, c.direction.x, 1e-9) << c.bearing;
        EXPECT_NEAR((p.y - 240) / length, c.direction.y, 1e-9) << c.bearing;
    }
    // A world 256 * 2^zoom points wide: a degree of longitude at zoom 10.
    MapProjection projection({{0, 0}, 10, 0, 0}, kViewSize, {});
    // At zoom 10 the world is 256 * 1024 = 262144 points wide, so one degree of longitude is about
    // 728.2 points.
    EXPECT_NEAR(projection.pointForCoordinate({0, 1}).x - 160, 256 * 1024 / 360.0, 1e-9);
    MapVisibleRegion region = projection.visibleRegion();
    // The far edge is the top of the view: far corners lie north of near ones, and left lies west
    // of right.
    EXPECT_LT(region.farLeft.longitude, region.farRight.longitude);
    EXPECT_GT(region.farLeft.latitude, region.nearLeft.latitude);
    // 0.1 degrees is about 73 points from the centre and on screen; one degree is about 728
    // points, beyond the 160 points to the side.
    EXPECT_TRUE(projection.containsCoordinate({0.1, 0.1}));
    EXPECT_FALSE(projection.containsCoordinate({0, 1}));
    // The nearest copy of the world: a point just across the 180th meridian is just beside the target.
    MapProjection dateLine({{0, 179.99}, 10, 0, 0}, kViewSize, {});
    // From 179.99, the point at -179.99 is 0.02 degrees east, about 14.6 points to the right, not
    // nearly a whole world away.
    EXPECT_NEAR(dateLine.pointForCoordinate({0, -179.99}).x - 160, 0.02 * 256 * 1024 / 360.0, 1e-6);
}

// Each case starts from a camera with bearing 45 and viewing angle 30 and must come out with both
// at 0. The box is centred in what the map padding and insets leave free and fits that area on at
// least one axis.
TEST(MapProjectionTest, FitBoundsShowsTheWholeBoxAsLargeAsItFits) {
    struct Case {
        const char* what;
        CoordinateBounds bounds;
        UIEdgeInsets mapPadding;
        UIEdgeInsets insets;
        CLLocationCoordinate2D center;
    };
    // The meridian-crossing box centres on longitude 180, which may read as -180; the check uses a
    // remainder modulo 360 so either passes. The tall box centres near 51.07 N rather than 50,
    // because Mercator stretches the northern half more.
    const Case cases[] = {
        {"wide box", {{-5, 0}, {5, 40}}, {}, {}, {0, 20}},
        {"tall box", {{40, 10}, {60, 11}}, {}, {}, {51.0, 10.5}},
        {"across the 180th meridian", {{-10, 170}, {10, -170}}, {}, {}, {0, -180}},
        {"map padding", {{-5, 0}, {5, 40}}, {64, 0, 120, 40}, {}, {0, 20}},
        {"uneven insets", {{-5, 0}, {5, 40}}, {}, {10, 50, 30, 5}, {0, 20}},
    };
    // Zoom is a float: its rounding moves the edges by a few hundred-thousandths of a point.
    constexpr double kSlack = 1e-3;
    for (const auto& c : cases) {
        MapCameraUpdate::Context context{kViewSize, c.mapPadding, 2, 21};
        MapCameraPosition camera =
            MapCameraUpdate::fitBounds(c.bounds, c.insets).apply({{10, 10}, 3, 45, 30}, context);
        EXPECT_EQ(camera.bearing, 0) << c.what;
        EXPECT_EQ(camera.viewingAngle, 0) << c.what;
        MapProjection projection(camera, kViewSize, c.mapPadding);
        CGPoint sw = projection.pointForCoordinate(c.bounds.southWest());
        CGPoint ne = projection.pointForCoordinate(c.bounds.northEast());
        double left = c.mapPadding.left + c.insets.left;
        double right = kViewSize.width - c.mapPadding.right - c.insets.right;
        double top = c.mapPadding.top + c.insets.top;
        double bottom = kViewSize.height - c.mapPadding.bottom - c.insets.bottom;
        // The box's centre at the centre of the area left for it, touching two opposite sides.
        EXPECT_NEAR((sw.x + ne.x) / 2, (left + right) / 2, kSlack) << c.what;
        EXPECT_NEAR((sw.y + ne.y) / 2, (top + bottom) / 2, kSlack) << c.what;
        EXPECT_GE(sw.x, left - kSlack) << c.what;
        EXPECT_LE(ne.x, right + kSlack) << c.what;
        EXPECT_GE(ne.y, top - kSlack) << c.what;
        EXPECT_LE(sw.y, bottom + kSlack) << c.what;
        bool widthFits = std::abs(sw.x - left) < kSlack && std::abs(ne.x - right) < kSlack;
        bool heightFits = std::abs(ne.y - top) < kSlack && std::abs(sw.y - bottom) < kSlack;
        EXPECT_TRUE(widthFits || heightFits) << c.what;
        // Uneven insets move the target away from the box's centre, so the centre is checked only
        // when insets are symmetric.
        if (c.insets.left == c.insets.right && c.insets.top == c.insets.bottom) {
            EXPECT_NEAR(camera.target.latitude, c.center.latitude, 0.5) << c.what;
            EXPECT_NEAR(std::remainder(camera.target.longitude - c.center.longitude, 360), 0, 1e-9) << c.what;
        }
    }
}

// A one-point box has nothing to fit and goes to the maximum zoom of 21 over the point. A flat
// line gives a finite zoom below the maximum, and a near-world box is clamped to the minimum of 2.
// A view of zero size with 500-point insets still gives a finite zoom, and invalid bounds leave
// the camera unchanged.
TEST(MapProjectionTest, FitBoundsEdgeCasesStayFiniteAndClamped) {
    MapCameraUpdate::Context context{kViewSize, {}, 2, 21};
    const MapCameraPosition current{{10, 10}, 3, 0, 0};

    MapCameraPosition point = MapCameraUpdate::fitBounds(CoordinateBounds({48.85, 2.35}, {48.85, 2.35}), 64)
                                  .apply(current, context);
    EXPECT_EQ(point.zoom, 21.0f);
    EXPECT_NEAR(point.target.latitude, 48.85, 1e-9);
    EXPECT_NEAR(point.target.longitude, 2.35, 1e-9);

    MapCameraPosition line =
        MapCameraUpdate::fitBounds(CoordinateBounds({0, -10}, {0, 10}), 0).apply(current, context);
    EXPECT_TRUE(std::isfinite(line.zoom));
    EXPECT_LT(line.zoom, 21.0f);

    MapCameraPosition world =
        MapCameraUpdate::fitBounds(CoordinateBounds({-80, -179}, {80, 179}), 0).apply(current, context);
    EXPECT_EQ(world.zoom, 2.0f);

    MapCameraPosition noRoom = MapCameraUpdate::fitBounds(CoordinateBounds({0, 0}, {1, 1}), 500)
                                   .apply(current, {CGSizeZero, {}, 2, 21});
    EXPECT_TRUE(std::isfinite(noRoom.zoom));

    EXPECT_EQ(MapCameraUpdate::fitBounds(CoordinateBounds(), 10).apply(current, context), current);
}

// The range is 4 to 15: zoomTo(30) clamps to 15 and -INFINITY to 4, while NaN is ignored and the
// current zoom of 10 kept. zoomIn and zoomOut move one level.
TEST(MapProjectionTest, UpdatesClampZoomAndScrollByPoints) {
    MapCameraUpdate::Context context{kViewSize, kPadding, 4, 15};
    const MapCameraPosition current{{0, 0}, 10, 0, 0};
    EXPECT_EQ(MapCameraUpdate::zoomTo(30).apply(current, context).zoom, 15.0f);
    EXPECT_EQ(MapCameraUpdate::zoomTo(-INFINITY).apply(current, context).zoom, 4.0f);
    EXPECT_EQ(MapCameraUpdate::zoomTo(NAN).apply(current, context).zoom, 10.0f);
    EXPECT_EQ(MapCameraUpdate::zoomIn().apply(current, context).zoom, 11.0f);
    EXPECT_EQ(MapCameraUpdate::zoomOut().apply(current, context).zoom, 9.0f);

    // scrollBy(40, -25) moves the target to the coordinate that sat 40 points right of and 25
    // points above the padded centre before the move.
    MapProjection before(current, kViewSize, kPadding);
    CGPoint center = before.paddedCenter();
    CLLocationCoordinate2D expected = before.coordinateForPoint({center.x + 40, center.y - 25});
    MapCameraPosition moved = MapCameraUpdate::scrollBy(40, -25).apply(current, context);
    EXPECT_NEAR(moved.target.latitude, expected.latitude, 1e-12);
    EXPECT_NEAR(moved.target.longitude, expected.longitude, 1e-12);
}
