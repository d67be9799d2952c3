#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "host/standins/StandInServer.h"
#include "platform/settings/Settings.h"
#include "tests/support/WayfelTest.h"
#include "tests/support/AppDefaults.h"

namespace {

class HostTest : public WayfelTest {
protected:
    void TearDown() override {
        LXResetProcessState();
        WayfelTest::TearDown();
    }
};

// The host's own boot: stand-ins on loopback behind a generated login, the
// page loaded through them, a search answered by the page.
TEST_F(HostTest, WithoutSettingsTheAppTalksToTheStandIns) {
    std::ostringstream out, err;
    auto script = std::filesystem::path(dataDir()) / "scenario.txt";
    {
        std::ofstream file(script);
        file << helpSeenCommands() <<
                "launch\nwait 1\nask search cafe\nwait 1\ndump bridge\n";
    }
    HostOptions options;
    options.dataDir = dataDir().string();
    options.scenario = script.string();
    Host host(out, err);
    std::string error;
    ASSERT_TRUE(host.boot(options, &error)) << error;
    ASSERT_NE(host.standIns(), nullptr);
    EXPECT_EQ(Settings::shared().value("page.password")->size(), 32u);
    EXPECT_EQ(host.run(options), 0) << err.str();
    std::string text = out.str();
    EXPECT_NE(text.find("answer search: {\"first\":["), std::string::npos) << text;
    EXPECT_NE(text.find("\"loaded\":true"), std::string::npos) << text;
    // The password never appears in what the host prints.
    EXPECT_EQ(text.find(*Settings::shared().value("page.password")), std::string::npos);
}

// A run on a folder of its own leaves nothing behind but the snapshots it
// printed, unless asked to keep it.
TEST_F(HostTest, ATemporaryDataFolderGoesAtExitButItsSnapshotsAndKeptOnesStay) {
    namespace fs = std::filesystem;
    const fs::path temporary = dataDir() / "tmp";
    fs::create_directories(temporary);
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    struct Case {
        const char* label;
        bool keep;
        const char* script;
        std::vector<std::string> left;  // what stays in the folder; empty: the folder is gone
    };
    const std::vector<Case> cases = {
        {"nothing to keep", false, "defaults set a 1\n", {}},
        {"a snapshot", false, "launch\nwait 1\nsnapshot one\n", {"snapshots"}},
        {"kept", true, "defaults set a 1\n", {"Documents", "Library"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(dataDir() / "scenario.txt") << c.script;
        HostOptions options;
        options.scenario = (dataDir() / "scenario.txt").string();
        options.keep = c.keep;
        fs::path folder;
        {
            std::ostringstream out, err;
            Host host(out, err);
            std::string error;
            ASSERT_TRUE(host.boot(options, &error)) << error;
            folder = host.dataDir();
            EXPECT_EQ(folder.parent_path(), temporary);
            EXPECT_EQ(host.run(options), 0) << err.str();
            EXPECT_TRUE(fs::exists(folder / "Library" / "Preferences"));
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(temporary)) {
            for (const auto& inside : fs::directory_iterator(entry.path())) {
                left.push_back(inside.path().filename().string());
            }
        }
        std::sort(left.begin(), left.end());
        if (c.keep) {
            EXPECT_TRUE(std::includes(left.begin(), left.end(), c.left.begin(), c.left.end()));
        } else {
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(fs::exists(folder), !c.left.empty());
        }
        if (!c.left.empty() && c.left[0] == "snapshots") {
            EXPECT_TRUE(fs::exists(folder / "snapshots" / "one.png"));
        }
        fs::remove_all(temporary);
        fs::create_directories(temporary);
    }
    if (previous) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

}  // namespace
