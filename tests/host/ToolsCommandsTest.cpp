#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "tests/host/HostScenarioTest.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/WayfelTest.h"

namespace {

class ToolsCommandsTest : public HostScenarioTest {
protected:
    // The texts of a dumped table's visible rows in a section.
    static std::vector<std::string> texts(const nlohmann::json& table, size_t section) {
        // Only the rows listed under visible are read, so this is the on-screen part of a section,
        // not its full row count.
        std::vector<std::string> found;
        for (const auto& row : table["sections"][section]["visible"]) {
            found.push_back(row["text"]);
        }
        return found;
    }
};

TEST_F(ToolsCommandsTest, TheGenericCommandsWorkTheAlarmList) {
    // Enough alarms for the list to scroll.
    std::string more;
    for (int i = 0; i < 12; ++i) {
        more += "alarm add 51.5 -0.12 100 \"Another " + std::to_string(i) + "\" Message\n";
    }
    // Five table dumps in order: after opening, after switching Work off, after swipe-deleting
    // section 1 row 1, after scrolling the two-alarm list, and after adding twelve more and
    // scrolling again.
    ASSERT_EQ(runOnHost("alarm add 51.5074 -0.1278 150 Home \"Home again\"\n"
                        "alarm add 51.5113 -0.1171 150 Work \"At work\" single\n"
                        "open alarms\nwait 1\ndump table\n"
                        "switch \"Work\" off\ndump table\ndump regions\n"
                        "swipe-delete 1 1\ndump table\n"
                        "scroll UITableView 0 50\ndump table\n" +
                        more + "scroll UITableView 0 50\ndump table\n"),
              0)
        << err.str();
    auto tables = dumps("table");
    ASSERT_EQ(tables.size(), 5u);
    EXPECT_EQ(tables[0]["controller"], "LXAlarmViewController");
    EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"New Alarm"}));
    // Work, added second, is listed first.
    EXPECT_EQ(texts(tables[0], 1), (std::vector<std::string>{"Work", "Home"}));
    const auto& work = tables[0]["sections"][1]["visible"][0];
    EXPECT_EQ(work["accessory"], "UISwitch");
    EXPECT_EQ(work["switch"], true);
    EXPECT_EQ(work["editable"], true);
    // The New Alarm row in section 0 can't be edited, unlike the alarm rows.
    EXPECT_EQ(tables[0]["sections"][0]["visible"][0]["editable"], false);
    EXPECT_EQ(tables[1]["sections"][1]["visible"][0]["switch"], false);
    // Dumped after Work was switched off.
    auto regions = dumps("regions");
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0]["armed"].size(), 1u);  // Home only
    // Section 1 row 1 was Home, so deleting it leaves Work.
    EXPECT_EQ(texts(tables[2], 1), (std::vector<std::string>{"Work"}));
    // Too short to scroll, the list springs back; a long one stays scrolled.
    EXPECT_EQ(tables[3]["offset"][1].get<double>(), 0);
    EXPECT_EQ(tables[4]["offset"][1].get<double>(), 50);
}

TEST_F(ToolsCommandsTest, AnAlarmIsMadeThroughTheEditorsRowsAndMap) {
    // select-row 0 0 opens the editor from the New Alarm row; text fields are picked by the text
    // they show, the map tap sets the centre, and the half-way slider position comes out as a 525
    // m radius.
    ASSERT_EQ(
        runOnHost("ask search cafe\nwait 1\nopen alarms\nwait 1\nselect-row 0 0\nwait 1\n"
                  "tap UITextField \"Meet Ada\"\ntype The Savoy\n"
                  "tap UITextField \"Shown when you arrive\"\ntype Time to meet Ada\n"
                  "editor-map tap 51.50778 -0.12549\nwait 1\nslide UISlider 0.5\nswitch \"Single Use\" off\n"
                  "dump editor\ntap UIButton \"Save\"\nwait 1\ndump table\ndump store\n"),
        0)
        << err.str();
    auto editor = dumps("editor");
    ASSERT_EQ(editor.size(), 1u);
    EXPECT_EQ(editor[0]["fields"]["title"], "The Savoy");
    EXPECT_EQ(editor[0]["fields"]["message"], "Time to meet Ada");
    EXPECT_NEAR(editor[0]["centre"][0].get<double>(), 51.50778, 1e-6);
    // Radius, slider label and drawn circle must all agree on 525 m.
    EXPECT_EQ(editor[0]["radius"], 525);
    EXPECT_EQ(editor[0]["slider"]["label"], "525m");
    EXPECT_EQ(editor[0]["circle"]["radius"], 525);
    EXPECT_EQ(editor[0]["singleUse"], false);
    // No validation messages, so Save is expected to go through.
    EXPECT_TRUE(editor[0]["validation"].empty());
    auto table = dumps("table");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(texts(table[0], 1), (std::vector<std::string>{"The Savoy"}));
    auto store = dumps("store");
    ASSERT_EQ(store.size(), 1u);
    // Single Use, switched off in the editor, must survive into the store.
    EXPECT_NE(store[0].dump().find("\"singleUse\":false"), std::string::npos) << store[0].dump();
}

TEST_F(ToolsCommandsTest, RecordingThroughTheListsShortcutThenItsStatistics) {
    // Two fixes six seconds apart, the second 0.0009 degrees of latitude further north (about 100
    // m), with reported speeds of 1 and 2 m/s.
    ASSERT_EQ(
        runOnHost("authorize always\nrecord start\n"
                  "location 51.5 -0.1 speed=1\nwait 6\nlocation 51.5009 -0.1 speed=2\nwait 6\n"
                  "record stop\nopen routes\nwait 1\ndump table\nselect-row 1 0\nwait 1\ndump statistics\n"),
        0)
        << err.str();
    auto table = dumps("table");
    ASSERT_EQ(table.size(), 1u);
    // Section 0 holds the Start Recording shortcut; the recording is section 1 row 0, which
    // select-row 1 0 opens.
    EXPECT_EQ(table[0]["sections"][0]["visible"][0]["text"], "Start Recording");
    ASSERT_EQ(table[0]["sections"][1]["rows"], 1);
    EXPECT_EQ(table[0]["sections"][1]["visible"][0]["detail"], nullptr);  // named after its date
    auto statistics = dumps("statistics");
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_EQ(statistics[0]["measured"]["fixes"], 2);
    EXPECT_EQ(statistics[0]["figures"][1]["value"], "6 s");
    EXPECT_EQ(statistics[0]["figures"][2]["value"], "100 m");
    // 7.2 km/h is the larger reported speed, 2 m/s times 3.6; 100 m over 6 s would be about 60
    // km/h.
    EXPECT_EQ(statistics[0]["figures"][4]["value"], "7.2 km/h");
}

TEST_F(ToolsCommandsTest, BadArgumentsAndMissingViewsGetClearMessages) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"select-row 0\n", "scenario.txt:5: usage: select-row SECTION ROW"},
        {"select-row 0 0\n", "scenario.txt:5: select-row: no table is on screen"},
        {"open alarms\nwait 1\nselect-row 2 0\n", "scenario.txt:7: select-row: the table has no row 2 0"},
        {"open alarms\nwait 1\nswipe-delete 0 0\n", "scenario.txt:7: swipe-delete: row 0 0 can't be deleted"},
        {"open alarms\nwait 1\nswitch \"Nowhere\" on\n",
         "scenario.txt:7: switch: no visible view matches \"Nowhere\""},
        {"open alarms\nwait 1\nslide UITableView 0.5\n",
         "scenario.txt:7: slide: no slider at or around UITableView"},
        {"switch UISwitch maybe\n", "scenario.txt:5: usage: switch VIEW on|off"},
        {"scroll UITableView 0\n", "scenario.txt:5: usage: scroll VIEW DX DY"},
        {"editor-map tap 51.5 -0.12\n",
         "scenario.txt:5: editor-map: no alarm editor with its map is on screen"},
        {"alarm add 51.5 -0.12 100 \"\" Message\n",
         "scenario.txt:5: alarm: the editor would not save it "
         "(GEO_ALARMS_VALIDATION_ERROR_NO_TITLE)"},
        {"open maps\n", "scenario.txt:5: usage: open alarms|routes"},
        {"authorize denied\nrecord start\n",
         "scenario.txt:6: record: recording did not start (location use is not allowed; see dump alerts)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Clears the previous case's messages and process state so each script runs from a fresh
        // start.
        err.str("");
        LXResetProcessState();
        EXPECT_EQ(runOnHost(c.script), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << "got: " << err.str();
    }
}

// A recording the store can't take says why, not that location is not allowed.
TEST_F(ToolsCommandsTest, ARecordingThatCannotStartSaysWhy) {
    // Creates the store file before the run so that opening it fails when recording starts.
    const auto store = dataDir() / "Documents" / "dataStore.sqlite";
    std::filesystem::create_directories(store.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    // A user_version of 99 is a schema version the store refuses to open, which is the failure
    // this test relies on.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(runOnHost("authorize always\nrecord start\n"), 2);
    EXPECT_NE(
        err.str().find("scenario.txt:6: record: recording did not start (the store could not be opened: "),
        std::string::npos)
        << err.str();
    // The location-permission message must not stand in for the store failure.
    EXPECT_EQ(err.str().find("location use"), std::string::npos);
}

}  // namespace
