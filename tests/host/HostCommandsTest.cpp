#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXAppDelegate.h"
#include "app/LXProcess.h"
#include "core/companion/LXPhoneWatchCommunicationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/web/LXJavascriptBridge.h"
#include "host/Host.h"
#include "host/ScenarioRunner.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/foundation/NSBundle.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/watch/WatchSimulator.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/WayfelTest.h"

namespace {

// A booted host with the stand-ins answering for the page, driven line by
// line so a test can look at the app between commands.
class HostCommandsTest : public WayfelTest {
protected:
    std::ostringstream out;
    std::ostringstream err;
    std::unique_ptr<Host> host;
    std::unique_ptr<ScenarioRunner> runner;

    void SetUp() override {
        WayfelTest::SetUp();
        host = std::make_unique<Host>(out, err);
        HostOptions options;
        options.dataDir = dataDir().string();
        std::string error;
        ASSERT_TRUE(host->boot(options, &error)) << error;
        runner = std::make_unique<ScenarioRunner>(out, err);
        runner->setStandIns(host->standIns());
    }

    void TearDown() override {
        runner.reset();
        host.reset();
        LXResetProcessState();
        WayfelTest::TearDown();
    }

    // Runs the lines; the message of the first that fails, "" when all ran.
    std::string run(const std::string& script) {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line)) {
            std::string error;
            if (!runner->execute(line, &error)) {
                return line + " -> " + error;
            }
        }
        return "";
    }
    // Launched on the map, help already seen.
    void launch() { ASSERT_EQ(run(helpSeenCommands() + "launch\nwait 1"), ""); }

    // The documents printed on lines starting with `prefix`, in order.
    std::vector<nlohmann::json> printed(const std::string& prefix) const {
        std::istringstream lines(out.str());
        std::string line;
        std::vector<nlohmann::json> found;
        while (std::getline(lines, line)) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(nlohmann::json::parse(line.substr(prefix.size())));
            }
        }
        return found;
    }
    nlohmann::json dumped(const std::string& what) {
        EXPECT_EQ(run("dump " + what), "");
        std::vector<nlohmann::json> all = printed("dump " + what + ": ");
        return all.empty() ? nlohmann::json() : all.back();
    }
    nlohmann::json element(int tag) {
        const nlohmann::json map = dumped("map");
        for (const auto& e : map["elements"]) {
            if (e["tag"] == tag) {
                return e;
            }
        }
        return nullptr;
    }
};

TEST_F(HostCommandsTest, AskSendsEveryRequestAsTheScreensDo) {
    launch();
    ASSERT_EQ(run("ask autocomplete Tallow\nwait 1\nask nearby cafe\nwait 1"), "");
    ASSERT_EQ(printed("answer autocomplete: ").size(), 1u);
    EXPECT_EQ(printed("answer autocomplete: ")[0]["first"][0].get<std::string>().rfind("Tallow ", 0), 0u);
    const nlohmann::json nearby = printed("answer nearby: ").at(0);
    ASSERT_GT(nearby["results"], 0);
    EXPECT_EQ(dumped("map")["markers"].size(), nearby["results"]);

    // A place by its key comes back as one record, dropped on the map.
    const nlohmann::json first = LXSearchManager::sharedManager().searchResults()->at(0);
    ASSERT_EQ(run("ask details " + first["placesKey"].get<std::string>() + "\nwait 1"), "");
    EXPECT_EQ(printed("answer details: ").at(0)["result"]["title"], first["title"]);
    EXPECT_EQ(dumped("map")["markers"].size(), 1u);

    // Given bounds travel to the page; "visible" takes the map's.
    ASSERT_EQ(run("ask search \"tea room\" 51.5,-0.13,51.52,-0.11\nwait 1"), "");
    const nlohmann::json calls = dumped("page-calls");
    const std::string sent = calls.back();
    EXPECT_NE(sent.find("\"tea room\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("51.500000,-0.130000,51.520000,-0.110000"), std::string::npos) << sent;
    ASSERT_EQ(run("ask search cafe visible\nwait 1"), "");
    EXPECT_EQ(printed("answer search: ").size(), 2u);

    ASSERT_EQ(run("ask directions \"51.5113,-0.1171\" \"51.5074,-0.1278\" walking highways "
                  "depart=2015-06-01T13:00:00Z\nwait 1"),
              "");
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    EXPECT_EQ(directions.destinations(), (std::vector<std::string>{"51.5113,-0.1171", "51.5074,-0.1278"}));
    EXPECT_EQ(directions.directionsTransportMode(), "WALKING");
    EXPECT_TRUE(directions.avoidHighways());
    EXPECT_FALSE(directions.avoidTolls());
    EXPECT_EQ(directions.departureTimeMilliseconds(), 1433163600000);
    const nlohmann::json routes = printed("answer directions: ").at(0);
    ASSERT_GT(routes["results"], 0) << routes;
    EXPECT_FALSE(routes["first"][0].get<std::string>().empty());
    EXPECT_FALSE(dumped("map")["polylines"].empty());

    struct Case {
        const char* line;
        const char* message;
    };
    const Case bad[] = {
        {"ask", "usage: ask search TEXT"},
        {"ask fly away", "usage: ask search TEXT"},
        {"ask directions a b flying", "usage: ask directions FROM TO"},
        {"ask directions a b walking depart=soon", "(not a time: depart=soon)"},
        {"ask directions a b walking tolls tolls", "usage: ask directions FROM TO"},
        {"ask directions a b walking depart=2015-06-01T13:00:00Z arrive=2015-06-01T14:00:00Z",
         "usage: ask directions FROM TO"},
    };
    for (const Case& c : bad) {
        EXPECT_NE(run(c.line).find(c.message), std::string::npos) << c.line << ": " << run(c.line);
    }
}

TEST_F(HostCommandsTest, ThePageAnswersAndNavigatesAsIfByItself) {
    EXPECT_NE(run("page-navigate wayfel+://load_complete").find("page-navigate: the app is not running"),
              std::string::npos);
    launch();
    // The reply comes before the page's own; the payload travels escaped, spaces and all.
    ASSERT_EQ(
        run("ask search cafe\n"
            "page-reply SEARCH_M_ID SUCCESS [{\"title\": \"Our own café\", \"position\": \"51.5,-0.12\"}]"),
        "");
    const std::vector<nlohmann::json> answers = printed("answer search: ");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], nlohmann::json::parse(R"({"results": 1, "first": ["Our own café"]})"));
    EXPECT_EQ(dumped("map")["markers"][0]["title"], "Our own café");

    ASSERT_EQ(run("wait 1\nask search tea"), "");
    const std::string code = *LXJavascriptBridge::sharedBridge().mostRecentBlockCode(kSearchMethodIdentifier);
    ASSERT_EQ(run("page-navigate wayfel+://runBlock/" + code + "/ERROR/OVER_QUERY_LIMIT"), "");
    EXPECT_EQ(printed("answer search: ").back()["error"],
              LXJavascriptBridge::localizedStringForErrorCode("OVER_QUERY_LIMIT"));

    EXPECT_NE(run("page-reply PLACE_DETAILS_M_ID SUCCESS {}").find("no PLACE_DETAILS_M_ID request"),
              std::string::npos);
    EXPECT_NE(run("page-reply").find("usage: page-reply"), std::string::npos);
}

TEST_F(HostCommandsTest, StandInRequestsShowTheirLoginUserButNoSecret) {
    launch();
    const nlohmann::json dump = dumped("standin-requests");
    EXPECT_EQ(dump["running"], true);
    bool sawPage = false;
    for (const auto& request : dump["requests"]) {
        if (request["path"] == "/javscriptapi2.html" && request["status"] == 200) {
            sawPage = true;
            EXPECT_EQ(request["method"], "GET");
            EXPECT_EQ(request["user"], "default");
            EXPECT_EQ(request["query"]["key"], "***");
            EXPECT_EQ(request["query"]["region"], "GB");
        }
    }
    EXPECT_TRUE(sawPage) << dump;
    for (const char* secret : {"page.password", "edition0.googleBrowserKey"}) {
        EXPECT_EQ(out.str().find(*Settings::shared().value(secret)), std::string::npos) << secret;
    }
}

TEST_F(HostCommandsTest, BookmarksAndTheNotificationAnswerAreSetAsTheUserWould) {
    EXPECT_NE(run("bookmark add Home 51.5,-0.12").find("bookmark: the app is not running"),
              std::string::npos);
    launch();
    ASSERT_EQ(run("bookmark add \"Somerset House\" 51.5113,-0.1171\nbookmark add Home 51.5,-0.12\nrelaunch\n"
                  "bookmark remove Home"),
              "");
    EXPECT_EQ(dumped("bookmarks"), nlohmann::json({{"Somerset House", "51.511300,-0.117100"}}));

    // A button number past any size_t is a button the alert doesn't have, not the end of the host.
    EXPECT_NE(run("notifications grant sound badge\nalarm add 51.5 -0.12 100 Here Now\n"
                  "alert 99999999999999999999999")
                  .find("the alert has no button 99999999999999999999999"),
              std::string::npos);
    ASSERT_EQ(run("alert OK\nwait 1"), "");
    const uint32_t granted = dumped("notifications")["settings"];
    EXPECT_EQ(granted & UIUserNotificationTypeAlert, 0u);
    EXPECT_NE(granted & UIUserNotificationTypeSound, 0u);

    struct Case {
        const char* line;
        const char* message;
    };
    const Case bad[] = {
        {"bookmark remove Nowhere", "there is no bookmark titled \"Nowhere\""},
        {"bookmark add Pole 91,0", "usage: bookmark add TITLE LAT,LNG"},
        {"bookmark add Pole", "usage: bookmark add TITLE LAT,LNG"},
        {"notifications grant loud", "usage: notifications grant"},
        {"notifications grant none alert", "usage: notifications grant"},
        {"stderr", "usage: stderr TEXT"},
    };
    for (const Case& c : bad) {
        EXPECT_NE(run(c.line).find(c.message), std::string::npos) << c.line << ": " << run(c.line);
    }
}

TEST_F(HostCommandsTest, DumpsNameIconsTilesSoundsAndTheHelpScreensFirstLaunch) {
    ASSERT_EQ(run("authorize always\nlaunch\nwait 1"), "");
    EXPECT_EQ(dumped("screen")["help"], nlohmann::json({{"firstLaunch", true}}));
    ASSERT_EQ(run("tap UIButton \"\u00d7\"\nwait 1"), "");
    EXPECT_TRUE(dumped("screen")["help"].is_null());
    ASSERT_EQ(run("shake\nwait 1"), "");
    EXPECT_EQ(dumped("screen")["help"], nlohmann::json({{"firstLaunch", false}}));
    ASSERT_EQ(run("tap UIButton \"\u00d7\"\nwait 1"), "");

    ASSERT_EQ(run("record start\nlocation 51.5 -0.12\nheading 90.7\nask search cafe\nwait 1"), "");
    std::map<std::string, double> rotations;  // icon -> rotation
    const nlohmann::json map = dumped("map");
    for (const auto& marker : map["markers"]) {
        rotations[marker["icon"]] = marker["rotation"];
    }
    EXPECT_EQ(rotations,
              (std::map<std::string, double>{{"current_location_arrow_blank", 90}, {"red_marker", 0}}));

    Settings::shared().set("hosts.coverageTiles", "tiles.example");
    LXMapView& mapView = *LXAppDelegate::shared()->viewController()->mapView();
    mapView.setStreetViewCoverageEnabled(true);
    const MapURLTileLayer& layer = *mapView.streetViewLayer();
    const MapURLTileLayer::Tile tile = layer.tileAt(mapView.camera().target, mapView.camera().zoom);
    const nlohmann::json layers = dumped("map")["tileLayers"];
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]["tile"], nlohmann::json({tile.x, tile.y, tile.zoom}));
    EXPECT_EQ(layers[0]["url"], *layer.tileURL(tile.x, tile.y, tile.zoom));
    EXPECT_EQ(layers[0]["url"].get<std::string>().rfind("https://tiles.example/vt?", 0), 0u) << layers[0];

    UILocalNotification chime;
    chime.setAlertBody("Look up");
    chime.setSoundName("chime.caf");
    chime.setFireDate(loop().now() + 60);
    UIApplication::sharedApplication().scheduleLocalNotification(chime);
    EXPECT_EQ(dumped("notifications")["scheduled"][0]["soundName"], "chime.caf");
}

TEST_F(HostCommandsTest, ATouchDuringATransitionIsRefusedAndSaysWhy) {
    ASSERT_EQ(run("launch"), "");
    // Help is still sliding in: the finger touches nothing, and the command says so.
    EXPECT_NE(run("tap UIButton \"\u00d7\"")
                  .find("refused, interaction is off during the presentation of UINavigationController"),
              std::string::npos)
        << run("tap UIButton \"\u00d7\"");
    ASSERT_EQ(run("wait 1\ntap UIButton \"\u00d7\"\nwait 1"), "");
    EXPECT_TRUE(dumped("screen")["help"].is_null());
    // The map's own input as much.
    ASSERT_EQ(run("shake"), "");
    EXPECT_NE(run("pan 10 10").find("pan: the middle of the map is refused, interaction is off"),
              std::string::npos);
}

TEST_F(HostCommandsTest, TheShortcutsFollowRecordingAndAlarms) {
    ASSERT_EQ(run("authorize always"), "");
    launch();
    struct Step {
        const char* script;
        int tag;
        bool shown;
    };
    const Step steps[] = {
        {"record start\ngpx gpx/demo-walk.gpx\nwait 30", LXMapView::kRouteTrackerShortcutTag, true},
        // Stopped behind, the track waits for the app's return; then it and its shortcut go.
        {"background\nrecord stop\nforeground\nwait 1", LXMapView::kRouteTrackerShortcutTag, false},
        {"alarm add 51.5 -0.12 100 Here Now\nalert OK\nwait 1", LXMapView::kAlarmShortcutTag, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.script);
        ASSERT_EQ(run(step.script), "");
        EXPECT_EQ(element(step.tag)["hidden"], !step.shown);
    }
    EXPECT_TRUE(dumped("map")["polylines"].empty());
}

}  // namespace

// --- Help, what's new and the more-tools screen ---

namespace {

TEST_F(HostCommandsTest, TheMoreItemOpensTheToolsAndTheHelpDumpReadsHelp) {
    EXPECT_NE(run("tap-item more").find("tap-item: the app is not running"), std::string::npos);
    launch();
    EXPECT_NE(run("tap-item help").find("this edition has no help item (its item is \"more\")"),
              std::string::npos);
    EXPECT_NE(run("tap-item tools").find("usage: tap-item "), std::string::npos);
    EXPECT_EQ(dumped("help"), nlohmann::json({{"shown", false}}));

    ASSERT_EQ(run("tap-item more\nwait 1"), "");
    EXPECT_EQ(dumped("screen")["controllers"]["presented"]["viewControllers"][0]["class"],
              "LXMoreToolsViewController");
    ASSERT_EQ(run("tap UILabel \"Help & Settings\"\nwait 1"), "");
    const nlohmann::json help = dumped("help");
    EXPECT_EQ(help["shown"], true);
    EXPECT_EQ(help["firstLaunch"], false);
    std::vector<std::string> kinds;
    for (const auto& tile : help["tiles"]) {
        kinds.push_back(tile["kind"]);
    }
    ASSERT_EQ(kinds.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 5),
              (std::vector<std::string>{"options", "button", "button", "button", "help"}));
    EXPECT_EQ(help["tiles"][1]["text"], "Location & Notification Settings");
    EXPECT_EQ(help["tiles"][8]["icon"], "current_location");
    EXPECT_EQ(help["tiles"][8]["animating"], true);
    EXPECT_EQ(help["scrollHint"], true);
    EXPECT_EQ(dumped("whatsnew")["shown"], false);

    // The options by their labels, and a scroll past 20 points that ends the hint.
    ASSERT_EQ(run("switch \"Imperial units (miles, feet):\" on\n"
                  "switch \"Shake to open help:\" off\n"
                  "scroll UIScrollView 0 21"),
              "");
    const nlohmann::json changed = dumped("help");
    EXPECT_EQ(changed["options"], nlohmann::json({{"shake", false}, {"imperialUnits", true}}));
    EXPECT_EQ(changed["stored"]["shakeDisabled"], true);
    EXPECT_EQ(changed["offset"], 21);
    EXPECT_EQ(changed["scrollHint"], false);
}

// The watch commands read what the phone sends and what the user types as
// any outside JSON is read: nested past the bound, it is unreadable, never
// walked.
TEST_F(HostCommandsTest, TheWatchCommandsReadNoJSONNestedPastTheBound) {
    launch();
    constexpr size_t kDepth = 200000;
    const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
    const std::string part = std::string("{\"") + LXPhoneWatchCommunicationManager::kRequestUIDKey +
                             "\":" + deep + ",\"" + LXPhoneWatchCommunicationManager::kContentKey +
                             "\":\"x\"}";
    ASSERT_TRUE(WatchSimulator::shared().deliverMessageData(part));
    EXPECT_NE(
        out.str().find("watch data: {\"bytes\":" + std::to_string(part.size()) + ",\"readable\":false}"),
        std::string::npos);
    nlohmann::json watch = dumped("watch");
    EXPECT_EQ(watch["parts"], nlohmann::json::array({{{"bytes", part.size()}, {"readable", false}}}));

    const std::string sent = "watch send {\"LXWCCRequestType\":" + deep + "}";
    EXPECT_NE(run(sent).find("the message must be a JSON object nested at most 512 levels"),
              std::string::npos);
}

TEST_F(HostCommandsTest, AnOlderStoredVersionBringsWhatsNewUntilItIsClosed) {
    ASSERT_EQ(run("defaults set \"Show How To Details\" true\n"
                  "defaults set kLastVersionNewFeaturesShownFor \"4.0\"\n"
                  "launch\nwait 1"),
              "");
    nlohmann::json news = dumped("whatsnew");
    EXPECT_EQ(news["shown"], true);
    EXPECT_EQ(news["title"], "What's New in 4.1.0.1");
    EXPECT_EQ(news["lastSeen"], "4.0");
    std::vector<std::string> versions;
    for (const auto& row : news["rows"]) {
        versions.push_back(row["version"]);
    }
    EXPECT_EQ(versions, (std::vector<std::string>{"4.1.0.1", "4.1", "4.1", "4.1.0.1", "4.1.0.1"}));
    EXPECT_EQ(news["rows"][0]["kind"], "major");
    EXPECT_EQ(news["rows"][0]["picture"], "hotels_whats_new_4_1");

    ASSERT_EQ(run("tap UIButton \"\u00d7\"\nwait 1"), "");
    news = dumped("whatsnew");
    EXPECT_EQ(news,
              nlohmann::json(
                  {{"shown", false}, {"version", "4.1.0.1"}, {"lastSeen", "4.1.0.1"}, {"available", false}}));
}

}  // namespace

// --- What a finger reaches, the pictures the dumps name, the device's settings ---

namespace {

// The image names anywhere in a "dump screen" view tree.
void collectImages(const nlohmann::json& view, std::set<std::string>& out) {
    if (view["image"].is_string()) {
        out.insert(view["image"].get<std::string>());
    }
    for (const auto& sub : view["subviews"]) {
        collectImages(sub, out);
    }
}

TEST_F(HostCommandsTest, ATapOnAViewScrolledOutOfSightFailsSayingSo) {
    ASSERT_EQ(run("launch\nwait 1"), "");  // help, on first launch, taller than the screen
    const std::string tap =
        "tap UILabel \"" + dumped("help")["tiles"].back()["text"].get<std::string>() + "\"";
    EXPECT_NE(
        run(tap).find("the UILabel is scrolled out of sight in the UIScrollView (scroll it into view first)"),
        std::string::npos)
        << run(tap);
    ASSERT_EQ(run("scroll UIScrollView 0 600\n" + tap), "");
}

TEST_F(HostCommandsTest, DumpsNameThePicturesOfBarItemsButtonsRowsAndStreetLevel) {
    launch();
    std::set<std::string> images;
    collectImages(dumped("screen")["views"], images);
    for (const char* name : {"bookmarks", "contacts", "directions_arrow", "radar"}) {
        EXPECT_EQ(images.count(name), 1u) << name;
    }

    // A dropped pin's details: the sharing row names its buttons' pictures.
    ASSERT_EQ(run("ask search cafe\nwait 1\nzoom 14\nlongpress 51.5101 -0.1340\nwait 1\n"
                  "tap-infowindow right\nwait 2"),
              "");
    nlohmann::json icons;
    const nlohmann::json details = dumped("details");
    for (const auto& row : details["rows"]) {
        if (row["class"] == "LXPlaceDetailsShareView") {
            icons = row["icons"];
        }
    }
    EXPECT_EQ(icons, nlohmann::json({"facebook", "twitter", "email", "sms", "link"}));

    // Street level opened from the details, over them: found and read all the same.
    ASSERT_EQ(run("tap LXLazyImageView\nwait 2"), "");
    const nlohmann::json panorama = dumped("panorama");
    ASSERT_EQ(panorama["shown"], true) << panorama;
    std::vector<std::string> buttons;
    for (const auto& button : panorama["buttons"]) {
        buttons.push_back(button["image"]);
    }
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"go_full_screen", "zoom_in", "zoom_out", "shrink_mini_map"}));
    EXPECT_EQ(panorama["marker"]["icon"], "current_location_arrow") << "tinted, it keeps its name";
    ASSERT_EQ(run("panorama zoom in\nwait 1"), "");
    EXPECT_GT(dumped("panorama")["camera"]["zoom"].get<double>(), 1);
}

TEST_F(HostCommandsTest, BackgroundRefreshAndLowPowerModeAreTheDevicesAndWarnWhenAnAlarmIsSaved) {
    launch();
    EXPECT_NE(run("low-power on").find("low-power: system 8.4 has no low-power mode"), std::string::npos);
    EXPECT_NE(
        run("background-refresh sometimes").find("usage: background-refresh available|denied|restricted"),
        std::string::npos);
    // Kept across a relaunch, as the device keeps it.
    ASSERT_EQ(run("background-refresh restricted\nrelaunch\nwait 1\n"
                  "alarm add 51.5 -0.12 100 Here Now\nwait 1"),
              "");
    const nlohmann::json device = dumped("device");
    EXPECT_EQ(device["backgroundRefresh"], "restricted");
    EXPECT_EQ(device["lowPowerMode"], false);
    nlohmann::json alerts = dumped("alerts")["visible"];
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()["message"], NSLocalizedString("ERROR_NOTICE_TEXT_BACKGROUND_REFRESH_RESTRICTED"));
    ASSERT_EQ(run("alert OK"), "");

    // A system with low-power mode: on, it is the warning, whatever background refresh says.
    runner.reset();
    LXResetProcessState();
    changeDevice([](DeviceProfile& device) { device.systemVersion = "9.0"; });
    runner = std::make_unique<ScenarioRunner>(out, err);
    runner->setStandIns(host->standIns());
    ASSERT_EQ(run("launch\nwait 1\nbackground-refresh denied\nlow-power on\n"
                  "alarm add 51.5 -0.12 100 There Then\nwait 1"),
              "");
    EXPECT_EQ(dumped("device")["lowPowerMode"], true);
    alerts = dumped("alerts")["visible"];
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()["message"], NSLocalizedString("ERRPR_NOTICE_TEXT_LOW_POWER_MODE_ON"));
}

}  // namespace
