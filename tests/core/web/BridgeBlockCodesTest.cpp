#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/web/LXBridgeBlockCodes.h"

namespace {

TEST(BridgeBlockCodesTest, CodesAreFiveNumbersFrom10To98) {
    LXBridgeBlockCodes codes(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string code = codes.draw(nullptr);
        ASSERT_EQ(code.size(), 10u) << code;
        for (size_t at = 0; at < 10; at += 2) {
            int number = std::stoi(code.substr(at, 2));
            EXPECT_GE(number, 10) << code;
            EXPECT_LE(number, 98) << code;
            seen.insert(number);
        }
    }
    // Every number of the range turns up: both ends are reachable.
    EXPECT_EQ(seen.size(), 89u);
}

TEST(BridgeBlockCodesTest, ACodeInUseIsDrawnAgainAndASeedRepeatsTheSequence) {
    LXBridgeBlockCodes first(42);
    LXBridgeBlockCodes second(42);
    std::string a = first.draw(nullptr);
    EXPECT_EQ(second.draw(nullptr), a);

    LXBridgeBlockCodes third(42);
    int asked = 0;
    std::string b = third.draw([&](const std::string& code) {
        ++asked;
        return code == a;
    });
    EXPECT_NE(b, a);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(b, first.draw(nullptr));
}

}  // namespace
