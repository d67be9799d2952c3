#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

namespace {

class SettingsTest : public WayfelTest {
protected:
    std::filesystem::path writeFile(const std::string& text) {
        auto path = dataDir() / "settings.json";
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(SettingsTest, FileThenEnvironmentWhichWins) {
    std::string error;
    ASSERT_TRUE(Settings::shared().loadFile(
        writeFile(R"({"edition0.appID": "123456789", "edition0.googleSDKKey": "from-file"})"), &error))
        << error;
    setenv("WAYFEL_EDITION0_GOOGLESDKKEY", "from-env", 1);
    Settings::shared().loadEnvironment();
    unsetenv("WAYFEL_EDITION0_GOOGLESDKKEY");
    EXPECT_EQ(Settings::shared().value("edition0.appID"), "123456789");
    EXPECT_EQ(Settings::shared().value("edition0.googleSDKKey"), "from-env");
    EXPECT_EQ(Settings::environmentName("edition1.googleStreetViewSecret"), "WAYFEL_EDITION1_GOOGLESTREETVIEWSECRET");
}

TEST_F(SettingsTest, BadFilesAreRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "must hold one JSON object"},
        {"[1,2]", "must hold one JSON object"},
        {R"({"edition0.appID": 123})", "\"edition0.appID\" must be a text"},
    };
    for (const auto& [text, why] : cases) {
        std::string error;
        EXPECT_FALSE(Settings::shared().loadFile(writeFile(text), &error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(Settings::shared().loadFile(dataDir() / "absent.json", &error));
    // A folder in the file's place is refused, not thrown out of the reader.
    EXPECT_FALSE(Settings::shared().loadFile(dataDir(), &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(Settings::shared().value("edition0.appID"));
}

TEST_F(SettingsTest, MissingRequiredValueIsLoggedOnceAndSecretsNeverShow) {
    EXPECT_FALSE(Settings::shared().require("edition0.googleStreetViewSecret", "street-level images"));
    EXPECT_FALSE(Settings::shared().require("edition0.googleStreetViewSecret", "street-level images"));
    int mentions = 0;
    for (const auto& line : Log::lines()) {
        mentions += line.find("edition0.googleStreetViewSecret") != std::string::npos;
    }
    EXPECT_EQ(mentions, 1);
    EXPECT_TRUE(Log::contains("street-level images is disabled"));

    Settings::shared().set("edition0.googleStreetViewSecret", "c2VjcmV0LXNlY3JldC1zZWNyZXQ=");
    Settings::shared().set("edition0.supportEmail", "help@example.invalid");
    Settings::shared().set("hosts.page.password", "hunter2");
    std::string description = Settings::shared().publicDescription().dump();
    EXPECT_EQ(description.find("c2VjcmV0"), std::string::npos);
    EXPECT_EQ(description.find("hunter2"), std::string::npos);
    EXPECT_NE(description.find("help@example.invalid"), std::string::npos);
    EXPECT_NE(description.find("edition0.googleStreetViewSecret"), std::string::npos);
}

TEST(SettingsSecretKeys, ClassifiesByTheLastPartOfTheKey) {
    EXPECT_TRUE(Settings::isSecretKey("edition0.googleBrowserKey"));
    EXPECT_TRUE(Settings::isSecretKey("edition1.googleStreetViewSecret"));
    EXPECT_TRUE(Settings::isSecretKey("page.password"));
    EXPECT_FALSE(Settings::isSecretKey("edition0.appID"));
    EXPECT_FALSE(Settings::isSecretKey("hosts.page"));
    EXPECT_FALSE(Settings::isSecretKey("keys.supportEmail"));
}

}  // namespace
