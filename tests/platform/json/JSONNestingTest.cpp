/*
 * Checks parseBoundedJSON, which refuses texts nesting deeper than kMaxNesting, and
 * nestsDeeperThan, which measures a parsed value's depth without recursing. Texts within the bound
 * must read exactly as nlohmann's own parser reads them. The last test runs recursive walks of a
 * value at the bound on a thread with a one-megabyte stack.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <pthread.h>

#include "platform/json/JSONNesting.h"
#include "platform/json/JSONText.h"

namespace {

using json = nlohmann::json;

// `depth` arrays, or objects each holding the next under "a", one inside the other.
std::string nestedArrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}
// The loop opens depth - 1 objects and "{}" is the innermost one. depth must be at least 1, since
// depth - 1 would wrap around for zero.
std::string nestedObjects(size_t depth) {
    std::string text;
    for (size_t i = 1; i < depth; ++i) {
        text += "{\"a\":";
    }
    return text + "{}" + std::string(depth - 1, '}');
}

TEST(JSONNestingTest, TextsNestedPastTheBoundAreRefusedOthersReadAsNlohmannReadsThem) {
    const struct {
        std::string text;
        bool read;
    } cases[] = {
        {nestedArrays(kMaxNesting), true},
        {nestedArrays(kMaxNesting + 1), false},
        {nestedObjects(kMaxNesting), true},
        {nestedObjects(kMaxNesting + 1), false},
        {nestedArrays(200000), false},
        {"[\"" + std::string(2 * kMaxNesting, '[') + "\"]", true},  // brackets in a text don't count
        {"{\"a\": [1, 2.5, \"x\", null, true], \"a\": 2}", true},
        {"", false},
        {"[1,", false},
        {"[1] x", false},
        {"{'a': 1}", false},
        {"\"caf\xe9\"", false},
    };
    // A refusal shows as a discarded value, as with nlohmann's non-throwing parse. Empty text,
    // trailing garbage, single quotes and a lone Latin-1 byte are refused as well as deep nesting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        json read = parseBoundedJSON(c.text);
        EXPECT_EQ(read.is_discarded(), !c.read);
        if (c.read) {
            EXPECT_EQ(read, json::parse(c.text));
        }
    }
}

TEST(JSONNestingTest, NestingIsMeasuredWithoutRecursion) {
    // The second argument is the allowed depth: a scalar has depth 0 and an empty array already
    // has depth 1.
    EXPECT_FALSE(nestsDeeperThan(42, 0));
    EXPECT_TRUE(nestsDeeperThan(json::array(), 0));
    EXPECT_FALSE(nestsDeeperThan(json::parse(nestedObjects(kMaxNesting)), kMaxNesting));
    EXPECT_TRUE(nestsDeeperThan(json::parse(nestedObjects(kMaxNesting + 1)), kMaxNesting));
    EXPECT_TRUE(nestsDeeperThan(json::parse("[1, {\"a\": [[]]}, 2]"), 3));
    EXPECT_TRUE(nestsDeeperThan(json::parse(nestedArrays(200000)), kMaxNesting));
}

// The bound leaves every recursive walk of a value at it (copy, comparison,
// dump) well within a megabyte of stack, sanitizers and all.
TEST(JSONNestingTest, WalksOfAValueAtTheBoundFitInAMegabyteOfStack) {
    // It is static so the thread entry, a captureless lambda convertible to a plain function
    // pointer, can reach it without captures.
    static json deepest;
    deepest = parseBoundedJSON(nestedObjects(kMaxNesting));
    ASSERT_TRUE(deepest.is_object());
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    auto walk = [](void*) -> void* {
        json copy = deepest;
        bool same = copy == deepest && parseBoundedJSON(jsonText(copy)) == deepest;
        // The boolean comes back through the thread's void* result as 0 or 1.
        return reinterpret_cast<void*>(static_cast<intptr_t>(same));
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, walk, nullptr), 0);
    void* result = nullptr;
    pthread_join(thread, &result);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(result, reinterpret_cast<void*>(1));
}

}  // namespace
