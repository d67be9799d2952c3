/*
 * Checks CLGeocoder's reverse geocoding against a bundled list of places. placemarksNear gives one
 * placemark, the nearest named place within two kilometres, or none. reverseGeocodeLocation
 * answers through a callback only once the run loop has advanced by kAnswerDelay. A list with bad
 * entries, or no list at all, is logged instead of failing. The file ends with CLLocation's
 * great-circle distances.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"
#include "platform/location/CLGeocoder.h"
#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

namespace {

class CLGeocoderTest : public WayfelTest {};

TEST_F(CLGeocoderTest, TheNearestNamedPlaceWithinTwoKilometresAnswers) {
    struct Case {
        double latitude;
        double longitude;
        std::string name;  // "" for no place
    };
    const std::vector<Case> cases = {
        {51.508039, -0.128069, "Trafalgar Square"},
        {51.5079, -0.0877, "London Bridge"},
        {51.5402, -0.1430, "Camden High Street"},
        // Beyond the outermost places of the list, but within reach of one.
        {51.5700, -0.1780, "Hampstead"},
        {51.6000, -0.1780, ""},
        {-33.8688, 151.2093, ""},
        {0, 0, ""},
    };
    // An empty expected name means no place is within reach, both just past the list's northern
    // edge and far from London.
    for (const auto& c : cases) {
        auto found = CLGeocoder::placemarksNear(CLLocation(c.latitude, c.longitude));
        if (c.name.empty()) {
            EXPECT_TRUE(found.empty()) << c.latitude << "," << c.longitude;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.name;
            EXPECT_EQ(found[0].name, c.name);
            EXPECT_EQ(found[0].locality, "London");
        }
    }
}

TEST_F(CLGeocoderTest, AnswersComeLaterOnTheMainRunLoop) {
    CLGeocoder geocoder;
    std::vector<std::string> names;
    std::optional<NSError> failure;
    geocoder.reverseGeocodeLocation(
        CLLocation(51.5101, -0.1340),
        [&](const std::vector<CLPlacemark>& placemarks, const std::optional<NSError>&) {
            names.push_back(placemarks.empty() ? "" : placemarks[0].name);
        });
    // A point with no place near it fails with an NSError instead of returning an empty success.
    geocoder.reverseGeocodeLocation(
        CLLocation(60, 30), [&](const std::vector<CLPlacemark>& placemarks, const std::optional<NSError>& e) {
            EXPECT_TRUE(placemarks.empty());
            failure = e;
        });
    EXPECT_TRUE(names.empty());
    // Half the delay delivers nothing. After the full delay both callbacks have run, the miss
    // included.
    loop().advance(CLGeocoder::kAnswerDelay / 2);
    EXPECT_TRUE(names.empty());
    loop().advance(CLGeocoder::kAnswerDelay);
    EXPECT_EQ(names, (std::vector<std::string>{"Piccadilly Circus"}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain, "kCLErrorDomain");
    // Error 2 in kCLErrorDomain is described in the generic wording, with a curly apostrophe.
    EXPECT_EQ(failure->code, 2);
    EXPECT_EQ(failure->localizedDescription,
              "The operation couldn\u2019t be completed. (kCLErrorDomain error 2.)");
}

TEST_F(CLGeocoderTest, AListThatCannotBeReadFindsNothingAndSaysSo) {
    std::filesystem::path resources = dataDir() / "resources";
    std::filesystem::create_directories(resources / "geocoder");
    // Only the first entry has a name and both coordinates. The numeric name, the bare string and
    // the nameless entry are each skipped and logged.
    std::ofstream(resources / "geocoder" / "places.json")
        << R"([{"name": "Good", "latitude": 10, "longitude": 10}, {"name": 3}, "junk", {"latitude": 1}])";
    setenv("WAYFEL_RESOURCES", resources.c_str(), 1);
    // The bundle is reset after WAYFEL_RESOURCES changes so the new directory takes effect.
    NSBundle::resetMainBundle();
    auto found = CLGeocoder::placemarksNear(CLLocation(10, 10));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Good");
    EXPECT_TRUE(Log::contains("skipping a geocoder place"));

    std::filesystem::remove(resources / "geocoder" / "places.json");
    std::filesystem::path empty = dataDir() / "empty";
    std::filesystem::create_directories(empty);
    setenv("WAYFEL_RESOURCES", empty.c_str(), 1);
    EXPECT_TRUE(CLGeocoder::placemarksNear(CLLocation(10, 10)).empty());
    EXPECT_TRUE(Log::contains("no geocoder places at"));
    unsetenv("WAYFEL_RESOURCES");
    // The environment and the bundle are restored so later tests see the default resources.
    NSBundle::resetMainBundle();
}

TEST(CLLocationTest, DistancesFollowTheGreatCircle) {
    // One degree of latitude is about 111.2 km; London to Paris about 343.5 km.
    EXPECT_NEAR(CLLocation(0, 0).distanceFromLocation(CLLocation(1, 0)), 111195, 5);
    EXPECT_NEAR(CLLocation(51.5074, -0.1278).distanceFromLocation(CLLocation(48.8566, 2.3522)), 343500, 1000);
    // Points either side of the date line are one degree apart, not 359.
    EXPECT_NEAR(CLLocation(0, 179.5).distanceFromLocation(CLLocation(0, -179.5)), 111195, 5);
    EXPECT_EQ(CLLocation(51.5, -0.1).distanceFromLocation(CLLocation(51.5, -0.1)), 0);
}

}  // namespace
