#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/foundation/DistinctNames.h"

namespace {

// Names handed out are the first free number, as a search from 2 would
// find; the lookups stay linear in the names, whatever number of them
// share one, and however many numbered ones were taken before.
TEST(DistinctNamesTest, NumbersEachCollisionInLinearLookups) {
    std::set<std::string> taken = {"Home", "Home 2", "Home 4", "Work", "Work 2 2"};
    constexpr int kNumbered = 1000;  // "k 2" ... "k 1001", taken before any "k" is numbered
    for (int n = 2; n < kNumbered + 2; ++n) {
        taken.insert(fmt::format("k {}", n));
    }
    taken.insert("k");
    size_t lookups = 0;
    DistinctNames names([&](const std::string& name) {
        ++lookups;
        return taken.count(name) > 0;
    });
    auto take = [&](const std::string& name) {
        std::string given = names.distinct(name);
        EXPECT_TRUE(taken.insert(given).second) << given;
        return given;
    };

    EXPECT_EQ(take("Home"), "Home 3");
    EXPECT_EQ(take("Home"), "Home 5");
    EXPECT_EQ(take("Home 2"), "Home 2 2");
    EXPECT_EQ(take("Work 2"), "Work 2");
    EXPECT_EQ(take("Work 2"), "Work 2 3");
    EXPECT_EQ(take("New"), "New");

    constexpr int kSame = 16000;
    lookups = 0;
    for (int i = 0; i < kSame; ++i) {
        ASSERT_EQ(take("k"), fmt::format("k {}", kNumbered + 2 + i));
    }
    // One lookup of "k" and one of its number each, and each name taken before skipped once;
    // a search from 2 would make some 16,000² / 2.
    EXPECT_LE(lookups, 2u * kSame + kNumbered);
}

}  // namespace
