/*
 * Checks the logger end to end: each line starts with the caller's short function name and source
 * line, and the capture keeps only the newest lines when many threads write at once. It also
 * checks that a line written after warm-up costs no heap allocation, and that a line logged while
 * another is being formatted leaves both lines whole. A replacement global operator new counts
 * allocations per thread, but only while that thread's flag is set. Each capture test first turns
 * the system log off and clears the capture, so only lines from that test are inspected.
 */
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"

// Allocations made by a thread while it counts them: a line the alarm test
// writes for every fence and fix must not cost one.
namespace {
// Both are thread_local, so allocations made by other threads, such as gtest's own, never reach
// the count; t_counting switches counting on and off for the current thread.
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
}  // namespace

// Replaces operator new for the whole test binary. A size of 0 becomes 1 because malloc(0) may
// return null, and here a null return is treated as failure and throws std::bad_alloc.
void* operator new(std::size_t size) {
    if (t_counting) {
        ++t_allocations;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// Both deletes use free because the replacement new takes its memory from malloc; the sized form
// is needed too, since the compiler may call it instead of the unsized one.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// Formatting it writes a line of its own, as a careless formatter might.
struct Chatty {};

}  // namespace

// format writes a log line through LXLog before it produces "chatty", so the logger is entered
// again in the middle of building the outer line.
template <>
struct fmt::formatter<Chatty> : fmt::formatter<std::string_view> {
    auto format(const Chatty&, format_context& context) const {
        LXLog("formatting a chatty value");
        return fmt::formatter<std::string_view>::format("chatty", context);
    }
};

namespace {

TEST(LogTest, LinesStartWithTheFunctionAndLine) {
    Log::setSyslogEnabled(false);
    Log::clear();
    // The value is set to the line of the LXLog call just below, and the debug call is expected
    // one line later; putting any line between them breaks both expectations.
    int line = __LINE__ + 1;
    LXLog("could not read {}", "Bookmarks");
    LXLogDebug("redrawn {} times", 3);  // debug lines are kept alike, only the system log skips them
    auto lines = Log::lines();
    ASSERT_EQ(lines.size(), 2u);
    // gtest runs the test as the member TestBody of a generated class, so the prefix is that class
    // name plus ::TestBody, with the return type and parameters removed.
    EXPECT_EQ(lines[0], "LogTest_LinesStartWithTheFunctionAndLine_Test::TestBody [Line " +
                            std::to_string(line) + "] could not read Bookmarks");
    EXPECT_EQ(lines[1], "LogTest_LinesStartWithTheFunctionAndLine_Test::TestBody [Line " +
                            std::to_string(line + 1) + "] redrawn 3 times");
}

TEST(LogTest, FunctionNamesDropReturnTypesAndParameters) {
    // Each pair is a pretty-function string and the name expected back. Return types, static,
    // parameter lists, trailing const and template arguments are dropped, and an anonymous
    // namespace and lambda suffix are removed too, so "void {anonymous}::flush()::<lambda()>"
    // gives "flush". A bare "main" passes through unchanged.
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

// Four threads each write kCaptureLimit lines, four times what the capture holds, so older lines
// must be dropped while the size stays exactly at the limit.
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
    // The newest lines, oldest first.
    for (size_t i = 0; i < Log::kCaptureLimit + 2; ++i) {
        // With a limit N, writing N + 2 numbered lines pushes out every thread line and the first
        // two numbered ones. The capture then runs from "numbered 2" to "numbered N+1".
        LXLog("numbered {}", i);
    }
    const auto lines = Log::lines();
    ASSERT_EQ(lines.size(), Log::kCaptureLimit);
    EXPECT_TRUE(lines.front().ends_with("] numbered 2"));
    EXPECT_TRUE(lines.back().ends_with("] numbered " + std::to_string(Log::kCaptureLimit + 1)));
}

// Every capture slot is first filled with a line of the same text. After that, 100 more such lines
// are written with counting on, and any heap allocation on this thread fails the test.
TEST(LogTest, AWarmLineAllocatesNothing) {
    Log::setSyslogEnabled(false);
    Log::clear();
    const std::string fence = "fence-7 (51.507400, -0.127800) radius 250 m";
    const auto inside = [&](size_t lines) {
        for (size_t i = 0; i < lines; ++i) {
            LXLogDebug("INSIDE FIREABLE REGION: {}", fence);
        }
    };
    inside(Log::kCaptureLimit);  // every slot of the capture has held such a line
    // Counting is switched on only around the writes, so the allocations made by EXPECT_EQ and
    // Log::lines() below are not counted.
    t_allocations = 0;
    t_counting = true;
    inside(100);
    t_counting = false;
    EXPECT_EQ(t_allocations, 0);
    EXPECT_TRUE(Log::lines().back().ends_with("] INSIDE FIREABLE REGION: " + fence));
}

// The inner line finishes first, so it is stored first; the outer line follows with "chatty" in
// place, and neither line is cut or mixed with the other.
TEST(LogTest, ALineWrittenWhileFormattingAnotherLeavesBothWhole) {
    Log::setSyslogEnabled(false);
    Log::clear();
    LXLog("value {} shown", Chatty{});
    const auto lines = Log::lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("] formatting a chatty value"));
    EXPECT_TRUE(lines[1].ends_with("] value chatty shown"));
}

}  // namespace
