/*
 * Checks how a parsed bitmap font answers glyph and kerning lookups. Both tests parse the same
 * font text, which repeats one glyph and one kerning pair with different values, so they also
 * settle which entry counts. Codes and pairs that the text does not give are looked up too.
 */
#include <gtest/gtest.h>

#include "engine/nodes/BMFont.h"

using engine::BMFont;

namespace {

// Glyphs on both sides of code 255/256 and far above; "A" is given twice.
constexpr const char* kFont = R"(info face="Edges" size=20
common lineHeight=24 base=18
char id=0 x=1 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0
char id=65 x=2 y=0 width=10 height=16 xoffset=1 yoffset=2 xadvance=12 page=0
char id=255 x=3 y=0 width=7 height=9 xoffset=0 yoffset=0 xadvance=9 page=0
char id=256 x=4 y=0 width=6 height=9 xoffset=0 yoffset=0 xadvance=7 page=1
char id=128512 x=5 y=0 width=20 height=20 xoffset=0 yoffset=0 xadvance=22 page=0
char id=65 x=6 y=0 width=11 height=15 xoffset=1 yoffset=2 xadvance=13 page=0
kerning first=65 second=256 amount=-3
kerning first=128512 second=65 amount=2
kerning first=65 second=256 amount=-4
)";

TEST(BMFontTest, GlyphsAreFoundOnEitherSideOf256AndTheLastEntryWins) {
    const auto font = BMFont::parse(kFont, "");
    ASSERT_NE(font, nullptr);
    struct Case {
        char32_t code;
        int x;  // 0: no glyph
        int xadvance;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{U'A', 6, 13}, Case{255, 3, 9}, Case{256, 4, 7}, Case{128512, 5, 22},
                          Case{U'B', 0, 0}, Case{254, 0, 0}, Case{257, 0, 0}, Case{0x10FFFF, 0, 0}}) {
        const engine::BMFontChar* glyph = font->findChar(c.code);
        // The font's own glyphs all have x of 1 or more, so 0 is free to mean that findChar must
        // return null.
        if (c.x == 0) {
            EXPECT_EQ(glyph, nullptr) << unsigned(c.code);
            continue;
        }
        ASSERT_NE(glyph, nullptr) << unsigned(c.code);
        EXPECT_EQ(glyph->x, c.x) << unsigned(c.code);
        EXPECT_EQ(glyph->xadvance, c.xadvance) << unsigned(c.code);
    }
    EXPECT_EQ(font->findChar(256)->page, 1);
    // Six char lines but five distinct codes: the second entry for 65 replaces the first instead
    // of adding to it.
    EXPECT_EQ(font->chars().size(), 5u);
}

TEST(BMFontTest, KerningIsPerOrderedPair) {
    const auto font = BMFont::parse(kFont, "");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->hasKernings());
    // The pair is given as -3 and later as -4; the later line wins. Swapping the two codes finds
    // nothing and gives 0.
    EXPECT_EQ(font->kerning(U'A', 256), -4);
    EXPECT_EQ(font->kerning(256, U'A'), 0);
    EXPECT_EQ(font->kerning(128512, U'A'), 2);
    EXPECT_EQ(font->kerning(U'A', U'A'), 0);

    // A font without kerning lines must still answer kerning() with 0, not only report that it has
    // none.
    const auto plain = BMFont::parse("common lineHeight=10 base=8\nchar id=65 xadvance=5\n", "");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasKernings());
    EXPECT_EQ(plain->kerning(U'A', U'A'), 0);
}

}  // namespace
