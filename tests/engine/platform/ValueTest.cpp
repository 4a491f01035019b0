/*
 * Checks a variant value type: conversions between kinds, equality, and containers held inside
 * values. The conversions run as one loop over a table of expected results, while the other tests
 * build their values directly. Text without a number converts to 0 rather than raising an error.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/base/Value.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The float result has no column here, because the loop derives it by narrowing asDouble.
struct Conversion {
    Value value;
    int asInt;
    double asDouble;
    bool asBool;
    std::string asString;
};

TEST(Value, ConvertsBetweenKinds) {
    // Text is read as a leading number, so "-7abc" gives -7, and numbers past the int range stop
    // at INT_MAX, as 99999999999 does.
    const Conversion cases[] = {
        {Value("12"), 12, 12.0, true, "12"},
        {Value(" 12.75"), 12, 12.75, true, " 12.75"},
        {Value("-7abc"), -7, -7.0, true, "-7abc"},
        {Value("abc"), 0, 0.0, true, "abc"},
        {Value("0"), 0, 0.0, false, "0"},
        {Value("false"), 0, 0.0, false, "false"},
        {Value(""), 0, 0.0, false, ""},
        {Value("99999999999"), INT_MAX, 99999999999.0, true, "99999999999"},
        {Value(true), 1, 1.0, true, "true"},
        {Value(false), 0, 0.0, false, "false"},
        {Value(-3), -3, -3.0, true, "-3"},
        {Value(0), 0, 0.0, false, "0"},
        {Value(2.5), 2, 2.5, true, "2.5"},
        {Value(-2.5), -2, -2.5, true, "-2.5"},
        {Value(100.0), 100, 100.0, true, "100"},
        {Value(0.1f), 0, static_cast<double>(0.1f), true, "0.1"},
        {Value(1e300), INT_MAX, 1e300, true, "1e+300"},
        {Value(), 0, 0.0, false, ""},
        {Value(ValueVector{Value(1)}), 0, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, EqualityComparesKindAndContent) {
    EXPECT_EQ(Value(1), Value(1));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
    // Both sides hold the same characters here and in the date check below, so the kind alone
    // makes them unequal.
    EXPECT_NE(Value("x"), Value::fromData(std::string("x")));
    EXPECT_NE(Value("2024-01-01T00:00:00Z"), Value::fromDate("2024-01-01T00:00:00Z"));
    EXPECT_EQ(Value(), Value::Null);
    EXPECT_TRUE(Value::Null.isNull());

    ValueMap a{{"k", Value(ValueVector{Value(1), Value("two")})}, {"b", Value(true)}};
    ValueMap b = a;
    EXPECT_EQ(Value(a), Value(b));
    // Changes the inner vector of the copy; `a` must keep its two elements.
    b["k"].asValueVector().push_back(Value(3));
    EXPECT_NE(Value(a), Value(b));
    EXPECT_EQ(a.at("k").asValueVector().size(), 2u) << "copies are deep";
}

TEST(Value, ContainerAccessAndSelfAssignment) {
    Value v(5);
    v.asValueMap()["inner"] = Value("x");  // turns the number into a map
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_EQ(v.asValueMap().at("inner").asString(), "x");

    // A const value cannot be turned into a container, so the wrong kind reads as an empty one.
    const Value number(5);
    EXPECT_TRUE(number.asValueMap().empty());
    EXPECT_TRUE(number.asValueVector().empty());

    // Assigning a value its own child must not read freed memory.
    Value nested(ValueVector{Value(ValueVector{Value("deep")})});
    // The right side lives inside the vector being replaced, so the child must be secured before
    // the old content is freed.
    nested = nested.asValueVector()[0];
    ASSERT_EQ(nested.getType(), Value::Type::VECTOR);
    EXPECT_EQ(nested.asValueVector()[0].asString(), "deep");

    Value moved = std::move(nested);
    EXPECT_EQ(moved.asValueVector().size(), 1u);
}

}  // namespace
