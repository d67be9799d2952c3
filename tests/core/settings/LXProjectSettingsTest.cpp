#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "core/settings/LXProjectSettings.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "tests/support/WayfelTest.h"

namespace {

constexpr const char* kMainEdition = "com.Tamsworth.Wayfel-";
constexpr const char* kSiblingEdition = "com.Tamsworth.Corvane";

struct EditionValue {
    const char* name;
    std::string (*read)();
};

const EditionValue kEditionValues[] = {
    {"appID", &LXProjectSettings::appID},
    {"analyticsKey", &LXProjectSettings::analyticsKey},
    {"googleSDKKey", &LXProjectSettings::googleSDKKey},
    {"googleBrowserKey", &LXProjectSettings::googleBrowserKey},
    {"googleStreetViewSecret", &LXProjectSettings::googleStreetViewSecret},
    {"supportEmail", &LXProjectSettings::supportEmail},
};

class LXProjectSettingsTest : public WayfelTest {
protected:
    void useBundleIdentifier(const std::string& identifier) {
        changeDevice([&](DeviceProfile& d) { d.bundleIdentifier = identifier; });
    }
    void useSystemVersion(const std::string& version) {
        changeDevice([&](DeviceProfile& d) { d.systemVersion = version; });
    }
};

}  // namespace

TEST_F(LXProjectSettingsTest, EditionComesFromTheExactBundleIdentifier) {
    const std::pair<const char*, int32_t> cases[] = {
        {kMainEdition, 0},
        {kSiblingEdition, 1},
        {"com.Tamsworth.Wayfel", 0},  // without the trailing hyphen: neither constant
        {"", 0},
        {"com.Tamsworth.Wayfel-dev", 0},
        {"com.tamsworth.corvane", 0},  // case-sensitive
        {"com.Tamsworth.Corvane ", 0},
        {"com.Tamsworth.Corvane.beta", 0},
    };
    for (const auto& [identifier, mode] : cases) {
        useBundleIdentifier(identifier);
        EXPECT_EQ(LXProjectSettings::appMode(), mode) << "\"" << identifier << "\"";
        EXPECT_TRUE(LXProjectSettings::appModeIsEqual(mode)) << identifier;
        EXPECT_FALSE(LXProjectSettings::appModeIsEqual(1 - mode)) << identifier;
        EXPECT_FALSE(LXProjectSettings::appModeIsEqual(2)) << identifier;
    }
}

TEST_F(LXProjectSettingsTest, EachEditionReadsItsOwnSettings) {
    for (const auto& value : kEditionValues) {
        Settings::shared().set(std::string("edition0.") + value.name, std::string("main-") + value.name);
        Settings::shared().set(std::string("edition1.") + value.name, std::string("sibling-") + value.name);
    }
    const std::pair<const char*, const char*> editions[] = {
        {kMainEdition, "main-"}, {kSiblingEdition, "sibling-"}, {"com.example.dev", "main-"}};
    for (const auto& [identifier, prefix] : editions) {
        useBundleIdentifier(identifier);
        for (const auto& value : kEditionValues) {
            EXPECT_EQ(value.read(), std::string(prefix) + value.name) << identifier;
        }
    }
    EXPECT_FALSE(Log::contains("is not set"));
}

TEST_F(LXProjectSettingsTest, AppNameIsTheEditionsLocalisedName) {
    useBundleIdentifier(kMainEdition);
    EXPECT_EQ(LXProjectSettings::appName(), NSBundle::mainBundle().localizedStringForKey("APP_NAME_WAYFEL"));
    useBundleIdentifier(kSiblingEdition);
    EXPECT_EQ(LXProjectSettings::appName(), NSBundle::mainBundle().localizedStringForKey("APP_NAME_VELMORA"));
}

TEST_F(LXProjectSettingsTest, MissingValuesAreEmptyAndMissingKeysAreLoggedOnce) {
    useBundleIdentifier(kSiblingEdition);
    Settings::shared().set("edition1.googleStreetViewSecret", "");
    for (const auto& value : kEditionValues) {
        EXPECT_EQ(value.read(), "") << value.name;
    }
    EXPECT_EQ(LXProjectSettings::googleStreetViewSecret(), "");

    for (const char* key : {"edition1.analyticsKey", "edition1.googleSDKKey", "edition1.googleBrowserKey"}) {
        EXPECT_TRUE(Log::contains(key)) << key;
    }
    size_t secretLines = 0;
    for (const auto& line : Log::lines()) {
        secretLines += line.find("edition1.googleStreetViewSecret") != std::string::npos;
    }
    EXPECT_EQ(secretLines, 1u);
    EXPECT_FALSE(Log::contains("edition0."));
}

TEST_F(LXProjectSettingsTest, SwitchesAreConstantInBothEditions) {
    for (const char* identifier : {kMainEdition, kSiblingEdition}) {
        useBundleIdentifier(identifier);
        EXPECT_TRUE(LXProjectSettings::shouldUseTranslucentElements());
        EXPECT_TRUE(LXProjectSettings::shouldUseExtendedFeatures());
        const std::pair<int32_t, bool> features[] = {{0, true},  {1, true},          {-1, false},
                                                     {2, false}, {INT32_MIN, false}, {INT32_MAX, false}};
        for (const auto& [feature, used] : features) {
            EXPECT_EQ(LXProjectSettings::shouldUseUndocumentedFeature(feature), used) << feature;
        }
    }
}

TEST_F(LXProjectSettingsTest, BlurNeedsSystemVersionEightByNumericComparison) {
    const std::pair<const char*, bool> cases[] = {
        {"8.0", true}, {"8.0.1", true}, {"10.3", true}, {"9.3.5", true}, {"7.1.2", false}, {"7.1", false},
    };
    for (const auto& [version, blur] : cases) {
        useSystemVersion(version);
        EXPECT_EQ(LXProjectSettings::shouldBlurTranslucentElements(), blur) << version;
    }
}
