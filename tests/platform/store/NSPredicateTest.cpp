#include <gtest/gtest.h>

#include "platform/store/NSManagedObject.h"
#include "platform/store/NSPredicate.h"

namespace {

TEST(NSPredicateTest, ParsesComparisonsAndJoiners) {
    auto p = NSPredicate::predicateWithFormat("a == %@ AND b<%@ or c != %@ && d >= %@",
                                              {int64_t{1}, 2.0, std::string("x"), StoreValue()});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->comparisons().size(), 4u);
    EXPECT_EQ(p->comparisons()[1].key, "b");
    EXPECT_EQ(p->comparisons()[1].op, "<");
    EXPECT_EQ(p->comparisons()[2].value, StoreValue(std::string("x")));
    EXPECT_EQ(p->joiners(), (std::vector<std::string>{"AND", "OR", "AND"}));
    EXPECT_EQ(NSPredicate::predicateWithFormat("a = %@", {int64_t{1}})->comparisons()[0].op, "==");
}

TEST(NSPredicateTest, RefusesMalformedFormats) {
    const std::pair<const char*, size_t> cases[] = {
        {"", 0},          {"a == %@", 0},  // too few values
        {"a == %@", 2},                    // too many
        {"a == '%@'", 1},                  // values are bound, never quoted into the format
        {"a == 'x'", 0},                   // nor written into it
        {"a == 5", 0},    {"a == %@ AND", 1},     {"a %@", 1},
        {"AND == %@", 1}, {"a == %@ b == %@", 2}, {"a == %@; DROP TABLE t", 1},
    };
    for (const auto& [format, count] : cases) {
        EXPECT_FALSE(NSPredicate::predicateWithFormat(format, std::vector<StoreValue>(count, int64_t{1})))
            << format;
    }
}

TEST(NSPredicateTest, EvaluatesLikeTheStoreSQL) {
    const StoreValue none;
    struct Case {
        StoreValue attribute;
        const char* op;
        StoreValue value;
        bool expected;
    };
    const Case cases[] = {
        {1.0, "==", 1.0, true},
        {1.0, "!=", 1.0, false},
        {1.0, "<", 2.0, true},
        {2.0, "<=", 2.0, true},
        {2.0, ">", 2.0, false},
        {3.0, ">=", 2.0, true},
        {none, "==", none, true},
        {none, "!=", 1.0, true},
        {1.0, "==", none, false},
        {none, "<", 1.0, false},
        {none, ">=", none, false},
        {std::string("a"), "<", std::string("b"), true},
        {std::string("\xEF\xBD\x9E"), ">", std::string("\xF0\x9F\x98\x80"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSPredicate::evaluate(c.attribute, c.op, c.value), c.expected) << c.op;
    }
}

TEST(NSPredicateTest, AndBindsTighterThanOr) {
    NSEntityDescription entity;
    entity.name = "E";
    entity.attributes = {{"a", NSAttributeType::Integer64}, {"b", NSAttributeType::Integer64}};
    NSManagedObject object(entity);
    object.setValue(int64_t{1}, "a");
    object.setValue(int64_t{0}, "b");
    // a == 1 OR (b == 1 AND a == 2)
    auto p = NSPredicate::predicateWithFormat("a == %@ OR b == %@ AND a == %@",
                                              {int64_t{1}, int64_t{1}, int64_t{2}});
    EXPECT_TRUE(p->evaluateWithObject(object));
    // (a == 2 AND b == 0) OR b == 1
    p = NSPredicate::predicateWithFormat("a == %@ AND b == %@ OR b == %@",
                                         {int64_t{2}, int64_t{0}, int64_t{1}});
    EXPECT_FALSE(p->evaluateWithObject(object));
    // An unknown key or a text for a number never matches.
    EXPECT_FALSE(NSPredicate::predicateWithFormat("zz == %@", {int64_t{1}})->evaluateWithObject(object));
    EXPECT_FALSE(NSPredicate::predicateWithFormat("a == %@", {std::string("1")})->evaluateWithObject(object));
}

}  // namespace
