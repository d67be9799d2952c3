#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/analytics/AnalyticsClient.h"
#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

namespace {

class AnalyticsClientTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        AnalyticsClient::resetSharedClient();
    }
    void TearDown() override {
        AnalyticsClient::resetSharedClient();
        WayfelTest::TearDown();
    }

    AnalyticsClient& client() { return AnalyticsClient::sharedClient(); }
    std::filesystem::path folder() const { return dataDir() / "Library" / "Caches" / "analytics"; }

    std::vector<nlohmann::json> fileLines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(folder() / "events.jsonl");
        for (std::string line; std::getline(in, line);) {
            out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }

    static size_t logLinesContaining(const std::string& fragment) {
        size_t n = 0;
        for (const auto& line : Log::lines()) {
            n += line.find(fragment) != std::string::npos;
        }
        return n;
    }
};

TEST_F(AnalyticsClientTest, EachEventIsAppendedAsOneJSONLine) {
    client().logEvent("Too Early");  // before the session: dropped
    client().startSession("ABCDEFGHIJ0123456789");
    client().logEvent("Info Screen Shown");
    loop().advance(1.5);
    client().setLatestLocation(51.5, -0.125, 65.0f, 10.5f);
    client().logEvent("Search Completed", {{"query", "caf\xc3\xa9 \"x\""}});

    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"name": "Info Screen Shown", "parameters": {},
        "time": "2015-06-01T12:00:00Z", "location": null})"));
    EXPECT_EQ(lines[1],
              nlohmann::json::parse(R"({"name": "Search Completed", "parameters": {"query": "café \"x\""},
        "time": "2015-06-01T12:00:01.500Z",
        "location": {"latitude": 51.5, "longitude": -0.125, "horizontalAccuracy": 65.0, "verticalAccuracy": 10.5}})"));
    EXPECT_EQ(client().eventNames(), (std::vector<std::string>{"Info Screen Shown", "Search Completed"}));
    EXPECT_FALSE(Log::contains("ABCDEFGHIJ0123456789"));
}

TEST_F(AnalyticsClientTest, AnEmptyKeyRecordsNothing) {
    client().startSession("");
    client().logEvent("Compass Tapped");
    EXPECT_FALSE(client().isRecording());
    EXPECT_TRUE(client().events().empty());
    EXPECT_FALSE(std::filesystem::exists(folder() / "events.jsonl"));
    EXPECT_EQ(logLinesContaining("no analytics application key"), 1u);
}

TEST_F(AnalyticsClientTest, AnUnwritableFolderKeepsEventsUntilAWriteSucceeds) {
    std::filesystem::create_directories(folder().parent_path());
    std::ofstream(folder()) << "in the way";  // the folder's path is a file
    client().startSession("KEY");
    client().logEvent("Bookmark Created");
    client().logEvent("Traffic Layer Shown");
    EXPECT_EQ(client().events().size(), 2u);
    EXPECT_EQ(client().unwrittenCount(), 2u);
    EXPECT_EQ(logLinesContaining("could not write analytics events"), 1u) << "logged once, not per event";

    std::filesystem::remove(folder());
    client().logEvent("Directions Fetched");
    EXPECT_EQ(client().unwrittenCount(), 0u);
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["name"], "Bookmark Created");
    EXPECT_EQ(lines[2]["name"], "Directions Fetched");
}

TEST_F(AnalyticsClientTest, AppendsToWhatEarlierLaunchesWrote) {
    client().startSession("KEY");
    client().logEvent("Photo Gallery Opened");
    relaunch();
    AnalyticsClient::resetSharedClient();
    client().startSession("KEY");
    client().logEvent("Web Viewer Loaded");
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["name"], "Web Viewer Loaded");
    EXPECT_EQ(client().events().size(), 1u);
}

}  // namespace
