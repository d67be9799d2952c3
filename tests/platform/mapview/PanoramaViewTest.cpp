/*
 * Exercises PanoramaView against the panorama service's grid of coverage, with time driven through
 * the test loop so each lookup answers only after PanoramaView::kLookupDelay. RecordingDelegate
 * turns every delegate callback into a short string, so each test can compare the exact order of
 * panorama, near, error and camera reports. The fixture resets the shared service before and after
 * each test and gives each test a new 320 by 400 point view. showGridPanorama puts the view on row
 * 9, column 12 and clears the events that move caused. The later tests cover camera limits,
 * animation, gestures and the painted placeholder.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"
#include "platform/mapview/PanoramaService.h"
#include "platform/mapview/PanoramaView.h"
#include "platform/mapview/PanoramaViewDelegate.h"
#include "platform/mapview/PanoramaViewPainter.h"
#include "tests/support/WayfelTest.h"

namespace {

// A grid point of the stand-in coverage and a coordinate whose nearest panorama it is.
constexpr const char* kGridPanorama = "pano-tallow-bank-9-12";
constexpr CLLocationCoordinate2D kNearGridPanorama{51.5130, -0.1300};
// 40 m north of the covered rectangle's northern edge.
constexpr CLLocationCoordinate2D kNorthOfCoverage{51.517402, -0.1300};

// Records each callback as a string; a near-coordinate move that finds nothing arrives with a null
// panorama and is recorded as "near none".
class RecordingDelegate : public PanoramaViewDelegate {
public:
    std::vector<std::string> events;

    void didMoveToPanorama(PanoramaView&, const Panorama& panorama) override {
        events.push_back("panorama " + panorama.panoramaID);
    }
    void didMoveToPanoramaNearCoordinate(PanoramaView&, const Panorama* panorama,
                                         CLLocationCoordinate2D) override {
        events.push_back(panorama ? "near " + panorama->panoramaID : "near none");
    }
    void errorOnMoveNearCoordinate(PanoramaView&, const std::string&, CLLocationCoordinate2D) override {
        events.push_back("error near");
    }
    void errorOnMoveToPanoramaID(PanoramaView&, const std::string&, const std::string& id) override {
        events.push_back("error id " + id);
    }
    void didMoveCamera(PanoramaView&, const PanoramaCamera&) override { events.push_back("camera"); }
};

class PanoramaViewTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        PanoramaService::reset();
        view = std::make_shared<PanoramaView>(CGRectMake(0, 0, 320, 400));
        delegate = std::make_shared<RecordingDelegate>();
        view->setDelegate(delegate);
    }
    // Resets the service again so a failure or coverage file set by one test cannot reach the
    // next.
    void TearDown() override {
        PanoramaService::reset();
        WayfelTest::TearDown();
    }
    // Lets the service answer.
    void answer() { loop().advance(PanoramaView::kLookupDelay); }
    // Clearing the events after the answer lets a test see only what its own calls report.
    void showGridPanorama() {
        view->moveToPanoramaID(kGridPanorama);
        answer();
        delegate->events.clear();
    }

    std::shared_ptr<PanoramaView> view;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(PanoramaViewTest, AMoveReportsThePanoramaThenTheCameraOnlyOnceTheServiceAnswers) {
    // Nothing is reported before the lookup delay passes. Running the loop until idle leaves the
    // events empty, and only answer() delivers the panorama, the near report and one camera
    // report, in that order.
    view->moveNearCoordinate(kNearGridPanorama, 100);
    EXPECT_TRUE(view->isMoving());
    loop().runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
    answer();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"panorama pano-tallow-bank-9-12",
                                                          "near pano-tallow-bank-9-12", "camera"}));
    ASSERT_TRUE(view->panorama());
    // Rows step 0.00045 degrees of latitude and columns 0.0007 of longitude from row 0, column 0.
    // Row 9, column 12 therefore lies at 51.513008, -0.130261, the grid point nearest
    // kNearGridPanorama.
    EXPECT_NEAR(view->panorama()->coordinate.latitude, 51.508958 + 9 * 0.00045, 1e-9);
    EXPECT_NEAR(view->panorama()->coordinate.longitude, -0.138661 + 12 * 0.0007, 1e-9);
    // The four neighbours on the grid, north, east, south, west.
    ASSERT_EQ(view->panorama()->links.size(), 4u);
    // Links run north, east, south, west: the first is row 10 of the same column, and the second
    // heads 90 degrees.
    EXPECT_EQ(view->panorama()->links[0].panoramaID, "pano-tallow-bank-10-12");
    EXPECT_NEAR(view->panorama()->links[1].heading, 90, 0.1);

    delegate->events.clear();
    // A move by ID reports the panorama and the camera, but no near event.
    view->moveToPanoramaID("pano-tallow-bank-10-12");
    view->moveToPanoramaID("pano-tallow-bank-0-0");  // replaces the move still waiting
    answer();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"panorama pano-tallow-bank-0-0", "camera"}));
    // The corner panorama can only go north and east.
    EXPECT_EQ(view->panorama()->links.size(), 2u);
}

TEST_F(PanoramaViewTest, FailedMovesAndMovesThatFindNothingAreReportedByKind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        const char* id;  // else near `where` within `radius`
        CLLocationCoordinate2D where;
        double radius;
        bool serviceDown;
        const char* event;
    };
    // The ID cases fail even where the area matches. Row 99 lies past the grid, "09" is refused
    // although row 9 exists, and an ID not in the grid's form is refused. Row 18, which the last
    // case expects, sits at 51.508958 + 18 × 0.00045 = 51.517058, so kNorthOfCoverage is further
    // than 30 m from it but within 50 m.
    const Case cases[] = {
        {"row past the grid", "pano-tallow-bank-99-0", {}, 0, false, "error id pano-tallow-bank-99-0"},
        {"unknown area", "pano-nowhere-1-1", {}, 0, false, "error id pano-nowhere-1-1"},
        {"leading zero", "pano-tallow-bank-09-12", {}, 0, false, "error id pano-tallow-bank-09-12"},
        {"not ours", "CAoSLEFGMVFpcE1", {}, 0, false, "error id CAoSLEFGMVFpcE1"},
        {"service down, id", kGridPanorama, {}, 0, true, "error id pano-tallow-bank-9-12"},
        {"service down, near", nullptr, kNearGridPanorama, 50, true, "error near"},
        {"no coordinate", nullptr, {nan, 0}, 50, false, "error near"},
        {"latitude past the pole", nullptr, {91, 0}, 50, false, "error near"},
        {"negative radius", nullptr, kNearGridPanorama, -1, false, "error near"},
        {"nothing within 30 m", nullptr, kNorthOfCoverage, 30, false, "near none"},
        {"the edge within 50 m", nullptr, kNorthOfCoverage, 50, false, "near pano-tallow-bank-18-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate->events.clear();
        // setFailure makes every lookup fail while it is set. Each case sets or clears it afresh,
        // so a down case cannot leak into the next.
        PanoramaService::shared().setFailure(c.serviceDown ? std::optional<std::string>("offline")
                                                           : std::nullopt);
        if (c.id) {
            view->moveToPanoramaID(c.id);
        } else {
            view->moveNearCoordinate(c.where, c.radius);
        }
        answer();
        ASSERT_FALSE(delegate->events.empty());
        // A failure or an empty search leaves the view as it was; a find comes first as the panorama.
        const std::string& reported =
            std::string(c.event).rfind("near pano", 0) == 0 ? delegate->events[1] : delegate->events[0];
        EXPECT_EQ(reported, c.event);
    }
    // Clears the failure so the shared service answers normally once the loop is done.
    PanoramaService::shared().setFailure(std::nullopt);
}

TEST_F(PanoramaViewTest, ACoverageFileThatCannotBeReadFailsEveryMove) {
    const std::filesystem::path resources = dataDir() / "resources";
    std::filesystem::create_directories(resources / "standins" / "page");
    // The first text is empty, so no file is written and the coverage file is missing. The other
    // two are written, but the service cannot read either as coverage.
    for (const char* text : {"", "var WAYFEL_PANORAMAS = {\"step\": {\"lat\": 0}, \"areas\": []};",
                             "var WAYFEL_PANORAMAS = [1, 2];"}) {
        SCOPED_TRACE(text);
        if (*text) {
            std::ofstream(resources / "standins" / "page" / "panoramas.js") << text;
        }
        setenv("WAYFEL_RESOURCES", resources.c_str(), 1);
        // Resetting both the bundle and the service makes the next lookup read the coverage file
        // under the new WAYFEL_RESOURCES folder.
        NSBundle::resetMainBundle();
        PanoramaService::reset();
        delegate->events.clear();
        view->moveToPanoramaID(kGridPanorama);
        answer();
        view->moveNearCoordinate(kNearGridPanorama);
        answer();
        EXPECT_EQ(delegate->events,
                  (std::vector<std::string>{"error id pano-tallow-bank-9-12", "error near"}));
    }
    // Unsetting the variable and resetting the bundle again lets later tests find the usual
    // resources.
    unsetenv("WAYFEL_RESOURCES");
    NSBundle::resetMainBundle();
}

TEST_F(PanoramaViewTest, TheCameraStaysWithinThePlatformsRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        PanoramaCamera asked;
        PanoramaCamera got;
    };
    // Heading wraps into [0, 360), so 370 becomes 10, −90 becomes 270, and −1e-18 becomes 0 rather
    // than 360. Pitch is held to [−90, 90] and zoom to [1, 5], so −100 becomes −90, 0.5 becomes 1
    // and 9 becomes 5.
    const Case cases[] = {
        {{370, 10, 2}, {10, 10, 2}},
        {{-90, -100, 0.5f}, {270, -90, 1}},
        {{-1e-18, 95, 9}, {0, 90, 5}},
        {{nan, nan, std::numeric_limits<float>::quiet_NaN()}, {0, 90, 5}},  // the last good values stay
    };
    view->setCamera({10, 10, 2});
    for (const Case& c : cases) {
        view->setCamera(c.asked);
        EXPECT_EQ(view->camera(), c.got) << c.asked.heading << " " << c.asked.pitch << " " << c.asked.zoom;
    }
    // A zoom of 3 gives a 22.5-degree field of view, a quarter of 90.
    EXPECT_DOUBLE_EQ((PanoramaCamera{0, 0, 3}.fieldOfView()), 22.5);
}

TEST_F(PanoramaViewTest, AnAnimatedUpdateMovesTheCameraInStepsAndEndsExactlyThere) {
    showGridPanorama();
    view->setCamera({350, 0, 1});
    delegate->events.clear();
    // Rotating by 20 from 350 ends at 10. The halfway frame must lie between 350 and 10 through
    // north, not back through 180.
    view->updateCamera(PanoramaCameraUpdate::rotateBy(20), 0.4);
    EXPECT_TRUE(view->isAnimatingCamera());
    loop().advance(0.2);
    // The short way round, through north.
    EXPECT_TRUE(view->camera().heading > 350 || view->camera().heading < 10) << view->camera().heading;
    loop().advance(0.2);
    EXPECT_FALSE(view->isAnimatingCamera());
    EXPECT_DOUBLE_EQ(view->camera().heading, 10);
    EXPECT_EQ(delegate->events.size(), 6u);  // 0.4 s in frames of 1/15 s
    // With a duration of 0 the update applies at once, and zoom 40 is held to kMaxZoom.
    view->updateCamera(PanoramaCameraUpdate::setZoom(40), 0);
    EXPECT_EQ(view->camera().zoom, PanoramaCamera::kMaxZoom);
}

TEST_F(PanoramaViewTest, GesturesTurnZoomAndWalkOnlyWhereTheyMay) {
    EXPECT_FALSE(view->simulatePan(10, 0)) << "nothing to turn before a panorama shows";
    showGridPanorama();
    // Across this view's 320 points a drag turns 90 / 320 = 0.28125 degrees per point. A drag of
    // 32 points right gives a heading of 360 − 9 = 351, and 40 points down gives a pitch of 11.25;
    // this pan reports two camera events.
    const double degreesPerPoint = 90.0 / 320;
    // The picture follows the finger: dragging right turns the camera left, dragging down tilts it up.
    ASSERT_TRUE(view->simulatePan(32, 40));
    EXPECT_NEAR(view->camera().heading, 360 - 32 * degreesPerPoint, 1e-9);
    EXPECT_NEAR(view->camera().pitch, 40 * degreesPerPoint, 1e-9);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"camera", "camera"}));
    // A pinch of scale 4 lands on zoom 3 here, and a scale of 0 is refused.
    ASSERT_TRUE(view->simulatePinch(4));
    EXPECT_FLOAT_EQ(view->camera().zoom, 3);
    EXPECT_FALSE(view->simulatePinch(0));

    // A tap right of the middle while looking north-east follows the link east.
    view->setCamera({60, 0, 1});
    // The tap is 140 points right of the middle at x = 160, so it points 60 + 140 × 0.28125 ≈ 99.4
    // degrees. The link nearest that direction is east at 90, which leads to column 13.
    ASSERT_TRUE(view->simulateTapAtPoint({300, 200}));
    answer();
    EXPECT_EQ(view->panorama()->panoramaID, "pano-tallow-bank-9-13");
    // The south-west corner has no way on to the south.
    view->moveToPanoramaID("pano-tallow-bank-0-0");
    answer();
    view->setCamera({200, 0, 1});
    // Looking toward 200 degrees and tapping the middle aims south-south-west. The corner's only
    // links are north and east, so the tap is refused.
    EXPECT_FALSE(view->simulateTapAtPoint({160, 200}));

    // With each gesture flag off, all three gestures are refused.
    view->orientationGestures = false;
    view->zoomGestures = false;
    view->navigationGestures = false;
    EXPECT_FALSE(view->simulatePan(10, 0));
    EXPECT_FALSE(view->simulatePinch(2));
    EXPECT_FALSE(view->simulateTapAtPoint({160, 200}));
}

TEST_F(PanoramaViewTest, ThePlaceholderShowsSkyAboveAHorizonThatSinksAsTheCameraLooksUp) {
    // Blue sky over grey ground, sampled a little above and below where the horizon should be.
    auto skyAt = [&](double y) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 400);
        cairo_t* cr = cairo_create(surface);
        paintPanoramaView(cr, *view);
        cairo_destroy(cr);
        // The surface is flushed before its pixels are read directly from memory.
        cairo_surface_flush(surface);
        uint32_t pixel;
        // Reads the 4-byte pixel in column 40 of row y, using the surface's stride for the row.
        std::memcpy(&pixel,
                    cairo_image_surface_get_data(surface) +
                        static_cast<int>(y) * cairo_image_surface_get_stride(surface) + 40 * 4,
                    4);
        cairo_surface_destroy(surface);
        // An RGB24 pixel is a 32-bit word with red in bits 16 to 23 and blue in bits 0 to 7.
        return (pixel & 0xff) > ((pixel >> 16) & 0xff) + 40;  // clearly bluer than red
    };
    showGridPanorama();
    // At pitch 0 the horizon is at the middle, y = 200, so 190 is sky and 210 is ground.
    EXPECT_TRUE(skyAt(190));
    EXPECT_FALSE(skyAt(210));
    view->setCamera({0, 20, 1});  // 20 degrees up: the horizon sinks by 20 * 320 / 90 points
    // 20 × 320 / 90 ≈ 71 points puts the horizon near y = 271, between the samples at 260 and 280.
    EXPECT_TRUE(skyAt(260));
    EXPECT_FALSE(skyAt(280));
}

}  // namespace
