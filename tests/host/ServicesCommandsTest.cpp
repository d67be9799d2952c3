#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "platform/settings/Settings.h"
#include "tests/host/HostScenarioTest.h"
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        err.str("");
        LXResetProcessState();
        EXPECT_EQ(runScenario(c.script), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

}  // namespace
