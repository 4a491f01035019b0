#include <gtest/gtest.h>

#include "NodesTestSupport.h"
#include "engine/nodes/Label.h"
#include "engine/render/SystemFont.h"

using engine::Label;
using engine::MissingContent;
using engine::Rect;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

namespace {

// Drawn at size 20, line height 24. "A" advances 12, "B" 10, space 6, "中" 20;
// the pair "AB" kerns by -2.
constexpr const char* kFont = R"(info face="Fixture" size=20 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1
common lineHeight=24 base=18 scaleW=64 scaleH=64 pages=1 packed=0
page id=0 file="fixture.png"
chars count=4
char id=65   x=0  y=0  width=10 height=16 xoffset=1 yoffset=2 xadvance=12 page=0 chnl=15
char id=66   x=10 y=0  width=8  height=16 xoffset=0 yoffset=2 xadvance=10 page=0 chnl=15
char id=32   x=0  y=0  width=0  height=0  xoffset=0 yoffset=0 xadvance=6  page=0 chnl=15
char id=20013 x=20 y=0 width=20 height=20 xoffset=0 yoffset=0 xadvance=20 page=0 chnl=15
kernings count=1
kerning first=65 second=66 amount=-2
)";

// Writes the image under the name that the font's page line gives. font keeps what writeText
// returned, which the tests pass on as the font's path.
class LabelTest : public nodes_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        writePng("fixture.png", 64, 64);
        font = writeText("fixture.fnt", kFont);
    }
    Label* make(const std::string& text) { return Label::createWithBMFont(font, text); }
    // Reduces the glyphs to their rectangles, in text order, so a whole layout can be compared at
    // once.
    static std::vector<Rect> rects(const Label* label) {
        std::vector<Rect> out;
        for (const Label::Glyph& g : label->getGlyphs()) out.push_back(g.rect);
        return out;
    }
    std::string font;
};

TEST_F(LabelTest, OneLineIsMeasuredFromTheFontMetrics) {
    Label* label = make("AB");
    ASSERT_NE(label, nullptr);
    // 12 for "A", -2 kerning, 10 for "B"; one line of 24.
    EXPECT_EQ(label->getContentSize(), Size(20, 24));
    ASSERT_EQ(label->getGlyphs().size(), 2u);
    // "A" starts at its xoffset of 1, and its y is 24 - 2 - 16 = 6. "B" starts at 12 - 2 = 10, the
    // advance of "A" less the kerning.
    EXPECT_EQ(rects(label), (std::vector<Rect>{Rect(1, 6, 10, 16), Rect(10, 6, 8, 16)}));
    EXPECT_EQ(label->getGlyphs()[1].code, U'B');
    EXPECT_EQ(label->getGlyphs()[1].textureRect, Rect(10, 0, 8, 16));
    ASSERT_NE(label->getPageTexture(0), nullptr);
    EXPECT_EQ(label->getPageTexture(0)->getContentSize(), Size(64, 64));

    // Twice the drawn size doubles everything.
    label->setBMFontSize(40);
    EXPECT_EQ(label->getContentSize(), Size(40, 48));
    EXPECT_EQ(rects(label).front(), Rect(2, 12, 20, 32));

    // Additional kerning goes between glyphs; line spacing between lines.
    label->setBMFontSize(0);
    label->setAdditionalKerning(3);
    // Two glyphs have one gap between them: 12 - 2 + 3 + 10 = 23. Nothing is added after the last
    // glyph.
    EXPECT_EQ(label->getContentSize(), Size(23, 24));
    label->setAdditionalKerning(0);
    label->setLineSpacing(5);
    label->setString("A\nB");
    EXPECT_EQ(label->getStringNumLines(), 2);
    // The width is that of the wider line, 12, and the height is 24 + 5 + 24 = 53. The "A"
    // therefore sits at 53 - 2 - 16 = 35.
    EXPECT_EQ(label->getContentSize(), Size(12, 53));
    EXPECT_EQ(rects(label), (std::vector<Rect>{Rect(1, 35, 10, 16), Rect(0, 6, 8, 16)}));
}

TEST_F(LabelTest, TheLayoutIsThatOfThePresentSettingsWhateverTheirOrder) {
    // Font, size, text: three layouts. Text, then font and size together: one.
    Label* stepwise = make("");
    stepwise->setBMFontSize(40);
    stepwise->setString("AB B");
    Label* atOnce = Label::create();
    atOnce->setString("AB B");
    ASSERT_TRUE(atOnce->setBMFontFilePath(font, engine::Vec2::ZERO, 40.f));
    EXPECT_EQ(atOnce->getContentSize(), Size(72, 48));
    EXPECT_EQ(atOnce->getContentSize(), stepwise->getContentSize());
    EXPECT_EQ(rects(atOnce), rects(stepwise));
    EXPECT_EQ(atOnce->getRenderScale(), stepwise->getRenderScale());
    EXPECT_EQ(atOnce->getStringNumLines(), stepwise->getStringNumLines());
}

TEST_F(LabelTest, TextWrapsAtSpacesForLatinAndAnywhereForCJK) {
    Label* label = Label::createWithBMFont(font, "AB AB", TextHAlignment::LEFT, 30);
    EXPECT_EQ(label->getStringNumLines(), 2);
    // The whole text would be 20 + 6 + 20 = 46 wide, over the limit of 30. The space at the break
    // counts for neither line, so both are 20.
    EXPECT_EQ(label->getLineWidths(), (std::vector<float>{20, 20}));
    EXPECT_EQ(label->getContentSize(), Size(20, 48));
    EXPECT_EQ(rects(label), (std::vector<Rect>{Rect(1, 30, 10, 16), Rect(10, 30, 8, 16), Rect(1, 6, 10, 16),
                                               Rect(10, 6, 8, 16)}));

    label->setString("中中中");
    label->setMaxLineWidth(45);
    // Two characters take 40 of the 45; a third would make 60, so it moves to the next line
    // although there is no space.
    EXPECT_EQ(label->getLineWidths(), (std::vector<float>{40, 20}));

    // A word wider than the limit is broken at characters.
    label->setMaxLineWidth(25);
    label->setString("ABAB");
    // "AB" is 20 wide, and another "A" would make 32, over the limit of 25.
    EXPECT_EQ(label->getLineWidths(), (std::vector<float>{20, 20}));

    // Without a limit an explicit newline is the only break.
    label->setMaxLineWidth(0);
    label->setString("AB AB");
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->getContentSize(), Size(46, 24));
}

TEST_F(LabelTest, WrappedLinesKeepLeadingSpacesAndDropTrailingOnes) {
    // "  AB" is 32 wide, over the limit of 30: it breaks before "B"; "B   AB"
    // breaks after its trailing spaces.
    Label* label = Label::createWithBMFont(font, "  AB   AB", TextHAlignment::LEFT, 30);
    // The leading spaces count: 6 + 6 + 12 = 24. The second line holds "B" and three spaces, 28 in
    // all, but only the 10 of "B" is reported.
    EXPECT_EQ(label->getLineWidths(), (std::vector<float>{24, 10, 20}));
    // The first "A" stands at 13, after two spaces of 6 and its offset of 1. Three lines make 72,
    // so its y is 72 - 2 - 16 = 54.
    EXPECT_EQ(rects(label), (std::vector<Rect>{Rect(13, 54, 10, 16), Rect(0, 30, 8, 16), Rect(1, 6, 10, 16),
                                               Rect(10, 6, 8, 16)}));
    std::vector<int> lines;
    for (const Label::Glyph& g : label->getGlyphs()) lines.push_back(g.line);
    // Spaces leave no entry among the glyphs, so nine characters give four glyphs.
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 2, 2}));

    // Each layout starts afresh: a shorter text, then no text at all.
    label->setString("A");
    EXPECT_EQ(label->getLineWidths(), (std::vector<float>{12}));
    EXPECT_EQ(rects(label), (std::vector<Rect>{Rect(1, 6, 10, 16)}));
    label->setString("");
    // An empty text has no lines at all, not one empty line.
    EXPECT_EQ(label->getStringNumLines(), 0);
    EXPECT_TRUE(label->getLineWidths().empty());
    EXPECT_TRUE(label->getGlyphs().empty());
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
}

TEST_F(LabelTest, AlignmentPlacesLinesInsideTheDimensions) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        Rect firstGlyph;
    };
    // "AB" is 20 x 24 inside 40 x 60.
    for (const Case& c : {Case{TextHAlignment::LEFT, TextVAlignment::TOP, Rect(1, 42, 10, 16)},
                          Case{TextHAlignment::CENTER, TextVAlignment::CENTER, Rect(11, 24, 10, 16)},
                          Case{TextHAlignment::RIGHT, TextVAlignment::BOTTOM, Rect(21, 6, 10, 16)}}) {
        Label* label = make("AB");
        label->setDimensions(40, 60);
        label->setAlignment(c.h, c.v);
        // Once dimensions are set they are the content size, however small the text is.
        EXPECT_EQ(label->getContentSize(), Size(40, 60));
        ASSERT_FALSE(label->getGlyphs().empty());
        EXPECT_EQ(label->getGlyphs().front().rect, c.firstGlyph) << int(c.h) << " " << int(c.v);
    }
    // Lines of different widths are aligned each on its own.
    Label* label = Label::createWithBMFont(font, "AB\nA", TextHAlignment::RIGHT);
    // Without dimensions the widest line, 20, sets the width. The "A" line is 12 wide, so it
    // starts at 8 and its glyph at 9.
    EXPECT_EQ(rects(label).back(), Rect(9, 6, 10, 16));
}

TEST_F(LabelTest, ShrinkLowersTheFontSizeUntilTheTextFits) {
    // "ABAB" is 40 wide at size 20: it fits 30 at size 15.
    Label* label = make("ABAB");
    label->setDimensions(30, 0);
    label->setOverflow(Label::Overflow::SHRINK);
    EXPECT_FLOAT_EQ(label->getRenderFontSize(), 15);
    EXPECT_EQ(label->getStringNumLines(), 1);
    // A height of 0 leaves the height to the text: one line of 24 x 15 / 20 = 18.
    EXPECT_EQ(label->getContentSize(), Size(30, 18));
    EXPECT_FLOAT_EQ(label->getLineWidths()[0], 30);

    // "AB AB" in 30 x 30: at 14 it wraps into two lines of 33.6 in all; at 13
    // it fits on one line of 29.9.
    label->setString("AB AB");
    label->setDimensions(30, 30);
    EXPECT_FLOAT_EQ(label->getRenderFontSize(), 13);
    EXPECT_EQ(label->getStringNumLines(), 1);

    // Text that fits keeps its size.
    label->setString("A");
    // The search begins again from the full size on each layout, so the 13 of the previous text
    // does not stick.
    EXPECT_FLOAT_EQ(label->getRenderFontSize(), 20);
}

TEST_F(LabelTest, ClampDropsGlyphsOutsideTheDimensions) {
    Label* label = make("ABAB");
    label->setDimensions(20, 24);
    label->setOverflow(Label::Overflow::CLAMP);
    // Both wrapped lines still count, but the height of 24 has room for just the first, so the
    // second line's glyphs are dropped.
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(rects(label), (std::vector<Rect>{Rect(1, 6, 10, 16), Rect(10, 6, 8, 16)}));
}

TEST_F(LabelTest, MissingGlyphAdvancesLikeASpaceAndRecordsNothing) {
    Label* label = make("A?B");
    EXPECT_EQ(label->getCodePoints(), U"A?B");
    // The font has no "?", so it takes the 6 of a space: 12 + 6 + 10 = 28. It also separates "A"
    // from "B", so their kerning does not apply.
    EXPECT_EQ(label->getContentSize(), Size(28, 24));
    EXPECT_EQ(rects(label), (std::vector<Rect>{Rect(1, 6, 10, 16), Rect(18, 6, 8, 16)}));
    // Only a font that can't be loaded belongs in this record, not a character that the font
    // lacks.
    EXPECT_TRUE(MissingContent::getInstance().getNames(MissingContent::Kind::Font).empty());
}

TEST_F(LabelTest, MissingFontGivesAnEmptyLabelAndIsRecorded) {
    const std::string absent = path("absent.fnt");
    Label* label = Label::createWithBMFont(absent, "AB");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_TRUE(label->getGlyphs().empty());
    EXPECT_EQ(label->getString(), "AB");
    // Later changes must also cope with having no font: the label keeps its text but stays empty
    // and without size.
    label->setString("longer text");
    label->setBMFontSize(40);
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_TRUE(missing(MissingContent::Kind::Font, absent));
}

TEST_F(LabelTest, Utf8TextBecomesCodePoints) {
    // The literal is split because a hex escape takes in every hex digit after it, and "A" and "B"
    // are hex digits. The byte FF can't occur in UTF-8 and becomes U+FFFD.
    Label* label = make("\xE4\xB8\xAD" "A\xFF" "B");
    EXPECT_EQ(label->getCodePoints(), (std::u32string{0x4E2D, U'A', 0xFFFD, U'B'}));
    // Truncated sequences are replaced too.
    label->setString("A\xE4\xB8");
    // Each of the two leftover bytes gets its own replacement character.
    EXPECT_EQ(label->getCodePoints(), (std::u32string{U'A', 0xFFFD, 0xFFFD}));
}

// System-font labels are measured with the font's own metrics (the set-up installs the fonts).
class SystemFontLabel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::SystemFont::shared().isAvailable()) GTEST_SKIP() << "no system font installed";
    }
    // The labels made here are autoreleased; no frame drains the pool for them.
    void TearDown() override { engine::AutoreleasePool::getInstance().clear(); }
    static Label* make(const std::string& text, float size, const Size& box = Size::ZERO) {
        return Label::createWithSystemFont(text, "sans", size, box);
    }
    // The ink boxes of consecutive glyphs, in order.
    static std::vector<Rect> inks(const Label* label) {
        std::vector<Rect> out;
        for (const Label::Glyph& g : label->getGlyphs()) out.push_back(g.rect);
        return out;
    }
};

TEST_F(SystemFontLabel, LettersTakeTheirOwnWidthsWithoutOverlapOrGaps) {
    // Narrow and wide letters differ, and the layout scales with the size alone.
    EXPECT_LT(make("iiii", 40)->getContentSize().width * 2.f, make("MMMM", 40)->getContentSize().width);
    EXPECT_NEAR(make("WeChat", 80)->getContentSize().width, 2.f * make("WeChat", 40)->getContentSize().width, 0.01f);
    for (const char* word : {"Alice", "WeChat", "Pebbles"}) {
        SCOPED_TRACE(word);
        Label* label = make(word, 48);
        const std::vector<Rect> ink = inks(label);
        ASSERT_EQ(ink.size(), std::string(word).size());
        for (std::size_t i = 1; i < ink.size(); ++i) {
            const float gap = ink[i].getMinX() - ink[i - 1].getMaxX();
            EXPECT_GT(gap, -1.f) << "glyph " << i << " overlaps the one before";
            EXPECT_LT(gap, 0.2f * 48.f) << "glyph " << i << " stands apart";
        }
        // The ink lies within the label, between its line's top and bottom.
        const Size size = label->getContentSize();
        for (const Rect& r : ink) {
            EXPECT_GE(r.getMinX(), -1.f);
            EXPECT_LE(r.getMaxX(), size.width + 1.f);
            EXPECT_GE(r.getMinY(), -0.5f);
            EXPECT_LE(r.getMaxY(), size.height + 0.5f);
        }
    }
}

TEST_F(SystemFontLabel, ChineseFallsBackToTheCjkFontPerCharacter) {
    Label* label = make("Li中文", 40);
    const std::vector<Rect> ink = inks(label);
    ASSERT_EQ(ink.size(), 4u);
    // The CJK glyphs are square and a full em wide, on the same line as the Latin ones.
    const float cjkAdvance = label->getGlyphs()[3].origin.x - label->getGlyphs()[2].origin.x;
    EXPECT_NEAR(cjkAdvance, 40.f, 2.f);
    EXPECT_GT(ink[2].size.width, 30.f);
    EXPECT_GT(ink[2].size.height, 30.f);
    EXPECT_FLOAT_EQ(label->getGlyphs()[0].origin.y, label->getGlyphs()[2].origin.y);
}

TEST_F(SystemFontLabel, ALongWrappedNameKeepsAllItsLetters) {
    // A friend's nickname in the invite list: 48 units, a box 320 wide, broken anywhere.
    for (const std::string name : {"A very long nickname here", "Bartholomew-Maximilian", "一个很长很长的中文昵称啊"}) {
        SCOPED_TRACE(name);
        Label* label = make(name, 48, Size(320, 0));
        label->setLineBreakWithoutSpace(true);
        std::u32string drawn;
        for (const Label::Glyph& g : label->getGlyphs()) {
            drawn += g.code;
            EXPECT_GE(g.rect.getMinX(), -1.f) << "glyph " << std::to_string(int(g.code));
            EXPECT_LE(g.rect.getMaxX(), 321.f) << "glyph " << std::to_string(int(g.code));
        }
        std::u32string letters;
        for (char32_t c : label->getCodePoints())
            if (c != U' ') letters += c;
        EXPECT_EQ(drawn, letters);
        EXPECT_GE(label->getStringNumLines(), 2);
        for (float width : label->getLineWidths()) EXPECT_LE(width, 320.f + 0.01f);
        EXPECT_FLOAT_EQ(label->getContentSize().height,
                        float(label->getStringNumLines()) * engine::SystemFont::shared().lineHeight(48));
    }
}

}  // namespace
