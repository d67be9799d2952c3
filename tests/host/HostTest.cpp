#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "host/standins/StandInServer.h"
#include "platform/settings/Settings.h"
#include "tests/support/WayfelTest.h"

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
        file << "defaults set \"Show How To Details\" true\n"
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

}  // namespace
