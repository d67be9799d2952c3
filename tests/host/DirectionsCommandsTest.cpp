#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "tests/host/HostScenarioTest.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/WayfelTest.h"

namespace {

class DirectionsCommandsTest : public HostScenarioTest {};

TEST_F(DirectionsCommandsTest, TheFormTheStripAndTheHandOffAreWorkedByHand) {
    ASSERT_EQ(runOnHost("tap-item directions\nwait 1\n"
                        // The from field, emptied by its clear button, then typed into.
                        "tap #47\nwait 1\n"
                        "type Tallow\nwait 1\ndump directions\n"
                        "select-row 0 0\n"
                        "tap #48\nwait 1\ntype Kestrel Wharf\n"
                        "tap #43\nwait 1\n"
                        "key return\nwait 2\ndump directions\ndump strip\n"
                        "strip tap route 0\nwait 1\nstrip tap step 3\nwait 1\ndump strip\n"
                        "strip scroll 0\nwait 1\ndump strip\n"
                        "strip tap voice\nwait 1\ndump alerts\n"
                        "store-page fail\nalert \"App Store (Free)\"\nwait 1\ndump strip\nalert OK\n"
                        "apps install comgooglemaps\napps install comgooglemaps-x-callback\n"
                        "strip tap voice\nwait 1\nalert OK\nwait 1\ndump opened-urls\n"
                        "strip tap list\nwait 1\ntap #44\nwait 1\ntap #45\nwait 1\n"
                        "segment 1\npick-date 2015-06-01T18:30:00Z\ndump directions\n"),
              0)
        << err.str();
    auto directions = dumps("directions");
    ASSERT_EQ(directions.size(), 3u);
    // Typed into the emptied from field: the page's suggestions for the text.
    EXPECT_EQ(directions[0]["list"], "autocomplete");
    ASSERT_FALSE(directions[0]["rows"].empty());
    EXPECT_EQ(directions[0]["rows"][0]["kind"], "suggestion");
    // Walking directions arrived: the screen closed.
    EXPECT_EQ(directions[1]["shown"], false);

    auto strips = dumps("strip");
    ASSERT_EQ(strips.size(), 4u);
    EXPECT_TRUE(strips[0]["visible"]);
    EXPECT_EQ(strips[1]["currentRoute"], 0);
    EXPECT_EQ(strips[1]["currentStep"], 3);
    EXPECT_GT(strips[1]["row"]["offset"][0].get<double>(), 0) << "the step was brought into view";
    EXPECT_EQ(strips[2]["row"]["offset"][0], 0.0);
    EXPECT_FALSE(strips[3]["sideViews"]["voice"]["loading"]) << "the failed store page stopped its spinner";
    // Each button's lines as drawn: a step's text too long for its button ends in "...".
    bool truncatedStep = false;
    for (const auto& button : strips[1]["buttons"]) {
        const auto lines = button["lines"].get<std::vector<std::string>>();
        ASSERT_FALSE(lines.empty()) << button;
        std::string shown;
        for (const std::string& line : lines) {
            shown += (shown.empty() ? "" : " ") + line;
        }
        if (button["kind"] == "step" && shown != button["text"]) {
            EXPECT_LE(lines.size(), 3u) << button;
            ASSERT_GE(shown.size(), 3u);
            EXPECT_EQ(shown.substr(shown.size() - 3), "...") << button;
            truncatedStep = true;
        }
    }
    EXPECT_TRUE(truncatedStep) << "no step's text was too long for its button: " << strips[1]["buttons"];
    std::map<std::string, std::string> pictures;  // side view -> its picture's name
    for (const auto& [side, view] : strips[0]["sideViews"].items()) {
        pictures[side] = view["image"];
    }
    EXPECT_EQ(pictures, (std::map<std::string, std::string>{{"allRoutes", "alternate_routes"},
                                                            {"clear", "mid_cross"},
                                                            {"list", "bullet_list"},
                                                            {"voice", "play"}}));

    auto alerts = dumps("alerts");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["visible"].back()["tag"], 2);

    auto urls = dumps("opened-urls");
    ASSERT_EQ(urls.size(), 1u);
    ASSERT_EQ(urls[0].size(), 1u);
    EXPECT_NE(urls[0][0].get<std::string>().find("directionsmode=walking"), std::string::npos) << urls[0];

    // Transit options: depart at the picked time.
    const auto& options = directions[2]["optionsScreen"];
    ASSERT_TRUE(options.is_object());
    EXPECT_EQ(options["form"], "transit");
    EXPECT_EQ(options["segment"], "Arrive|[Depart]|Now");
    EXPECT_EQ(options["date"], "2015-06-01T18:30:00Z");
}

// The options' date picker dumps what it shows: its wheels on the London
// device's clock (BST in June), on its ten-minute steps, never a timestamp.
TEST_F(DirectionsCommandsTest, TheDatePickerDumpsItsWheelsOnTheDevicesClock) {
    ASSERT_EQ(runOnHost("tap-item directions\nwait 1\ntap #44\nwait 1\ntap #45\nwait 1\ndump screen\n"
                        "segment 1\npick-date 2015-06-01T18:33:20Z\ndump screen\ndump directions\n"),
              0)
        << err.str();
    std::function<std::optional<std::string>(const nlohmann::json&)> pickerText =
        [&](const nlohmann::json& view) -> std::optional<std::string> {
        if (view["class"] == "UIDatePicker") {
            return view["text"].get<std::string>();
        }
        for (const auto& subview : view["subviews"]) {
            if (auto text = pickerText(subview)) {
                return text;
            }
        }
        return std::nullopt;
    };
    auto screens = dumps("screen");
    ASSERT_EQ(screens.size(), 2u);
    // Now: the first step after the form was built, a few seconds past noon UTC.
    EXPECT_EQ(pickerText(screens[0]["views"]), "Today 13:10");
    EXPECT_EQ(pickerText(screens[1]["views"]), "Today 19:30");
    EXPECT_EQ(lastDump("directions")["optionsScreen"]["date"], "2015-06-01T18:30:00Z");
}

TEST_F(DirectionsCommandsTest, BadArgumentsSayHowToUseTheCommands) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"strip tap route x", "the row shows no route button x"},
        {"strip tap sideways", "usage: strip tap"},
        {"segment 1", "no segmented control is on screen"},
        {"pick-date tomorrow", "usage: pick-date ISO"},
        {"apps open comgooglemaps", "usage: apps install|remove SCHEME"},
        {"store-page maybe", "usage: store-page ok|fail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        out.str("");
        err.str("");
        LXResetProcessState();
        EXPECT_EQ(
            runOnHost(std::string("ask directions \"Tallow Bank\" \"Kestrel Wharf\" DRIVING\nwait 2\n") +
                      c.line + "\n"),
            2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

}  // namespace
