// Reading form bodies and the values taken from them.
#include <gtest/gtest.h>

#include "Form.h"

using namespace gameserver;

TEST(FormTest, BodiesAreReadStrictly) {
    // Pairs are split before decoding, so %26 and %3D end up as "&" and "=" inside the value. A
    // bare name gets an empty value, and the closing "&" adds no fifth entry.
    const auto form = parseForm("code=123&name=a%26b%3Dc+d%E6%9D%8E&empty=&flag&");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->at("code"), "123");
    EXPECT_EQ(form->at("name"), "a&b=c d\xE6\x9D\x8E");
    EXPECT_EQ(form->at("empty"), "");
    EXPECT_EQ(form->at("flag"), "");
    EXPECT_EQ(form->size(), 4u);
    EXPECT_TRUE(parseForm("")->empty());

    // Cut or non-hex escapes spoil the whole form, in a name as much as in a value, and so does a
    // repeated name.
    for (const char* bad : {"code=%", "code=%4", "code=%zz", "code=%4g&x=1", "c%d=1", "code=1&code=2"}) {
        EXPECT_FALSE(parseForm(bad)) << bad;
    }
    EXPECT_EQ(percentEncode("a b&=~\xE6"), "a%20b%26%3D~%E6");
}

TEST(FormTest, UserCodesAreCanonicalPositiveNumbers) {
    EXPECT_EQ(parseUserCode("100001"), 100001);
    EXPECT_EQ(parseUserCode("9223372036854775807"), INT64_MAX);
    // The long number is INT64_MAX plus one, which must be refused rather than wrap round.
    for (const char* bad : {"", "0", "0123", "-5", "+5", " 5", "5 ", "9223372036854775808", "12a", "1e5"}) {
        EXPECT_FALSE(parseUserCode(bad)) << bad;
    }
}

TEST(FormTest, MoneyHasTwoDecimals) {
    EXPECT_EQ(formatCents(0), "0.00");
    EXPECT_EQ(formatCents(10050), "100.50");
    EXPECT_EQ(formatCents(7), "0.07");
    // A single decimal means tens of cents: "12.5" is 12 * 100 + 50 = 1250.
    EXPECT_EQ(parseCents("12.5"), 1250);
    EXPECT_EQ(parseCents("100"), 10000);
    EXPECT_EQ(parseCents("0.07"), 7);
    for (const char* bad : {"", "-1", "1.234", "1.", ".5", "1,5", "abc", "99999999999"}) {
        EXPECT_FALSE(parseCents(bad)) << bad;
    }
}

TEST(FormTest, CleanTextIsUtf8WithoutControls) {
    EXPECT_TRUE(isCleanText("Robert'); DROP TABLE friends;--"));
    EXPECT_TRUE(isCleanText("\xE6\x9D\x8E\xE9\x9B\xB7 \xF0\x9F\x90\x9F\ttab"));
    // The NUL case needs an explicit length, or the string would end at "a". The others are a
    // newline, a cut sequence, an overlong NUL, a surrogate and a byte that UTF-8 never uses.
    for (const std::string& bad : {std::string("a\0b", 3), std::string("line\nbreak"), std::string("\xC3"),
                                  std::string("\xC0\x80"), std::string("\xED\xA0\x80"), std::string("\xFF")}) {
        EXPECT_FALSE(isCleanText(bad));
    }
    EXPECT_EQ(htmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}
