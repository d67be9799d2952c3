#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/device/DeviceProfile.h"

namespace {

TEST(DeviceProfileTest, BundledDevicesLoad) {
    for (std::string_view name : DeviceProfile::kBundledDevices) {
        std::string error;
        auto device = DeviceProfile::load(std::string(name), &error);
        ASSERT_TRUE(device) << name << ": " << error;
        EXPECT_GT(device->screenWidth, 0);
    }
    std::string error;
    EXPECT_EQ(DeviceProfile::load("ipad", &error)->idiom, DeviceIdiom::Pad);
    // A name that isn't bundled is the user's mistake: said so, with the names there are, and no
    // path of where the devices are installed.
    EXPECT_FALSE(DeviceProfile::load("ipone", &error));
    EXPECT_EQ(error,
              "unknown device \"ipone\": the bundled devices are iphone, iphone-plus, iphone-se, ipad, "
              "ipad-pro; a device file is given by its path");
    // A folder given as the device file is refused, not thrown out of the reader.
    EXPECT_FALSE(DeviceProfile::load(std::filesystem::temp_directory_path().string() + "/", &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(DeviceProfileTest, ApplyChecksKeysAndTypesAndKeepsTheOldProfileOnError) {
    DeviceProfile device;
    std::string error;
    EXPECT_TRUE(device.apply({{"idiom", "unspecified"}, {"localeIdentifier", "de_AT"}}, &error)) << error;
    EXPECT_EQ(device.idiom, DeviceIdiom::Unspecified);
    const std::pair<nlohmann::json, const char*> bad[] = {
        {{{"idiom", "watch"}}, "idiom"},
        {{{"scale", "two"}}, "\"scale\""},
        {{{"screenWidth", -1}}, "positive"},
        {{{"screenHeight", 1e20}}, "at most 10000 points"},
        {{{"scale", 1e300}}, "at most 8"},
        {{{"colour", "red"}}, "unknown device key \"colour\""},
        // It names the preferences file: nothing that reaches another path.
        {{{"bundleIdentifier", "../../outside"}}, "\"bundleIdentifier\" may hold only"},
        {{{"bundleIdentifier", "com/example"}}, "\"bundleIdentifier\" may hold only"},
        {{{"bundleIdentifier", "com.example app"}}, "\"bundleIdentifier\" may hold only"},
        {{{"bundleIdentifier", std::string(156, 'a')}}, "\"bundleIdentifier\" may hold only"},
        {nlohmann::json::array(), "one JSON object"},
    };
    for (const auto& [json, why] : bad) {
        error.clear();
        EXPECT_FALSE(device.apply(json, &error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    EXPECT_EQ(device.localeIdentifier, "de_AT");
    EXPECT_EQ(device.scale, 2);
    for (const char* identifier : {"com.Tamsworth.Wayfel-", "com.example.App-2", ""}) {
        EXPECT_TRUE(device.apply({{"bundleIdentifier", identifier}}, &error)) << identifier << ": " << error;
    }
}

// The sandbox's folders are the user's alone; ones an earlier version made
// open to others are narrowed.
TEST(DeviceProfileTest, TheSandboxIsTheUsersAlone) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "wayfel-device-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    DeviceProfile device;
    device.dataDir = fs::path(pattern) / "data";
    const mode_t umaskBefore = ::umask(022);
    fs::create_directories(device.documentsDir());
    fs::permissions(device.documentsDir(), fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
    EXPECT_TRUE(device.createFolders());
    ::umask(umaskBefore);
    for (const auto& folder : {device.documentsDir(), device.libraryDir(), device.preferencesDir(),
                               device.cachesDir(), device.tmpDir()}) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    }
    fs::remove_all(pattern);
}

TEST(DeviceProfileTest, CountryAndLanguageComeFromTheLocaleUnlessGiven) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"en_GB", "", "GB", "en"},   {"zh_Hans_CN", "", "CN", "zh"},
        {"es_419", "", "419", "es"}, {"de_DE@calendar=buddhist", "", "DE", "de"},
        {"fr", "", "", "fr"},        {"en_US", "IE", "IE", "en"},
    };
    for (const auto& [locale, country, expectedCountry, language] : cases) {
        DeviceProfile device;
        device.localeIdentifier = locale;
        device.countryCode = country;
        EXPECT_EQ(device.effectiveCountryCode(), expectedCountry) << locale;
        EXPECT_EQ(device.languageCode(), language) << locale;
    }
}

}  // namespace
