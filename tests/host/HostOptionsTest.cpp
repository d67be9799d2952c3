#include <gtest/gtest.h>

#include "host/HostOptions.h"

namespace {

TEST(HostOptionsTest, ParsesValuesInBothFormsAndTheScenario) {
    std::string error;
    auto options = HostOptions::parse({"--device", "ipad", "--bundle-id=com.Tamsworth.Corvane", "--now",
                                       "2015-06-01T08:00:00Z", "--keep", "--script-seconds=600", "trip.txt"},
                                      &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(*options->device, "ipad");
    EXPECT_EQ(*options->bundleId, "com.Tamsworth.Corvane");
    EXPECT_EQ(*options->now, "2015-06-01T08:00:00Z");
    EXPECT_EQ(*options->scenario, "trip.txt");
    EXPECT_FALSE(options->interactive);
    EXPECT_TRUE(options->keep);
    EXPECT_EQ(*options->scriptSeconds, 600);
    EXPECT_FALSE(HostOptions::parse({}, &error)->keep);
    EXPECT_FALSE(HostOptions::parse({}, &error)->scriptSeconds);
}

TEST(HostOptionsTest, RejectsWhatItCannotUse) {
    const std::vector<std::vector<std::string>> bad = {
        {"--locale"},
        {"--colour", "red"},
        {"a.txt", "b.txt"},
        {"--interactive", "a.txt"},
        // It names the preferences file: nothing that reaches another path.
        {"--bundle-id", "../../outside"},
        {"--bundle-id=/tmp/elsewhere"},
        {"--script-seconds"},
        {"--script-seconds", "0"},
        {"--script-seconds", "-5"},
        {"--script-seconds", "ten"},
        {"--script-seconds=10s"},
        {"--script-seconds", "inf"},
        {"--script-seconds", "nan"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(HostOptions::parse(args, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
