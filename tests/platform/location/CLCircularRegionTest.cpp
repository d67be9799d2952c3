#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/location/CLCircularRegion.h"
#include "platform/location/CLLocation.h"

namespace {

// The box in front of the distance formula must never change its answer:
// near the edge, across the date line, near the poles, for tiny and huge circles.
TEST(CLCircularRegionTest, TheBoundingBoxNeverChangesWhatTheDistanceDecides) {
    const std::vector<CLLocationCoordinate2D> centres = {
        {0, 0}, {51.5, -0.12}, {-33.9, 151.2}, {80, 179.999}, {-89.99, -179.999}, {89.999, 10}, {0, 180}};
    const std::vector<double> radii = {0, 1, 50, 1000, 5000, 1e5, 2e7, -5};
    std::mt19937 random(20150601);
    std::uniform_real_distribution<double> unit(-1, 1);
    size_t inside = 0;
    size_t checked = 0;
    for (const CLLocationCoordinate2D& centre : centres) {
        for (double radius : radii) {
            const CLCircularRegion region(centre, radius, "fence");
            const double reach = std::max(std::fabs(radius), 1.0) / CLLocation::kEarthRadius * 180 / M_PI;
            std::vector<CLLocationCoordinate2D> points = {centre, {centre.latitude, centre.longitude + 360}};
            for (int i = 0; i < 400; ++i) {
                // Spread over three radii, then squeezed onto the circle's edge.
                const double scale = i % 2 == 0 ? 3 : 1 + 1e-12 * unit(random);
                const double north = unit(random);
                const double east = i % 2 == 0 ? unit(random) : std::sqrt(std::max(0.0, 1 - north * north));
                const double widen = std::max(std::cos(centre.latitude * M_PI / 180), 1e-6);
                points.push_back({std::clamp(centre.latitude + scale * reach * north, -90.0, 90.0),
                                  centre.longitude + scale * reach * east / widen});
            }
            // Where the box touches the circle: due north and south, and the easternmost and
            // westernmost points, a hair inside and outside.
            const double angle = radius / CLLocation::kEarthRadius;
            const double latitude = centre.latitude * M_PI / 180;
            for (double hair : {1 - 1e-13, 1 + 1e-13}) {
                for (double side : {-1.0, 1.0}) {
                    points.push_back({centre.latitude + side * hair * angle * 180 / M_PI, centre.longitude});
                    if (angle >= 0 && std::fabs(latitude) + angle < M_PI / 2) {
                        const double across = std::asin(std::sin(angle) / std::cos(latitude));
                        const double at = std::asin(std::sin(latitude) / std::cos(angle));
                        points.push_back({at * 180 / M_PI, centre.longitude + side * hair * across * 180 / M_PI});
                    }
                }
            }
            for (const CLLocationCoordinate2D& point : points) {
                const bool expected = CLLocation(centre.latitude, centre.longitude)
                                          .distanceFromLocation(CLLocation(point.latitude, point.longitude)) <=
                                      radius;
                ASSERT_EQ(region.containsCoordinate(point), expected)
                    << "centre " << centre.latitude << "," << centre.longitude << " radius " << radius << " point "
                    << point.latitude << "," << point.longitude;
                inside += expected ? 1 : 0;
                ++checked;
            }
        }
    }
    // Both answers came up often enough for the comparison to mean something.
    EXPECT_GT(inside, checked / 10);
    EXPECT_LT(inside, checked * 9 / 10);
}

}  // namespace
