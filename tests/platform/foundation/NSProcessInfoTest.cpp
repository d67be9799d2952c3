#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSProcessInfo.h"

namespace {

TEST(NSProcessInfoTest, UniqueTextsNeverRepeatAndASeedRepeatsTheSequence) {
    NSProcessInfo& info = NSProcessInfo::processInfo();
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}-[0-9]+-[0-9A-F]{16}");
    // From several threads at once, as any thread may ask.
    std::vector<std::vector<std::string>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& texts : drawn) {
        threads.emplace_back([&info, &texts] {
            for (int i = 0; i < 200; ++i) {
                texts.push_back(info.globallyUniqueString());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> unique;
    for (const auto& texts : drawn) {
        for (const auto& text : texts) {
            EXPECT_TRUE(std::regex_match(text, form)) << text;
            unique.insert(text);
        }
    }
    EXPECT_EQ(unique.size(), 800u);

    NSProcessInfo::setSeed(42);
    const std::string first = info.globallyUniqueString();
    const std::string second = info.globallyUniqueString();
    NSProcessInfo::setSeed(42);
    EXPECT_EQ(info.globallyUniqueString(), first);
    EXPECT_EQ(info.globallyUniqueString(), second);
    EXPECT_NE(first, second);
    NSProcessInfo::setSeed(43);
    EXPECT_NE(info.globallyUniqueString(), first);
}

}  // namespace
