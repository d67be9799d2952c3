#pragma once
// The fixture of the host tests that run a scenario on a booted host (the
// stand-ins answering for the page) and read what it printed: `out` and
// `err` hold the host's two streams, `dumps` the documents of its dump lines.

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/WayfelTest.h"

class HostScenarioTest : public WayfelTest {
protected:
    std::ostringstream out;
    std::ostringstream err;

    void TearDown() override {
        LXResetProcessState();
        WayfelTest::TearDown();
    }

    // Runs `script` as written; the host's exit code.
    int runScenario(const std::string& script) {
        auto file = dataDir() / "scenario.txt";
        std::ofstream(file) << script;
        HostOptions options;
        options.dataDir = dataDir().string();
        options.scenario = file.string();
        Host host(out, err);
        std::string error;
        EXPECT_TRUE(host.boot(options, &error)) << error;
        return host.run(options);
    }

    // Runs `script` on a launched app with help seen; the script's first line
    // is the scenario's fifth, after the two help lines and the launch.
    int runOnHost(const std::string& script) {
        return runScenario(helpSeenCommands() + "launch\nwait 1\n" + script);
    }

    // Every "dump <what>" document, in order.
    std::vector<nlohmann::json> dumps(const std::string& what) const {
        std::istringstream lines(out.str());
        std::string line, prefix = "dump " + what + ": ";
        std::vector<nlohmann::json> found;
        while (std::getline(lines, line)) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(nlohmann::json::parse(line.substr(prefix.size())));
            }
        }
        return found;
    }

    // The last "dump <what>" document; null when there was none.
    nlohmann::json lastDump(const std::string& what) const {
        std::vector<nlohmann::json> all = dumps(what);
        return all.empty() ? nlohmann::json() : all.back();
    }
};
