#include <string>

#include <gtest/gtest.h>

#include "core/settings/LXGeneratedSettings.h"

namespace {

TEST(DemoSettingsTest, GeneratedValuesHaveTheFormsTheAppExpects) {
    auto values = LXGeneratedSettings();
    for (const char* e : {"edition0", "edition1"}) {
        std::string edition = e;
        EXPECT_EQ(values[edition + ".appID"].size(), 9u);
        EXPECT_EQ(values[edition + ".analyticsKey"].size(), 20u);
        EXPECT_EQ(values[edition + ".googleSDKKey"].size(), 39u);
        EXPECT_EQ(values[edition + ".googleBrowserKey"].size(), 39u);
        EXPECT_EQ(values[edition + ".googleStreetViewSecret"].size(), 28u);
        EXPECT_EQ(values[edition + ".googleStreetViewSecret"].back(), '=');
    }
}

}  // namespace
