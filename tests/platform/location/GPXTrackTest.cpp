/*
 * Tests GPX files: how the simulator plays them on the loop's virtual clock and how
 * GPXTrack::parse and GPXTrack::load accept or refuse them. playGPX returns the number of points
 * and queues one fix at a time, so advancing the clock by set steps shows exactly when each fix is
 * delivered. Speed and course come from neighbouring points. A failed load returns 0 points with
 * an error that is also logged, and the parser's messages name the point by its 1-based position
 * and quote the bad value.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"
#include "platform/location/GPXTrack.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "tests/platform/location/LocationTestSupport.h"

namespace {

class GPXTrackTest : public LocationTest {
protected:
    // Binary mode writes the content byte for byte; the returned path is what playGPX is given.
    std::filesystem::path write(const std::string& name, const std::string& content) {
        std::filesystem::path path = dataDir() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST_F(GPXTrackTest, PlaybackFollowsTheFileTimesOnTheVirtualClock) {
    authorise();
    RecordingDelegate delegate;
    CLLocationManager manager;
    manager.setDelegate(&delegate);
    manager.startUpdatingLocation();

    std::string error;
    double start = loop().now();
    // Counted before playing so the single point queued by playGPX can be seen.
    const size_t pending = loop().pendingCount();
    ASSERT_EQ(simulator().playGPX(testData() / "short-track.gpx", &error), 4u) << error;
    // Even the point at offset 0 waits for the loop to run.
    EXPECT_TRUE(delegate.batches.empty());
    EXPECT_EQ(loop().pendingCount(), pending + 1) << "one point is queued at a time";
    struct Step {
        double advance;
        size_t delivered;
    };
    // Offsets 0, 5, 10 and 20: at +5 the second arrives, +4.9 (t = 9.9) is too early for the
    // third, +0.1 reaches 10, +9.9 then +0.1 reaches 20, and 60 s more adds nothing after the last
    // point.
    for (const Step& step :
         std::vector<Step>{{0, 1}, {5, 2}, {4.9, 2}, {0.1, 3}, {9.9, 3}, {0.1, 4}, {60, 4}}) {
        loop().advance(step.advance);
        EXPECT_EQ(delegate.batches.size(), step.delivered) << "at +" << loop().now() - start;
    }

    std::vector<CLLocation> fixes;
    for (const auto& batch : delegate.batches) {
        fixes.insert(fixes.end(), batch.begin(), batch.end());
    }
    ASSERT_EQ(fixes.size(), 4u);
    const std::vector<double> offsets = {0, 5, 10, 20};
    for (size_t i = 0; i < fixes.size(); ++i) {
        // The file's times are rebased so the first point is stamped with the clock time at
        // playGPX.
        EXPECT_DOUBLE_EQ(fixes[i].timestamp(), start + offsets[i]);
        EXPECT_EQ(fixes[i].horizontalAccuracy(), LocationSimulator::kGPXHorizontalAccuracy);
    }
    EXPECT_EQ(fixes[0].coordinate(), CLLocationCoordinate2DMake(51.5, -0.13));
    // The first fix has -1 for both speed and course; later ones derive them from the previous
    // point.
    EXPECT_EQ(fixes[0].speed(), -1);
    EXPECT_EQ(fixes[0].course(), -1);
    EXPECT_EQ(fixes[1].altitude(), 21);
    EXPECT_EQ(fixes[2].verticalAccuracy(), -1) << "no <ele>, no altitude";
    double metres = fixes[2].distanceFromLocation(fixes[3]);
    // Speed is the distance from the previous fix over the 10 s between offsets 10 and 20: about
    // 13.8 m gives 1.38 m/s, heading due east (course 90).
    EXPECT_NEAR(fixes[3].speed(), metres / 10, 1e-9);
    EXPECT_NEAR(fixes[3].speed(), 1.38, 0.01);
    EXPECT_NEAR(fixes[3].course(), 90, 0.01);
    EXPECT_EQ(manager.location(), fixes[3]);
}

// Trace: +5 delivers the short track's points at 0 and 5 (two batches). The waypoints then add one
// at once and one after +1 s (four). The third waypoint comes a second later (five). Replaying the
// waypoints, runUntilIdle delivers only the one due now (six), and stopGPX drops the other two.
TEST_F(GPXTrackTest, WaypointsWithoutTimesPlayASecondApartAndANewTrackReplacesTheOld) {
    authorise();
    RecordingDelegate delegate;
    CLLocationManager manager;
    manager.setDelegate(&delegate);
    manager.startUpdatingLocation();

    std::string error;
    ASSERT_EQ(simulator().playGPX(testData() / "short-track.gpx", &error), 4u);
    loop().advance(5);
    ASSERT_EQ(simulator().playGPX(testData() / "waypoints.gpx", &error), 3u) << error;
    loop().advance(1);
    EXPECT_EQ(delegate.batches.size(), 4u);
    loop().advance(60);
    ASSERT_EQ(delegate.batches.size(), 5u) << "the first track went on playing";
    EXPECT_NEAR(delegate.batches.back()[0].speed(), 11.1, 0.1);  // 0.0001 degrees of latitude in 1 s

    ASSERT_EQ(simulator().playGPX(testData() / "waypoints.gpx", &error), 3u);
    loop().runUntilIdle();
    simulator().stopGPX();
    loop().advance(60);
    EXPECT_EQ(delegate.batches.size(), 6u);
}

// The expected text only has to appear somewhere in the error. Point numbers count from 1 and are
// separate for track points and waypoints. Times must not go backwards.
TEST_F(GPXTrackTest, MalformedOrHostileFilesGiveAClearError) {
    struct Case {
        std::string content;
        std::string error;  // a fragment of it
    };
    const std::string head = R"(<?xml version="1.0"?><gpx version="1.1">)";
    const std::string tail = "</gpx>";
    const std::vector<Case> cases = {
        {"", "not well-formed XML"},
        {"just text", "not well-formed XML"},
        {head + "<trk><trkseg><trkpt lat=\"51\" lon=\"0\">", "not well-formed XML"},
        {R"(<?xml version="1.0"?><kml><wpt lat="1" lon="1"/></kml>)", "root element is not <gpx>"},
        {head + tail, "no track points or waypoints"},
        {head + "<trk><trkseg></trkseg></trk>" + tail, "no track points or waypoints"},
        {head + R"(<trk><trkseg><trkpt lon="0"/></trkseg></trk>)" + tail, "track point 1 has no lat"},
        {head + R"(<trk><trkseg><trkpt lat="1" lon="0"/><trkpt lat="91" lon="0"/></trkseg></trk>)" + tail,
         "track point 2 has an invalid lat \"91\""},
        {head + R"(<wpt lat="1" lon="east"/>)" + tail, "waypoint 1 has an invalid lon \"east\""},
        {head + R"(<wpt lat="nan" lon="0"/>)" + tail, "invalid lat"},
        {head + R"(<wpt lat="1" lon="0"><ele>high</ele></wpt>)" + tail, "invalid ele \"high\""},
        {head + R"(<wpt lat="1" lon="0"><time>2015-06-01 12:00</time></wpt>)" + tail, "invalid time"},
        {head + R"(<wpt lat="1" lon="0"><time>2015-06-01T12:00:10Z</time></wpt>)" +
             R"(<wpt lat="1" lon="0"><time>2015-06-01T12:00:00Z</time></wpt>)" + tail,
         "point 2 is earlier than the point before it"},
        // Entity expansion (a billion laughs) and an external entity are refused unread.
        {R"(<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;">]>)"
         R"(<gpx><wpt lat="&b;" lon="0"/></gpx>)",
         "declares a document type"},
        {R"(<?xml version="1.0"?><!doctype gpx [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
         R"(<gpx><wpt lat="1" lon="0"><name>&x;</name></wpt></gpx>)",
         "declares a document type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::string error;
        // Any DOCTYPE is refused, in either letter case, before its entities are expanded or
        // fetched.
        EXPECT_FALSE(GPXTrack::parse(c.content, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    // Waypoints are read only when there are no track points, so theirs are the only problems that
    // a track makes moot; text in an element's children and CDATA count as its content.
    const std::string track = R"(<trk><trkseg><trkpt lat="1" lon="2"><ele><![CDATA[ 12]]><b>.5</b></ele></trkpt>)"
                              R"(</trkseg></trk>)";
    std::string error;
    // Both broken waypoints are ignored because a track point exists. The elevation joins " 12"
    // from CDATA and ".5" from the child <b> into 12.5, leading space accepted.
    auto played = GPXTrack::parse(head + R"(<wpt lat="1"/>)" + track + R"(<wpt lon="x"/>)" + tail, &error);
    ASSERT_TRUE(played) << error;
    ASSERT_EQ(played->points().size(), 1u);
    EXPECT_EQ(played->points()[0].elevation, 12.5);
    // With no track points, the second waypoint's missing lon is reported.
    EXPECT_FALSE(GPXTrack::parse(head + R"(<wpt lat="1" lon="0"/><wpt lat="1"/>)" + tail, &error));
    EXPECT_EQ(error, "waypoint 2 has no lon");

    // Through the simulator: nothing scheduled, the error named and logged.
    Log::clear();
    // Through the simulator, the message is prefixed with the file name. A missing file gives a
    // "can't read" error instead.
    EXPECT_EQ(simulator().playGPX(write("bad.gpx", head + R"(<wpt lat="1"/>)" + tail), &error), 0u);
    EXPECT_EQ(error, "bad.gpx: waypoint 1 has no lon");
    EXPECT_TRUE(Log::contains("bad.gpx: waypoint 1 has no lon"));
    EXPECT_EQ(simulator().playGPX(dataDir() / "missing.gpx", &error), 0u);
    EXPECT_NE(error.find("can't read"), std::string::npos) << error;
    // Neither failure queued anything.
    EXPECT_EQ(loop().pendingCount(), 0u);
}

// The bundled walk must start within 100 m of the fixture's base point, last about 120 s over at
// least 20 fixes, and move at 1.4 ± 0.2 m/s. Index 0 is skipped because the first fix has no
// speed.
TEST_F(GPXTrackTest, TheDemoWalkIsTwoMinutesAtWalkingPace) {
    std::string error;
    auto track = GPXTrack::load(NSBundle::mainBundle().resourcePath() / "gpx" / "demo-walk.gpx", &error);
    ASSERT_TRUE(track) << error;
    std::vector<CLLocation> fixes = track->locations(0, 5, 10);
    ASSERT_GE(fixes.size(), 20u);
    EXPECT_NEAR(fixes.back().timestamp(), 120, 5);
    for (size_t i = 1; i < fixes.size(); ++i) {
        EXPECT_NEAR(fixes[i].speed(), 1.4, 0.2) << i;
    }
    EXPECT_LT(fixes[0].distanceFromLocation(CLLocation(51.5074, -0.1278)), 100);
}

}  // namespace
