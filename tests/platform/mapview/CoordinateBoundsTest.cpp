/*
 * Checks CoordinateBounds, a latitude/longitude box whose longitude span may cross the 180th
 * meridian. Building from two corners sorts the latitudes and takes the shorter way round in
 * longitude. Default and non-finite input give an invalid box. Containment includes the edges, and
 * the box can grow by a point or by another box along the narrower union. A stream operator and
 * expectCorners give each failure a readable coordinate and the name of its case.
 */
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "platform/mapview/CoordinateBounds.h"

// gtest uses this to print CLLocationCoordinate2D values in failure messages; static keeps it
// local to this file.
static std::ostream& operator<<(std::ostream& out, CLLocationCoordinate2D c) {
    return out << "(" << c.latitude << ", " << c.longitude << ")";
}

namespace {

CLLocationCoordinate2D at(double latitude, double longitude) {
    return {latitude, longitude};
}

// what is attached to every failure, so a failing row of a case table can be identified.
void expectCorners(const CoordinateBounds& bounds, CLLocationCoordinate2D sw, CLLocationCoordinate2D ne,
                   const std::string& what) {
    EXPECT_TRUE(bounds.isValid()) << what;
    EXPECT_EQ(bounds.southWest(), sw) << what;
    EXPECT_EQ(bounds.northEast(), ne) << what;
}

}  // namespace

// A default box holds nothing, not even the invalid coordinate, and reports
// kCLLocationCoordinate2DInvalid as its corner. It compares equal to another default box but not
// to a one-point box at the origin.
TEST(CoordinateBoundsTest, DefaultBoundsAreInvalidAndHoldNothing) {
    CoordinateBounds none;
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.containsCoordinate(at(0, 0)));
    EXPECT_FALSE(none.containsCoordinate(kCLLocationCoordinate2DInvalid));
    EXPECT_EQ(none.southWest(), kCLLocationCoordinate2DInvalid);
    EXPECT_EQ(none, CoordinateBounds());
    EXPECT_NE(none, CoordinateBounds(at(0, 0), at(0, 0)));
}

TEST(CoordinateBoundsTest, TwoCornersGiveTheNarrowerBox) {
    struct Case {
        const char* what;
        CLLocationCoordinate2D a, b, sw, ne;
    };
    // The corners may come in any order: latitudes are sorted, and longitude runs east along the
    // shorter way. From 170 to -170, for example, east is 20 degrees against 340 west, so 170
    // becomes the west edge. At exactly 180 degrees apart, the first corner given stays west.
    // Latitudes are clamped to ±90 and longitudes wrapped, so 190 becomes -170 and 200 becomes
    // -160.
    const Case cases[] = {
        {"south-west first", at(51.2, -0.5), at(51.7, 0.3), at(51.2, -0.5), at(51.7, 0.3)},
        {"north-east first", at(51.7, 0.3), at(51.2, -0.5), at(51.2, -0.5), at(51.7, 0.3)},
        {"north-west and south-east", at(51.7, -0.5), at(51.2, 0.3), at(51.2, -0.5), at(51.7, 0.3)},
        {"across the 180th meridian", at(-10, 170), at(10, -170), at(-10, 170), at(10, -170)},
        {"across it, given the other way", at(10, -170), at(-10, 170), at(-10, 170), at(10, -170)},
        // 340 degrees from -170 east to 170 is the wider box, so the box crosses the meridian.
        {"wide box", at(-10, -170), at(10, 170), at(-10, 170), at(10, -170)},
        {"exactly half the world keeps the first corner west", at(0, -90), at(10, 90), at(0, -90),
         at(10, 90)},
        {"half the world, other order", at(10, 90), at(0, -90), at(0, 90), at(10, -90)},
        {"a single point", at(0, 0), at(0, 0), at(0, 0), at(0, 0)},
        {"both sides of the meridian make a line", at(0, -180), at(10, 180), at(0, 180), at(10, -180)},
        {"latitudes clamped, longitudes wrapped", at(-100, 190), at(100, 200), at(-90, -170), at(90, -160)},
    };
    for (const auto& c : cases) {
        expectCorners(CoordinateBounds(c.a, c.b), c.sw, c.ne, c.what);
    }
}

// A NaN or infinite value in either corner makes the box invalid.
TEST(CoordinateBoundsTest, NonFiniteCornerGivesInvalidBounds) {
    EXPECT_FALSE(CoordinateBounds(at(NAN, 0), at(1, 1)).isValid());
    EXPECT_FALSE(CoordinateBounds(at(0, 0), at(1, INFINITY)).isValid());
}

// Edges count as inside: London's own corners are contained, while a point 0.01 degrees outside is
// not. The Pacific box runs east from 170 through 180 to -170, so 180, -180 and 175 are inside but
// 0 and ±169.9 are not. A longitude of 540 wraps to 180 and is inside, and NaN is always outside.
TEST(CoordinateBoundsTest, ContainsEdgesAndWorksAcrossTheMeridian) {
    CoordinateBounds london(at(51.2, -0.5), at(51.7, 0.3));
    CoordinateBounds pacific(at(-10, 170), at(10, -170));
    struct Case {
        // A reference is safe here because london and pacific outlive the cases array.
        const CoordinateBounds& bounds;
        CLLocationCoordinate2D c;
        bool inside;
    };
    const Case cases[] = {
        {london, at(51.5, -0.12), true}, {london, at(51.2, -0.5), true},  {london, at(51.7, 0.3), true},
        {london, at(51.19, 0), false},   {london, at(51.5, 0.31), false}, {london, at(51.5, -0.51), false},
        {london, at(NAN, 0), false},     {pacific, at(0, 180), true},     {pacific, at(0, -180), true},
        {pacific, at(0, 175), true},     {pacific, at(0, -175), true},    {pacific, at(10, -170), true},
        {pacific, at(0, 0), false},      {pacific, at(0, 169.9), false},  {pacific, at(0, -169.9), false},
        {pacific, at(10.1, 180), false}, {pacific, at(0, 540), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bounds.containsCoordinate(c.c), c.inside) << c.bounds.southWest() << " " << c.c;
    }
}

// Growing an invalid box gives a one-point box, and a point already inside changes nothing.
// Otherwise the box stretches just enough on each axis, in longitude towards the nearer side. For
// the point at -170, going east from 20 costs 170 degrees against 180 west from 10, so the east
// edge becomes -170. A NaN point leaves the box as it was.
TEST(CoordinateBoundsTest, IncludingGrowsTowardsTheNearerSide) {
    CoordinateBounds box(at(0, 10), at(10, 20));
    expectCorners(CoordinateBounds().including(at(5, 7)), at(5, 7), at(5, 7), "invalid bounds");
    expectCorners(box.including(at(5, 15)), at(0, 10), at(10, 20), "already inside");
    expectCorners(box.including(at(-5, 25)), at(-5, 10), at(10, 25), "east and south");
    expectCorners(box.including(at(12, 0)), at(0, 0), at(12, 20), "west and north");
    // 170 degrees eastward beats 180 westward: the box now crosses the meridian.
    expectCorners(box.including(at(5, -170)), at(0, 10), at(10, -170), "east across the meridian");
    EXPECT_EQ(box.including(at(NAN, 5)), box);
}

TEST(CoordinateBoundsTest, IncludingBoundsTakesTheSmallestUnion) {
    CoordinateBounds a(at(0, 10), at(10, 20));
    struct Case {
        const char* what;
        CoordinateBounds other;
        CLLocationCoordinate2D sw, ne;
    };
    // Each union is checked both ways round and must take the narrower of the two possible spans.
    // Against -170..-165, for example, 10 east to -165 spans 185 degrees while -170 east to 20
    // spans 190, so the first is kept. Against -40..-30, -40..20 spans 60 degrees against 320 for
    // the other way.
    const Case cases[] = {
        {"inside", CoordinateBounds(at(2, 12), at(3, 13)), at(0, 10), at(10, 20)},
        {"around", CoordinateBounds(at(-1, 0), at(11, 30)), at(-1, 0), at(11, 30)},
        {"overlapping east", CoordinateBounds(at(5, 15), at(20, 40)), at(0, 10), at(20, 40)},
        {"apart, nearer east", CoordinateBounds(at(0, 30), at(1, 40)), at(0, 10), at(10, 40)},
        {"apart, nearer across the meridian", CoordinateBounds(at(0, -170), at(1, -165)), at(0, 10),
         at(10, -165)},
        {"apart, nearer west", CoordinateBounds(at(0, -40), at(1, -30)), at(0, -40), at(10, 20)},
    };
    for (const auto& c : cases) {
        expectCorners(a.includingBounds(c.other), c.sw, c.ne, c.what);
        expectCorners(c.other.includingBounds(a), c.sw, c.ne, std::string(c.what) + " (swapped)");
    }
    // An invalid box adds nothing to a union, on either side.
    EXPECT_EQ(a.includingBounds(CoordinateBounds()), a);
    EXPECT_EQ(CoordinateBounds().includingBounds(a), a);

    // Two arcs that together go round the world leave nothing out.
    CoordinateBounds mostOfTheWorld = CoordinateBounds(at(0, 0), at(1, 170)).including(at(0, -100));
    // mostOfTheWorld grows 0..170 to -100 by going east, a 90 degree step against 100 west. It
    // therefore spans 260 degrees across the meridian, leaving out -100..0. gap covers that hole
    // and overlaps both ends of it.
    CoordinateBounds gap(at(0, -110), at(1, 10));
    ASSERT_TRUE(mostOfTheWorld.containsCoordinate(at(0.5, 180)));
    ASSERT_FALSE(mostOfTheWorld.containsCoordinate(at(0.5, -50)));
    // The two spans overlap at both ends, so together they cover every longitude, and the union
    // must contain all of the sampled longitudes.
    CoordinateBounds world = mostOfTheWorld.includingBounds(gap);
    for (double longitude : {-180.0, -150.0, -105.0, -50.0, 5.0, 90.0, 180.0}) {
        EXPECT_TRUE(world.containsCoordinate(at(0.5, longitude))) << longitude;
    }
}
