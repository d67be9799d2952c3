/*
 * Checks the spherical geometry helpers: distance and starting heading between two coordinates,
 * moving a point by a distance and heading, MapMutablePath length and editing, circle containment,
 * and whether a point lies within a tolerance of a path. A path is drawn as great-circle segments
 * when geodesic is true and as rhumb segments otherwise. Expected values assume a sphere of radius
 * 6371009 m, on which one degree of arc is kDegree metres.
 */
#include <gtest/gtest.h>

#include "platform/mapview/MapGeometry.h"
#include "platform/mapview/MapMutablePath.h"

namespace {

constexpr CLLocationCoordinate2D kLondon{51.5074, -0.1278};
constexpr CLLocationCoordinate2D kParis{48.8566, 2.3522};
// One degree of a great circle: 6371009 * pi / 180.
constexpr double kDegree = 111195.0837;

}  // namespace

TEST(MapGeometryTest, DistancesAndHeadingsMatchKnownValues) {
    struct Case {
        const char* what;
        CLLocationCoordinate2D from, to;
        double distance, heading;
    };
    // London-Paris by haversine on R = 6371009 m, worked out separately: 343556.55 m; heading from the
    // forward-azimuth formula: 148.1 degrees.
    const Case cases[] = {
        {"London-Paris", kLondon, kParis, 343556.55, 148.1},
        {"a degree east on the equator", {0, 0}, {0, 1}, kDegree, 90},
        {"a degree north", {0, 0}, {1, 0}, kDegree, 0},
        {"a degree west", {0, 0}, {0, -1}, kDegree, -90},
        {"across the 180th meridian", {0, 179.5}, {0, -179.5}, kDegree, 90},
        {"same point", kParis, kParis, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(MapGeometryDistance(c.from, c.to), c.distance, 0.5) << c.what;
        EXPECT_NEAR(MapGeometryHeading(c.from, c.to), c.heading, 0.1) << c.what;
    }
}

// Moving 250 km and then measuring back must give the same distance within 1 cm and the same
// heading within 1e-6 degrees, negative headings included. A degree east from 179.5 wraps round to
// -179.5.
TEST(MapGeometryTest, OffsetLandsWhereDistanceAndHeadingSay) {
    for (double heading : {0.0, 45.0, 148.0, -100.0}) {
        CLLocationCoordinate2D to = MapGeometryOffset(kLondon, 250000, heading);
        EXPECT_NEAR(MapGeometryDistance(kLondon, to), 250000, 0.01) << heading;
        EXPECT_NEAR(MapGeometryHeading(kLondon, to), heading, 1e-6) << heading;
    }
    CLLocationCoordinate2D across = MapGeometryOffset({0, 179.5}, kDegree, 90);
    EXPECT_NEAR(across.latitude, 0, 1e-9);
    EXPECT_NEAR(across.longitude, -179.5, 1e-6);
}

// An empty path has length 0. Inserting at index 1 puts (0,1) between the two points, giving a
// length of two degrees. Removing the out-of-range index 7 does nothing, and a read past the end
// returns the invalid coordinate.
TEST(MapGeometryTest, PathLengthAndCircles) {
    MapMutablePath path;
    EXPECT_EQ(path.length(), 0);
    path.addCoordinate({0, 0});
    path.addCoordinate({0, 2});
    path.insertCoordinate({0, 1}, 1);
    EXPECT_NEAR(path.length(), 2 * kDegree, 0.01);
    path.removeCoordinateAtIndex(7);
    path.removeCoordinateAtIndex(0);
    EXPECT_EQ(path.count(), 2u);
    EXPECT_EQ(path.coordinateAtIndex(0), (CLLocationCoordinate2D{0, 1}));
    EXPECT_EQ(path.coordinateAtIndex(2), kCLLocationCoordinate2DInvalid);

    // London to Paris is 343556.55 m, so a radius of 343600 m reaches Paris and 343500 m does not.
    EXPECT_TRUE(MapGeometryCircleContains(kLondon, 343600, kParis));
    EXPECT_FALSE(MapGeometryCircleContains(kLondon, 343500, kParis));
}

TEST(MapGeometryTest, LocationOnPathGeodesicAndRhumb) {
    // Along 60 N the rhumb line follows the parallel; the great circle bulges north to 63.435 N at
    // 0 E, 381949 m away from (60, 0).
    const std::vector<CLLocationCoordinate2D> northern{{60, -30}, {60, 30}};
    const std::vector<CLLocationCoordinate2D> equator{{0, -1}, {0, 1}};
    const std::vector<CLLocationCoordinate2D> antimeridian{{0, 179}, {0, -179}};
    struct Case {
        const char* what;
        CLLocationCoordinate2D point;
        const std::vector<CLLocationCoordinate2D>& path;
        bool geodesic;
        double tolerance;
        bool on;
    };
    // The point (60,0) lies on the rhumb line along 60 N but 381949 m from the great circle's
    // apex, so a tolerance of 381000 m misses and 383000 m hits. An offset of 0.001 degrees of
    // latitude is about 111 m. 1.01 is about 1112 m past the end at (0,1) and 1.005 about 556 m,
    // so distance is measured to the segment and not to its endless line. The antimeridian path
    // takes the short way across 180, so (0,0) is far from it.
    const Case cases[] = {
        {"rhumb along the parallel", {60, 0}, northern, false, 1, true},
        {"geodesic misses the parallel", {60, 0}, northern, true, 381000, false},
        {"geodesic bulge reached", {60, 0}, northern, true, 383000, true},
        {"geodesic apex", {63.43494882, 0}, northern, true, 1, true},
        {"111 m off the equator, tolerance 120", {0.001, 0.5}, equator, true, 120, true},
        {"111 m off the equator, tolerance 100", {0.001, 0.5}, equator, false, 100, false},
        {"past the end", {0, 1.01}, equator, true, 1000, false},
        {"near the end", {0, 1.005}, equator, false, 1000, true},
        {"across 180 geodesic", {0, 180}, antimeridian, true, 1, true},
        {"across 180 rhumb", {0.0005, -179.5}, antimeridian, false, 60, true},
        {"not the long way round", {0, 0}, antimeridian, false, 1000, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapGeometryIsLocationOnPath(c.point, c.path, c.geodesic, c.tolerance), c.on) << c.what;
    }
    // An empty path holds no point at any tolerance. A one-point path is measured to that point:
    // 0.0005 degrees is about 56 m, within 60.
    EXPECT_FALSE(MapGeometryIsLocationOnPath({0, 0}, {}, true, 1e9));
    EXPECT_TRUE(MapGeometryIsLocationOnPath({0, 0.0005}, {{0, 0}}, false, 60));
}
