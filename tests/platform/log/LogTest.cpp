#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(LogTest, LinesStartWithTheFunctionAndLine) {
    Log::setSyslogEnabled(false);
    Log::clear();
    int line = __LINE__ + 1;
    LXLog("could not read {}", "Bookmarks");
    LXLogDebug("redrawn {} times", 3);  // debug lines are kept alike, only the system log skips them
    auto lines = Log::lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "LogTest_LinesStartWithTheFunctionAndLine_Test::TestBody [Line " + std::to_string(line) +
                            "] could not read Bookmarks");
    EXPECT_EQ(lines[1], "LogTest_LinesStartWithTheFunctionAndLine_Test::TestBody [Line " +
                            std::to_string(line + 1) + "] redrawn 3 times");
}

TEST(LogTest, FunctionNamesDropReturnTypesAndParameters) {
    const std::pair<const char*, const char*> cases[] = {
        {"static int LXProjectSettings::appMode()", "LXProjectSettings::appMode"},
        {"std::optional<std::__cxx11::basic_string<char> > NSUserDefaults::stringForKey(const string&) const",
         "NSUserDefaults::stringForKey"},
        {"void {anonymous}::flush()::<lambda()>", "flush"},
        {"std::map<int, int> f(std::pair<int, int>)", "f"},
        {"main", "main"},
    };
    for (const auto& [pretty, expected] : cases) {
        EXPECT_EQ(Log::functionName(pretty), expected);
    }
}

TEST(LogTest, CaptureStaysBoundedAndTakesLinesFromManyThreads) {
    Log::setSyslogEnabled(false);
    Log::clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (size_t i = 0; i < Log::kCaptureLimit; ++i) {
                LXLog("line {}", i);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(Log::lines().size(), Log::kCaptureLimit);
}

}  // namespace
