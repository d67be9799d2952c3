#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "tests/host/HostScenarioTest.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/WayfelTest.h"

namespace {

class BookmarkCommandsTest : public HostScenarioTest {};

}  // namespace

TEST_F(BookmarkCommandsTest, NearbyOpensFromTheMapAndItsTileSearches) {
    ASSERT_EQ(runOnHost("dump nearby\n"
                        "tap LXRadarSearchButton\nwait 1\ndump nearby\n"
                        "tap UILabel \"Cafés\"\ndump nearby\nwait 2\ndump map\n"),
              0)
        << err.str();
    const nlohmann::json grid = lastDump("nearby");
    ASSERT_TRUE(grid["shown"]) << grid;
    EXPECT_EQ(grid["columns"], 3);
    EXPECT_EQ(grid["tiles"].size(), 36u);
    EXPECT_EQ(grid["tiles"][2]["type"], "cafe");
    EXPECT_EQ(grid["loading"], "cafe");
    EXPECT_FALSE(lastDump("map")["markers"].empty());
}

TEST_F(BookmarkCommandsTest, TheBookmarksItemOpensTheListWhoseRowShowsTheBookmark) {
    ASSERT_EQ(runOnHost("bookmark add Home 51.5101,-0.1340\nbookmark add anchor 51.5090,-0.1190\n"
                        "tap-item bookmarks\nwait 1\ndump table\nselect-row 0 1\nwait 1\ndump map\n"),
              0)
        << err.str();
    const nlohmann::json table = lastDump("table");
    ASSERT_EQ(table["controller"], "LXMapLocationViewController") << table;
    EXPECT_EQ(table["sections"][0]["visible"][0]["text"], "anchor");
    EXPECT_EQ(table["sections"][0]["visible"][1]["text"], "Home");
    bool shown = false;
    const nlohmann::json map = lastDump("map");
    for (const auto& marker : map["markers"]) {
        shown = shown || (marker["title"] == "Home" && marker["icon"] == "grey_marker");
    }
    EXPECT_TRUE(shown) << map;
}

TEST_F(BookmarkCommandsTest, EditionRelaunchesAsTheOtherEditionAndBack) {
    ASSERT_EQ(runOnHost("edition sibling\nwait 1\ndump settings\n"), 0) << err.str();
    EXPECT_EQ(lastDump("settings")["edition"], 1);
    out.str("");
    EXPECT_EQ(runOnHost("edition sibling\nwait 1\nedition main\nwait 1\ndump settings\n"), 0) << err.str();
    EXPECT_EQ(lastDump("settings")["edition"], 0);
    out.str("");
    EXPECT_NE(runOnHost("edition third\n"), 0);
    EXPECT_NE(err.str().find("usage: edition main|sibling"), std::string::npos) << err.str();
}
