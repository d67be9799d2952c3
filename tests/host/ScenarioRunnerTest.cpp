#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "host/ScenarioRunner.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/WayfelTest.h"

namespace {

class ScenarioRunnerTest : public WayfelTest {
protected:
    std::ostringstream out;
    std::ostringstream err;

    ScenarioRunner runner{out, err};

    void TearDown() override {
        LXResetProcessState();
        WayfelTest::TearDown();
    }

    int run(const std::string& script) {
        std::istringstream in(script);
        return runner.runScript(in, "test");
    }

    // The JSON of the only line starting "dump <what>: ".
    nlohmann::json dumped(const std::string& what) {
        std::istringstream lines(out.str());
        std::string line, prefix = "dump " + what + ": ";
        nlohmann::json found;
        int count = 0;
        while (std::getline(lines, line)) {
            if (line.rfind(prefix, 0) == 0) {
                found = nlohmann::json::parse(line.substr(prefix.size()));
                ++count;
            }
        }
        EXPECT_EQ(count, 1) << out.str();
        return found;
    }
};

TEST_F(ScenarioRunnerTest, WaitAdvancesTheVirtualClockAndRunsDueWork) {
    bool ran = false;
    loop().postAfter(30, [&] { ran = true; });
    ASSERT_EQ(run("# comment\n\nwait 29.5\n"), 0);
    EXPECT_FALSE(ran);
    ASSERT_EQ(run("wait 0.5\ndump clock\n"), 0);
    EXPECT_TRUE(ran);
    nlohmann::json clock = dumped("clock");
    EXPECT_EQ(clock["now"], "2015-06-01T12:00:30Z");
    EXPECT_DOUBLE_EQ(clock["timeIntervalSince1970"].get<double>(), RunLoop::kDefaultStartTime + 30);
}

TEST_F(ScenarioRunnerTest, DefaultsSetTakesJSONAndQuotedKeysAndSurvivesARelaunch) {
    ASSERT_EQ(run("defaults set \"Show How To Details\" true\n"
                  "defaults set SearchString \"caf\\u00e9 \\\"42\\\"\"\n"
                  "defaults set recent [1, 2.5, {\"a\": \"b\"}]\n"),
              0)
        << err.str();
    relaunch();
    ASSERT_EQ(run("dump defaults\n"), 0);
    nlohmann::json defaults = dumped("defaults");
    EXPECT_EQ(defaults["Show How To Details"], true);
    EXPECT_EQ(defaults["SearchString"], "caf\u00e9 \"42\"");
    EXPECT_EQ(defaults["recent"], nlohmann::json::parse(R"([1, 2.5, {"a": "b"}])"));
}

TEST_F(ScenarioRunnerTest, EveryDumpIsOneLineOfJSON) {
    ASSERT_EQ(run("echo hello world\ndump log\ndump settings\ndump device\n"), 0) << err.str();
    EXPECT_EQ(out.str().substr(0, 12), "hello world\n");
    EXPECT_TRUE(dumped("log").is_array());
    EXPECT_EQ(dumped("settings")["edition"], 0);
    EXPECT_EQ(dumped("device")["idiom"], "phone");
}

TEST_F(ScenarioRunnerTest, TextThatIsNotUTF8IsDumpedWithReplacementCharacters) {
    ASSERT_EQ(run("defaults set \"bad \xff\" 1\ndump defaults\n"), 0) << err.str();
    EXPECT_EQ(dumped("defaults")["bad \uFFFD"], 1);
}

TEST_F(ScenarioRunnerTest, ABadCommandStopsWithItsLineNumber) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"echo ok\nfly away\necho never\n", "test:2: unknown command \"fly\""},
        {"wait soon\n", "test:1: wait needs a number of seconds"},
        {"wait -1\n", "test:1: wait needs a number"},
        {"defaults set key {broken\n", "test:1: defaults set: the value must be JSON"},
        {"defaults set key\n", "test:1: usage: defaults set KEY JSON"},
        {"dump everything\n", "test:1: unknown dump \"everything\""},
        {"defaults set \"open key 1\n", "test:1: unterminated quote"},
    };
    for (const auto& c : cases) {
        out.str("");
        err.str("");
        EXPECT_EQ(run(c.script), 2) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(out.str().find("never"), std::string::npos);
    }
}

// As a user runs it: the map part needs the stand-ins answering for the page.
TEST_F(ScenarioRunnerTest, TheDemoRunsToTheEnd) {
    HostOptions options;
    options.dataDir = dataDir().string();
    Host host(out, err);
    std::string error;
    ASSERT_TRUE(host.boot(options, &error)) << error;
    ASSERT_EQ(host.run(options), 0) << err.str();
    EXPECT_EQ(dumped("defaults")["Show How To Details"], true);
    for (const char* name : {"no-network", "map-pin-portrait", "map-pin-landscape", "map-pin-ipad", "help", "whats-new",
                             "more-tools"}) {
        EXPECT_TRUE(std::filesystem::exists(dataDir() / "snapshots" / (std::string(name) + ".png"))) << name;
    }
}

TEST_F(ScenarioRunnerTest, AppCommandsWantALaunchedAppAndClearQueries) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"shake\n", "not launched"},
        {"memory-warning\n", "not launched"},
        {"tap UIButton\n", "not launched"},
        {"launch\nlaunch\n", "test:2: the app is already running"},
        {"launch\ntap button\n", "view query words are ClassName, #tag or \"text\""},
        {"launch\ntap #x\n", "a tag is written #NUMBER"},
        {"launch\ntap UISlider\n", "no visible view matches UISlider"},
        {"launch\ntype hello\n", "no text field is being edited"},
        {"launch\nrotate sideways\n", "rotate portrait|landscape"},
        {"network maybe\n", "usage: network on|off"},
        {"launch\nsnapshot ../escape\n", "plain file name"},
    };
    for (const auto& c : cases) {
        out.str("");
        err.str("");
        EXPECT_EQ(run(c.script), 2) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.script << " -> " << err.str();
        LXResetProcessState();
    }
}

TEST_F(ScenarioRunnerTest, TappingAndAlertsDriveTheApp) {
    ASSERT_EQ(run("launch\n"
                  "wait 1\n"
                  "tap UIButton \"\u00d7\"\n"
                  "wait 1\n"
                  "dump screen\n"),
              0)
        << err.str();
    EXPECT_TRUE(dumped("screen")["controllers"]["presented"].is_null());
    out.str("");
    ASSERT_EQ(run("relaunch\nwait 1\ndump defaults\ndump screen\n"), 0) << err.str();
    EXPECT_EQ(dumped("defaults")["Show How To Details"], true);
    EXPECT_TRUE(dumped("screen")["controllers"]["presented"].is_null());
}

}  // namespace
