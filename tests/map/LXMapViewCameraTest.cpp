/*
 * Tests the camera text used to persist the map view's camera: a "lat,lon" target then three more
 * numbers, each with six decimals, joined by '$'. Cases check that formatting and parsing ignore
 * the C locale, that malformed or out-of-range texts parse to no camera, that a new map starts on
 * a readable saved camera and ignores an unreadable one, and that the camera is saved once the map
 * goes idle and restored on the next launch. ScopedLocale changes the process locale only for the
 * loop body that needs it.
 */
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "tests/map/LXMapViewTestSupport.h"

namespace {

// Switches the process's C locale for one scope (printf and strtod follow it).
class ScopedLocale {
public:
    // The previous locale name is copied into a std::string because the pointer setlocale returns
    // may be overwritten by the next setlocale call; m_active stays false when the requested
    // locale is not installed.
    explicit ScopedLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr)) {
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

// Target, zoom and bearing are compared as floats within a few ULPs, since they round-trip in
// single precision; the viewing angle uses an absolute 1e-6.
void expectCamera(const MapCameraPosition& actual, const MapCameraPosition& expected) {
    // The target, zoom and bearing come back in single precision.
    EXPECT_FLOAT_EQ(static_cast<float>(actual.target.latitude), static_cast<float>(expected.target.latitude));
    EXPECT_FLOAT_EQ(static_cast<float>(actual.target.longitude),
                    static_cast<float>(expected.target.longitude));
    EXPECT_FLOAT_EQ(actual.zoom, expected.zoom);
    EXPECT_FLOAT_EQ(static_cast<float>(actual.bearing), static_cast<float>(expected.bearing));
    EXPECT_NEAR(actual.viewingAngle, expected.viewingAngle, 1e-6);
}

}  // namespace

class LXMapViewCameraTest : public MapViewFixture {};

TEST_F(LXMapViewCameraTest, CameraTextIsTheSameInEveryLocaleAndReadsBack) {
    struct Case {
        MapCameraPosition camera;
        std::string text;
    };
    const std::vector<Case> cases = {
        {MapCameraPosition::cameraWithTarget({51.5, -0.12}, 15),
         "51.500000,-0.120000$15.000000$0.000000$0.000000"},
        {MapCameraPosition::cameraWithTarget({-33.8688, 151.2093}, 12.5f, 45.5, 30),
         "-33.868800,151.209300$12.500000$45.500000$30.000000"},
        {MapCameraPosition::cameraWithTarget({0, 0}, 3), "0.000000,0.000000$3.000000$0.000000$0.000000"},
    };
    // German locales use ',' as the decimal separator, so this checks that the text keeps '.' and
    // still parses while that locale is in effect.
    for (const char* locale : {"C", "de_DE.utf8"}) {
        ScopedLocale scoped(locale);
        if (!scoped.active()) {
            continue;  // the machine lacks that locale
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.text);
            EXPECT_EQ(LXMapView::stringRepresentationOfCameraPosition(c.camera), c.text);
            std::optional<MapCameraPosition> read = LXMapView::cameraRepresentationOfString(c.text);
            ASSERT_TRUE(read);
            expectCamera(*read, c.camera);
        }
    }
}

TEST_F(LXMapViewCameraTest, MalformedCameraTextsAreNotACamera) {
    // Rejected: wrong field counts, a trailing '$', a missing or third coordinate, non-numbers,
    // comma decimals, a leading space, an empty field, nan or inf, 1e39 (beyond float range),
    // latitude past ±90 and longitude past ±180.
    const std::vector<std::string> texts = {
        "",
        "51.500000,-0.120000$15.000000$0.000000",
        "51.500000,-0.120000$15.000000$0.000000$0.000000$1.000000",
        "51.500000,-0.120000$15.000000$0.000000$0.000000$",
        "51.500000$15.000000$0.000000$0.000000",
        "51.500000,-0.120000,1$15.000000$0.000000$0.000000",
        "abc,def$15.000000$0.000000$0.000000",
        "51,500000,-0,120000$15,000000$0,000000$0,000000",
        "51.500000,-0.120000$15,000000$0.000000$0.000000",
        " 51.500000,-0.120000$15.000000$0.000000$0.000000",
        "51.500000,-0.120000$$0.000000$0.000000",
        "51.500000,-0.120000$nan$0.000000$0.000000",
        "51.500000,-0.120000$15.000000$inf$0.000000",
        "51.500000,-0.120000$15.000000$0.000000$-nan",
        "51.500000,-0.120000$1e39$0.000000$0.000000",
        "91.000000,0.000000$15.000000$0.000000$0.000000",
        "0.000000,-180.500000$15.000000$0.000000$0.000000",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(LXMapView::cameraRepresentationOfString(text)) << text;
    }
}

TEST_F(LXMapViewCameraTest, TheMapStartsOnTheSavedCameraWhenItReads) {
    // With nothing saved, a new map sits at (0, 0), zoom 3, and restoreCamera reports false.
    EXPECT_EQ(map->camera(), MapCameraPosition::cameraWithTarget({0, 0}, 3));
    EXPECT_FALSE(map->restoreCamera());

    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    const std::string fiveParts = "51.500000,-0.120000$15.000000$0.000000$0.000000$1";
    defaults.setString(fiveParts, LXMapView::kCameraPersistenceKey);
    // A five-field text is ignored with a log line and left in the defaults untouched.
    EXPECT_EQ(makeMap()->camera(), MapCameraPosition::cameraWithTarget({0, 0}, 3));
    EXPECT_TRUE(Log::contains("ignoring the saved camera"));
    EXPECT_EQ(defaults.stringForKey(LXMapView::kCameraPersistenceKey), fiveParts);

    defaults.setString("51.500000,-0.120000$15.000000$10.000000$20.000000", LXMapView::kCameraPersistenceKey);
    expectCamera(makeMap()->camera(), MapCameraPosition::cameraWithTarget({51.5, -0.12}, 15, 10, 20));
    EXPECT_TRUE(map->restoreCamera());
    expectCamera(map->camera(), MapCameraPosition::cameraWithTarget({51.5, -0.12}, 15, 10, 20));
}

TEST_F(LXMapViewCameraTest, TheRestingCameraIsSavedAndOpensTheNextLaunch) {
    map->setCamera(MapCameraPosition::cameraWithTarget({48.8584, 2.2945}, 14, 30, 40));
    // setCamera alone writes nothing; the camera is expected to be saved only after the loop runs
    // until idle.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().stringForKey(LXMapView::kCameraPersistenceKey));
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events.back(), "idle");
    const MapCameraPosition resting = map->camera();

    // The old map is released before relaunch so the next map is built fresh and reads the saved
    // camera.
    map.reset();
    relaunch();
    map = makeMap();
    expectCamera(map->camera(), resting);
}
