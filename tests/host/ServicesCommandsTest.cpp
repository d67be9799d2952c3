#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "platform/net/HostMap.h"
#include "platform/settings/Settings.h"
#include "tests/host/HostScenarioTest.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/WayfelTest.h"

namespace {

class ServicesCommandsTest : public HostScenarioTest {
protected:
    std::vector<std::string> linesStarting(const std::string& prefix) const {
        std::istringstream lines(out.str());
        std::vector<std::string> found;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line.substr(prefix.size()));
            }
        }
        return found;
    }
};

TEST_F(ServicesCommandsTest, RunsAgainstTheStandInsGetTheDemosTestKeys) {
    const struct {
        bool interactive;
        bool settingsFile;
        bool generated;
    } cases[] = {
        {false, false, true},
        {true, false, true},
        {false, true, false},
    };
    for (const auto& c : cases) {
        Settings::resetShared();
        HostOptions options;
        options.dataDir = dataDir().string();
        options.interactive = c.interactive;
        if (!c.interactive) {
            std::ofstream(dataDir() / "empty.txt").flush();
            options.scenario = (dataDir() / "empty.txt").string();
        }
        if (c.settingsFile) {
            std::ofstream(dataDir() / "settings.json") << R"({"edition0.appID": "912345678"})";
            options.settings = (dataDir() / "settings.json").string();
        }
        Host host(out, err);
        std::string error;
        ASSERT_TRUE(host.boot(options, &error)) << error;
        EXPECT_EQ(host.standIns() != nullptr, !c.settingsFile);
        std::string sdkKey = Settings::shared().valueOr("edition0.googleSDKKey", "");
        EXPECT_EQ(sdkKey.rfind("DEMO", 0) == 0, c.generated) << sdkKey;
        EXPECT_EQ(Settings::shared().valueOr("hotels.signingSecret", "").size(), c.generated ? 48u : 0u);
        LXResetProcessState();
    }
}

TEST_F(ServicesCommandsTest, TheServicesAreDrivenAndReadFromTheHost) {
    std::ofstream(dataDir() / "people.json") << R"({"people": [
        {"firstName": "Ada", "lastName": "Byron", "addresses": [{"street": "10 Downing St", "city": "London", "countryCode": "gb"}]},
        {"firstName": "Bo"}]})";
    const std::string page = "http://www.wayfel.test/";
    int code = runScenario(
        "defaults set \"Show How To Details\" true\nlaunch\nwait 1\n"
        "contacts " +
        (dataDir() / "people.json").string() +
        "\n"
        "contacts-access granted\n"
        "match-contacts lond\n"
        "dump contacts\n"
        "open-webviewer " +
        page +
        "\n"
        "wait 1\n"
        "dump webviewer\n"
        "web-link file:///etc/hostname\n"
        "wait 1\n"
        "dump webviewer\n"
        "web-link https://maps.google.com/maps?daddr=Somerset+House\n"
        "wait 2\n"
        "dump webviewer\n"
        "ask hotel WFPBzCTI0kmyMpcUk06IDqQ \"Tallow Bank House Hotel\" 51.51,-0.13\n"
        "standin fail /hotels/v1/match 500\n"
        "ask hotel WFPIa15h5T24ojHCSS0ASV9 \"The Underhill Hotel\" 51.52,-0.1\n"
        "standin clear\n"
        "dump hotels\n"
        "mail-accounts off\n"
        "dump composer\n"
        "dump rating\n");
    ASSERT_EQ(code, 0) << err.str();
    EXPECT_EQ(linesStarting("contacts: "),
              std::vector<std::string>{R"([{"address":"10 Downing St, London","fullName":"Ada Byron"}])"});
    auto contacts = dumps("contacts");
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0]["access"], "authorized");
    EXPECT_EQ(contacts[0]["people"].size(), 2u);
    EXPECT_EQ(contacts[0]["contacts"].size(), 2u);

    auto viewer = dumps("webviewer");
    ASSERT_EQ(viewer.size(), 3u);
    EXPECT_EQ(viewer[0]["title"], "Success");
    EXPECT_EQ(viewer[0]["spinner"], false);
    EXPECT_EQ(viewer[1]["page"], page) << "a file link is not followed";
    EXPECT_EQ(viewer[1]["title"], "Success");
    EXPECT_EQ(viewer[2]["shown"], false) << "the directions link closed it";

    auto answers = linesStarting("answer hotel: ");
    ASSERT_EQ(answers.size(), 2u);
    nlohmann::json offers = nlohmann::json::parse(answers[0]);
    EXPECT_EQ(offers["success"], true);
    EXPECT_EQ(offers["offers"].size(), 2u);
    EXPECT_EQ(answers[1], R"({"success":false})");
    auto hotels = dumps("hotels");
    ASSERT_EQ(hotels.size(), 1u);
    EXPECT_EQ(hotels[0]["cache"].size(), 1u) << "the failed place keeps no entry";
    EXPECT_EQ(hotels[0]["limiter"]["count"], 2);

    auto composer = dumps("composer");
    ASSERT_EQ(composer.size(), 1u);
    EXPECT_EQ(composer[0]["canSendMail"], false);
    auto rating = dumps("rating");
    ASSERT_EQ(rating.size(), 1u);
    EXPECT_EQ(rating[0]["useCount"], 1);
    EXPECT_EQ(rating[0]["conditions"]["met"], false);
}

TEST_F(ServicesCommandsTest, ThePlaceIsSharedFromTheBubbleMenuThroughTheSheets) {
    int code = runScenario(
        "defaults set \"Show How To Details\" true\nlaunch\nwait 1\n"
        "edition sibling\nwait 1\nalert Done\nwait 1\n"
        "ask search cafe\nwait 1\ntap-marker \"Tallow Bank Coffee House\"\nwait 1\n"
        "tap-infowindow\nwait 1\ntap LXExpandedInfoWindowButton \"Share\"\nwait 1\n"
        "tap LXExpandedInfoWindowButton \"Copy Link\"\nwait 1\ndump pasteboard\n"
        "tap-infowindow\nwait 1\ntap LXExpandedInfoWindowButton \"Share\"\nwait 1\n"
        "tap LXExpandedInfoWindowButton \"Twitter\"\nwait 1\ndump composer\n"
        "compose-result failed\n");
    ASSERT_EQ(code, 2) << "a social sheet has no failure";
    EXPECT_NE(err.str().find("compose-result: a social sheet is only posted (sent) or cancelled"),
              std::string::npos)
        << err.str();
    auto pasteboard = dumps("pasteboard");
    ASSERT_EQ(pasteboard.size(), 1u);
    const std::string link = pasteboard[0]["string"];
    EXPECT_EQ(link.rfind("https://maps.google.com/maps?q=", 0), 0u) << link;
    EXPECT_NE(link.find("%28Tallow%20Bank%20Coffee%20House%20"), std::string::npos) << link;
    auto composer = dumps("composer");
    ASSERT_EQ(composer.size(), 1u);
    EXPECT_EQ(composer[0]["sheet"]["service"], "twitter");
    EXPECT_EQ(composer[0]["sheet"]["urls"], nlohmann::json::array({link}));

    out.str("");
    err.str("");
    LXResetProcessState();
    // The same device: the sibling edition's help has been seen.
    code = runScenario(
        "defaults set \"Show How To Details\" true\nlaunch\nwait 1\n"
        "edition sibling\nwait 1\n"
        "ask search cafe\nwait 1\ntap-marker \"Tallow Bank Coffee House\"\nwait 1\n"
        "messages off\nsocial facebook off\n"
        "tap-infowindow\nwait 1\ntap LXExpandedInfoWindowButton \"Share\"\nwait 1\n"
        "tap LXExpandedInfoWindowButton \"Facebook\"\nalert OK\n"
        "tap LXExpandedInfoWindowButton \"Message\"\nalert OK\n"
        "messages on\ntap LXExpandedInfoWindowButton \"Message\"\nwait 1\n"
        "compose-result sent\nwait 1\ndump composer\ndump alerts\n");
    ASSERT_EQ(code, 0) << err.str();
    composer = dumps("composer");
    ASSERT_EQ(composer.size(), 1u);
    EXPECT_EQ(composer[0]["social"]["facebook"], false);
    ASSERT_EQ(composer[0]["messages"].size(), 1u);
    EXPECT_EQ(composer[0]["message"], nullptr);
    std::vector<std::string> messages;
    const auto alerts = dumps("alerts");
    ASSERT_EQ(alerts.size(), 1u);
    for (const auto& alert : alerts[0]["history"]) {
        messages.push_back(alert["message"]);
    }
    EXPECT_NE(std::find(messages.begin(), messages.end(), "No Facebook account is set up on this device."),
              messages.end());
}

TEST_F(ServicesCommandsTest, BadArgumentsGetClearMessages) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"contacts\n", "usage: contacts FILE"},
        {"contacts /no/such/file.json\n",
         "contacts /no/such/file.json: open /no/such/file.json: No such file"},
        {"contacts-access maybe\n", "usage: contacts-access granted|denied|error|none"},
        {"mail-accounts maybe\n", "usage: mail-accounts on|off"},
        {"composer sent\n", "composer: no mail composer is showing"},
        {"composer posted\n", "usage: composer sent|saved|cancelled|failed"},
        {"web-link https://example.com/\n", "web-link: the in-app web viewer is not showing"},
        {"ask hotel x\n", "usage: ask hotel PLACE_ID NAME LAT,LNG"},
        {"ask hotel x y 51.5,-0.1\n", "ask hotel: the app is not running"},
        {"standin fail /x teapot\n", "standin fail: STATUS is an HTTP status"},
        {"standin wobble\n", "usage: standin fail PATH STATUS"},
        {"social myspace on\n", "usage: social facebook|twitter on|off"},
        {"messages maybe\n", "usage: messages on|off"},
        {"compose-result posted\n", "usage: compose-result sent|cancelled|failed"},
        {"compose-result sent\n", "compose-result: no composer or share sheet is showing"},
        {"details share fax\n",
         "usage: details next|previous | details share facebook|twitter|mail|message|copy"},
        {"details share copy\n", "details: place details are not on show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        err.str("");
        LXResetProcessState();
        EXPECT_EQ(runScenario(c.script), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

TEST_F(ServicesCommandsTest, TheSharingRowsButtonsAreTappedByWhatTheyDo) {
    ASSERT_EQ(runOnHost("ask search \"Tallow Bank House Hotel\"\nwait 1\n"
                        "tap-marker \"Tallow Bank House Hotel\"\nwait 1\ntap-infowindow right\nwait 3\n"
                        "dump details\n"
                        "details share copy\nwait 1\ndump pasteboard\ndump notices\n"
                        "details share twitter\nwait 1\ndump composer\ncompose-result cancelled\nwait 1\n"
                        "mail-accounts off\ndetails share mail\nwait 1\ndump alerts\n"),
              0)
        << err.str();
    const nlohmann::json details = lastDump("details");
    bool arrows = false;  // the offer rows' disclosure arrows, by name
    for (const auto& row : details["rows"]) {
        if (row["class"] == "LXPlaceDetailsHotelBookingView") {
            arrows = std::count(row["icons"].begin(), row["icons"].end(), "next_route_step") == 2;
        }
    }
    EXPECT_TRUE(arrows) << details["rows"];
    const std::string link = lastDump("pasteboard")["string"];
    EXPECT_NE(link.find("%28Tallow%20Bank%20House%20Hotel"), std::string::npos) << link;
    EXPECT_EQ(lastDump("notices")[0]["type"], "success");
    EXPECT_EQ(lastDump("composer")["sheet"]["service"], "twitter");
    EXPECT_EQ(lastDump("alerts")["visible"].back()["message"], "No email account is set up on this device.");
}

TEST_F(ServicesCommandsTest, AHungRequestWaitsOnTheClockWhileTheRunGoesOn) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runScenario(helpSeenCommands() +
                          "standin hang /page/main.js\nlaunch\nwait 1\ndump bridge\n"
                          "standin release\nwait 1\ndump bridge\n"
                          "standin hang /hotels/v1/match\n"
                          "ask hotel WFPBzCTI0kmyMpcUk06IDqQ \"Tallow Bank House Hotel\" 51.51,-0.13\n"
                          "wait 19.9\necho still waiting\nwait 0.1\ndump standin-requests\n"),
              0)
        << err.str();
    // The page's last script held: the page is loading, and loads once it is let go.
    const auto bridge = dumps("bridge");
    ASSERT_EQ(bridge.size(), 2u);
    EXPECT_EQ(bridge[0]["loading"], true);
    EXPECT_EQ(bridge[0]["loaded"], false);
    EXPECT_EQ(bridge[1]["loaded"], true);
    // The hotel request ends at its own 20 s timeout, on the clock; it never reached the stand-ins.
    const std::string printed = out.str();
    const size_t waiting = printed.find("still waiting\n");
    ASSERT_NE(waiting, std::string::npos);
    EXPECT_NE(printed.find("answer hotel: {\"success\":false}", waiting), std::string::npos) << printed;
    const nlohmann::json requests = lastDump("standin-requests")["requests"];
    for (const auto& request : requests) {
        EXPECT_NE(request["path"], "/hotels/v1/match");
    }
    // Nothing waited in real time for the held requests (their timeouts are 60 s and 20 s).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

TEST_F(ServicesCommandsTest, ARunAgainstTheStandInsNeverLeavesThisMachine) {
    ASSERT_EQ(
        runOnHost("open-webviewer https://example.com/\nwait 1\ndump webviewer\ntap UIButton \"\u00d7\"\n"
                  "wait 1\nask search \"Tallow Bank House Hotel\"\nwait 1\n"
                  "tap-marker \"Tallow Bank House Hotel\"\nwait 1\ntap-infowindow right\nwait 3\n"
                  "tap UILabel \"Website\"\nwait 2\ndump webviewer\ndump log\n"),
        0)
        << err.str();
    // Refused at once, before any name was looked up.
    EXPECT_EQ(HostMap::shared().takeRefusals(), std::vector<std::string>{"example.com:443"});
    const auto viewer = dumps("webviewer");
    ASSERT_EQ(viewer.size(), 2u);
    EXPECT_EQ(viewer[0]["loading"], false);
    EXPECT_EQ(viewer[0]["title"], "");
    const std::vector<std::string> log = lastDump("log");
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) {
                               return line.find(
                                          "refusing a connection to example.com:443: only this machine "
                                          "is reachable") != std::string::npos;
                           }),
              log.end());
    // The maker's redirect, on the maker's domain, is the stand-ins'.
    EXPECT_EQ(viewer[1]["title"], "Redirect");
    EXPECT_EQ(viewer[1]["page"].get<std::string>().rfind("http://wayfel.test/redirect?url=", 0), 0u)
        << viewer[1];
}

}  // namespace
