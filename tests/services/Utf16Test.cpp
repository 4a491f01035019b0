// Text between UTF-8 and UTF-16 for the Java boundary: every Unicode text both ways unchanged, and
// malformed input as replacement characters instead of lost or invented text.
#include <gtest/gtest.h>

#include <string>

#include "services/Utf16.h"

using VeskoLibrary::utf16ToUtf8;
using VeskoLibrary::utf8ToUtf16;

TEST(Utf16, EveryKindOfCharacterRoundTrips) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"plain ascii", u"plain ascii"},
        {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
        {"é ß ÿ", u"é ß ÿ"},
        {"红包微信", u"红包微信"},
        {"🧧😀", u"\U0001F9E7\U0001F600"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},              // stray continuation byte
        {"a\xE7\xBA", u"a\uFFFD"},            // cut off at the end
        {"\xE7\xBAz", u"\uFFFDz"},            // cut off before a plain character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong form of '/'
        {"\xE0\x80\xAF", u"\uFFFD"},          // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD"},          // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},      // past U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    }
    EXPECT_EQ(utf16ToUtf8(u"x\xD83Dy"), "x\xEF\xBF\xBDy") << "lone high surrogate";
    EXPECT_EQ(utf16ToUtf8(u"\xDE00"), "\xEF\xBF\xBD") << "lone low surrogate";
}
