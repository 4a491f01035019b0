/*
 * Tests three helpers of CommonUtils through their results alone: in-place text replacement,
 * conversion between a number and its bits, and the font name for a weight. The tests share no
 * state and may run in any order. They are mostly tables of inputs and expected results, with odd
 * inputs beside the ordinary ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/CommonUtils.h"

using VeskoLibrary::CommonUtils;
using VeskoLibrary::SystemFontWeight;

TEST(StringReplace, ReplacesEveryOccurrenceScanningOnAfterTheInsertedText) {
    struct Case {
        std::string text, from, to, expected;
    };
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa"},
        {"aa", "a", "aa", "aaaa"},  // inserted text is not searched again
        {"level_%d.tmx", "%d", "12", "level_12.tmx"},
        {"a-b-c", "-", "", "abc"},
        {"abc", "", "x", "abc"},
        {"abc", "abcd", "x", "abc"},
        {"", "a", "b", ""},
    };
    // Each row is copied because stringReplace changes its first argument in place and the table
    // is const.
    for (Case c : cases) {
        CommonUtils::stringReplace(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.expected) << c.from << " -> " << c.to;
    }
}

TEST(BitVectors, BitsOfANumberAndBack) {
    EXPECT_TRUE(CommonUtils::convertNumToBoolVector(0).empty());
    EXPECT_EQ(CommonUtils::convertNumToBoolVector(1), std::vector<bool>({true}));
    // The lowest bit comes first and the list ends at the highest set bit: 6 is 4 + 2, giving
    // false, true, true.
    EXPECT_EQ(CommonUtils::convertNumToBoolVector(6), std::vector<bool>({false, true, true}));
    EXPECT_EQ(CommonUtils::convertNumToBoolVector(0x80000000u).size(), 32u);
    EXPECT_EQ(CommonUtils::convertBoolVectorToNum({}), 0u);
    // The places count 1, 2, 4, 8, so this is 1 + 4 = 5, and the trailing false adds nothing.
    EXPECT_EQ(CommonUtils::convertBoolVectorToNum({true, false, true, false}), 5u);
    for (unsigned n : {0u, 1u, 2u, 37u, 0x7fffffffu, 0xffffffffu}) {
        EXPECT_EQ(CommonUtils::convertBoolVectorToNum(CommonUtils::convertNumToBoolVector(n)), n);
    }
}

TEST(SystemFont, NamesByWeight) {
    const std::pair<int, const char*> fonts[] = {
        {0, "PingFangSC-Ultralight"}, {1, "PingFangSC-Thin"},     {2, "PingFangSC-Light"},
        {3, "PingFangSC-Regular"},    {4, "PingFangSC-Medium"},   {5, "PingFangSC-Semibold"},
        {6, "PingFangSC-Ultralight"}, {-1, "PingFangSC-Ultralight"},
    };
    // The weights 6 and -1 have no name of their own and fall back to the name of weight 0.
    for (const auto& [weight, name] : fonts) {
        EXPECT_EQ(CommonUtils::getSystemFont(static_cast<SystemFontWeight>(weight)), name) << weight;
    }
}
