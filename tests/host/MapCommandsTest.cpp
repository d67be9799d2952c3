#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "host/ScenarioRunner.h"
#include "tests/host/HostScenarioTest.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/WayfelTest.h"

namespace {

class MapCommandsTest : public HostScenarioTest {
protected:
    static int selectedIndex(const nlohmann::json& map) {
        const auto& markers = map["markers"];
        for (size_t i = 0; i < markers.size(); ++i) {
            if (markers[i]["selected"] == true) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(MapCommandsTest, BadArgumentsAndAStoppedAppGetClearMessages) {
    struct Case {
        std::string script;
        std::string message;
    };
    const std::string seen = helpSeenCommands();  // two lines
    const Case cases[] = {
        {"tap-map 51.5\n", "test:1: usage: tap-map LAT LNG"},
        {"longpress 91 0\n", "test:1: usage: longpress LAT LNG"},
        {"pan 10\n", "test:1: usage: pan DX DY"},
        {"zoom far\n", "test:1: usage: zoom Z (a zoom level from 2 to 21)"},
        {"tap-marker\n", "test:1: usage: tap-marker INDEX|TITLE"},
        {"tap-infowindow middle\n", "test:1: usage: tap-infowindow [left|right|body]"},
        {"swipe-infowindow up\n", "test:1: usage: swipe-infowindow left|right"},
        {"drag-figure 10 ten\n", "test:1: usage: drag-figure X Y"},
        {"device\n", "test:1: usage: device iphone|iphone-plus|iphone-se|ipad|ipad-pro|FILE"},
        {"device toaster\n", "test:1: usage: device"},
        {"tap-map 51.5 -0.12\n", "test:1: tap-map: the app is not running (launch first)"},
        {"swipe-infowindow left\n", "test:1: swipe-infowindow: the app is not running (launch first)"},
        {"device ipad\n", "test:1: device: the app is not running (launch first)"},
        // The first launch shows help over the map.
        {"launch\nwait 1\nlongpress 0 0\n", "test:3: longpress: 0,0 is not on screen"},
        {seen + "launch\nzoom 30\n", "test:4: usage: zoom Z"},
        {seen + "launch\ntap-map 51.5 -0.12\n", "test:4: tap-map: 51.5,-0.12 is off the visible map"},
        {seen + "launch\ntap-marker 0\n", "test:4: tap-marker: there is no marker 0 (the map has 0)"},
        {seen + "launch\ntap-marker \"Nowhere Cafe\"\n",
         "test:4: tap-marker: no marker is titled \"Nowhere Cafe\""},
        {seen + "launch\ntap-infowindow\n", "test:4: tap-infowindow: no info window is shown"},
        {seen + "launch\ndrag-figure 100 9000\n", "test:4: drag-figure: 100, 9000 is off the visible map"},
    };
    for (const auto& c : cases) {
        out.str("");
        err.str("");
        ScenarioRunner runner(out, err);
        std::istringstream in(c.script);
        EXPECT_EQ(runner.runScript(in, "test"), 2) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.script << " -> " << err.str();
        LXResetProcessState();
    }
}

// Markers, the bubble and the map itself, each through the path a finger takes.
TEST_F(MapCommandsTest, TheMapCommandsDriveTheMapScreen) {
    ASSERT_EQ(runOnHost("ask search cafe\nwait 1\n"
                        "tap-marker \"Tallow Bank Coffee House\"\nwait 1\ndump map\n"
                        "swipe-infowindow right\nwait 1\ndump map\n"
                        "swipe-infowindow left\nwait 1\ndump map\n"
                        "tap-infowindow left\nwait 1\ndump notices\nwait 5\n"
                        "zoom 14\ndump map\n"
                        "pan 100 -40\ndump map\npan -100 40\n"
                        "tap-map 51.5050 -0.1400\n"
                        "longpress 51.5101 -0.1340\nwait 1\ndump map\n"
                        "drag-figure 200 400\nwait 1\ndump notices\n"
                        "tap-infowindow body\nwait 1\ndump screen\n"),
              0)
        << err.str();
    std::vector<nlohmann::json> maps = dumps("map");
    ASSERT_EQ(maps.size(), 6u) << out.str();

    const nlohmann::json& tapped = maps[0];
    EXPECT_EQ(tapped["markers"][selectedIndex(tapped)]["title"], "Tallow Bank Coffee House");
    const nlohmann::json& bubble = tapped["infoWindow"];
    EXPECT_EQ(bubble["shown"], true);
    EXPECT_EQ(bubble["html"].get<std::string>().rfind("<b>Tallow Bank Coffee House</b><br>", 0), 0u);
    EXPECT_EQ(bubble["text"].get<std::string>().rfind("Tallow Bank Coffee House\n", 0), 0u);
    EXPECT_EQ(bubble["rightIcon"], "diclosure_arrow");
    EXPECT_EQ(bubble["frame"].size(), 4u);
    ASSERT_EQ(tapped["elements"].size(), 6u);
    EXPECT_EQ(tapped["elements"][3]["tag"], 14);
    EXPECT_EQ(tapped["elements"][3]["class"], "LXStreetViewButton");
    EXPECT_EQ(tapped["elements"][4]["hidden"], true);

    // A swipe to the right moves on to the next result, one to the left back.
    EXPECT_EQ(selectedIndex(maps[1]), selectedIndex(tapped) + 1);
    EXPECT_EQ(selectedIndex(maps[2]), selectedIndex(tapped));

    std::vector<nlohmann::json> notices = dumps("notices");
    ASSERT_EQ(notices.size(), 2u);
    ASSERT_EQ(notices[0].size(), 1u);
    EXPECT_EQ(notices[0][0]["title"], "Street View is not available here.");

    EXPECT_EQ(maps[3]["camera"]["zoom"], 14.0);
    // The content follows the finger: a drag to the right and up shows what lies west and south.
    EXPECT_LT(maps[4]["camera"]["target"][1].get<double>(), maps[3]["camera"]["target"][1].get<double>());
    EXPECT_LT(maps[4]["camera"]["target"][0].get<double>(), maps[3]["camera"]["target"][0].get<double>());

    // The tap cleared the result's selection; the long press dropped a pin the page named.
    const nlohmann::json& pinned = maps[5];
    const nlohmann::json& pin = pinned["markers"][selectedIndex(pinned)];
    EXPECT_NEAR(pin["position"][0].get<double>(), 51.5101, 1e-6);
    EXPECT_NEAR(pin["position"][1].get<double>(), -0.1340, 1e-6);
    const std::string text = pinned["infoWindow"]["text"];
    EXPECT_EQ(text.rfind("Dropped Pin\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Dropped Pin\n").size());

    // The figure dropped where the page has no panorama either.
    EXPECT_EQ(notices[1].size(), 1u);

    // The bubble's body opens the place details over the map.
    std::vector<nlohmann::json> screens = dumps("screen");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0]["controllers"]["presented"]["viewControllers"][0]["class"],
              "LXPlaceDetailsViewController");
}

TEST_F(MapCommandsTest, AViewOverTheMapTakesTheFingerInstead) {
    // The pin's bubble stands over the map just north of the pin.
    EXPECT_EQ(runOnHost("ask search cafe\nwait 1\nzoom 14\n"
                        "longpress 51.5101 -0.1340\nwait 1\nlongpress 51.5131 -0.1340\n"),
              2);
    EXPECT_NE(err.str().find("longpress: 51.5131,-0.1340 is under StyledTextContentView in LXInfoWindow"),
              std::string::npos)
        << err.str();
}

TEST_F(MapCommandsTest, DeviceRelaunchesOnAnotherProfileWithTheSameData) {
    ASSERT_EQ(runOnHost("defaults set kept 42\n"
                        "device ipad\nwait 1\ndump device\ndump defaults\n"
                        "longpress 0 0\nwait 1\ndump map\n"
                        "device iphone\nwait 1\ndump device\n"),
              0)
        << err.str();
    std::vector<nlohmann::json> devices = dumps("device");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["idiom"], "pad");
    EXPECT_EQ(devices[0]["screenWidth"], 768.0);
    EXPECT_EQ(devices[0]["dataDir"], dataDir().string());
    EXPECT_EQ(devices[0]["localeIdentifier"], "en_GB");
    EXPECT_EQ(devices[1]["idiom"], "phone");
    EXPECT_EQ(devices[1]["screenWidth"], 375.0);
    EXPECT_EQ(dumps("defaults").at(0)["kept"], 42);
    // A new process: the first launch's help stays closed and the map takes the press.
    EXPECT_EQ(dumps("map").at(0)["infoWindow"]["shown"], true);
}

}  // namespace

TEST_F(MapCommandsTest, StreetLevelAndWatchCommandsSayWhatIsWrong) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"open-streetview 51.5 100\n", "test:1: usage: open-streetview LAT,LNG RANGE"},
        {"open-streetview 51.5,-0.12 -1\n", "test:1: usage: open-streetview LAT,LNG RANGE"},
        {"panorama look\n", "test:1: usage: panorama look HEADING [PITCH]"},
        {"minimap longpress 51.5\n", "test:1: usage: minimap longpress LAT LNG"},
        {"panorama zoom in\n", "test:1: panorama: the app is not running (launch first)"},
        {"watch loud on\n", "test:1: usage: watch supported|paired|installed|reachable on|off"},
        {"watch send [1]\n", "test:1: watch send: the message must be a JSON object"},
        {"watch fetch\n", "test:1: watch fetch: no identifier"},
        {"defaults set \"Show How To Details\" true\nlaunch\nminimap longpress 51.5 -0.12\n",
         "test:3: minimap: no street-level screen is shown (open one first)"},
    };
    for (const auto& c : cases) {
        out.str("");
        err.str("");
        ScenarioRunner runner(out, err);
        std::istringstream in(c.script);
        EXPECT_EQ(runner.runScript(in, "test"), 2) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.script << " -> " << err.str();
        LXResetProcessState();
    }
}

TEST_F(MapCommandsTest, TheStreetLevelAndWatchCommandsDriveTheScreenAndTheLink) {
    ASSERT_EQ(runOnHost("open-streetview 51.5130,-0.1300 0\nwait 1\ndump panorama\n"
                        "panorama look 90 10\npanorama zoom in\nwait 1\n"
                        "minimap longpress 51.5135 -0.1295\nwait 1\ndump panorama\n"
                        "tap #44\nwait 1\ndump panorama\n"
                        "tap UIButton \"×\"\nwait 1\ndump panorama\n"
                        "watch send {\"LXWCCRequestType\":\"LXWCCRequestTypePing\"}\nwait 1\n"
                        "watch reachable off\n"
                        "watch send {\"LXWCCRequestType\":\"LXWCCRequestTypePing\"}\nwait 1\ndump watch\n"),
              0)
        << err.str();
    std::vector<nlohmann::json> panoramas = dumps("panorama");
    ASSERT_EQ(panoramas.size(), 4u) << out.str();
    EXPECT_EQ(panoramas[0]["identifier"], "pano-tallow-bank-9-12");
    EXPECT_EQ(panoramas[0]["marker"]["rotation"], 0.0);
    EXPECT_EQ(panoramas[1]["identifier"], "pano-tallow-bank-10-13");
    EXPECT_NEAR(panoramas[1]["camera"]["heading"].get<double>(), 90, 1e-6);
    EXPECT_NEAR(panoramas[1]["camera"]["pitch"].get<double>(), 10, 1e-6);
    EXPECT_EQ(panoramas[1]["camera"]["zoom"], 1.5);
    EXPECT_NEAR(panoramas[1]["marker"]["rotation"].get<double>(), 90, 1e-6);
    EXPECT_EQ(panoramas[2]["miniMapHidden"], true);
    EXPECT_EQ(panoramas[3]["shown"], false);

    EXPECT_NE(out.str().find("watch reply: {\"LXWCCSuccess\":true}\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("watch error: 7007 "), std::string::npos) << out.str();
    std::vector<nlohmann::json> watch = dumps("watch");
    ASSERT_EQ(watch.size(), 1u);
    EXPECT_EQ(watch[0]["reachable"], false);
    EXPECT_EQ(watch[0]["link"], true);
}
