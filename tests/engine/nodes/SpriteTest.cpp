/*
 * Checks how sprites get their size, rectangle and pixels from named frames, picture files and
 * atlases, and what is left when the content is missing or damaged. Tests write small pictures and
 * property lists or put bare frames into the shared cache, then create nodes from them and compare
 * the results with numbers worked out by hand. Failed lookups still give a node, with size zero,
 * and the name asked for is looked up in the record of missing content. Stretched panels and
 * progress bars are built on the same frames and tested last.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "NodesTestSupport.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "support/Pictures.h"

using engine::MissingContent;
using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;

namespace {

// Adds nothing to the base fixture; it gives these tests a group name of their own.
class SpriteTest : public nodes_test::ContentTest {};

// An unknown name still gives a sprite, so callers need no null check; the sprite keeps the
// requested name even though it has no frame or texture.
TEST_F(SpriteTest, UnknownFrameNameGivesEmptySpriteAndIsRecorded) {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("nothing.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
    EXPECT_EQ(sprite->getSpriteFrame(), nullptr);
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getRequestedName(), "nothing.png");
    EXPECT_TRUE(missing(MissingContent::Kind::SpriteFrame, "nothing.png"));

    // A sprite that showed a frame becomes empty when asked for an unknown one.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(Size(30, 40)), "known.png");
    sprite->setSpriteFrame("known.png");
    EXPECT_EQ(sprite->getContentSize(), Size(30, 40));
    sprite->setSpriteFrame("other-missing.png");
    // The size drops from 30 x 40 to zero: the old frame is not kept on show when the new one
    // can't be found.
    EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
    EXPECT_EQ(sprite->getSpriteFrame(), nullptr);
    // Comparing the whole list also shows that known.png was not recorded, and it relies on the
    // record being empty when the test starts.
    EXPECT_EQ(MissingContent::getInstance().getNames(MissingContent::Kind::SpriteFrame),
              (std::vector<std::string>{"nothing.png", "other-missing.png"}));
}

TEST_F(SpriteTest, MissingPictureFileGivesEmptySpriteAndIsRecorded) {
    const std::string file = path("absent.png");
    engine::Sprite* sprite = engine::Sprite::create(file);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
    // A picture file is recorded under its own kind, by the path that was asked for, apart from
    // the sprite frames.
    EXPECT_TRUE(missing(MissingContent::Kind::TextureFile, file));
}

TEST_F(SpriteTest, TrimmedFrameGivesOriginalSizeAndFlipsMirrorTheOffset) {
    // The texture may be null here because the layout needs just the frame's numbers: a 10 x 8
    // rectangle trimmed from a 16 x 12 picture, its centre moved by (1, -1).
    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(5, 6, 10, 8), true, Vec2(1, -1), Size(16, 12));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "fish.png");
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("fish.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 12));
    EXPECT_EQ(sprite->getTextureRect(), Rect(5, 6, 10, 8));
    // Although the frame is rotated in its atlas, the quad below stays 10 x 8; width and height
    // are not swapped. Its centre is (8 + 1, 6 - 1) = (9, 5), and taking off half the size, (5,
    // 4), gives the corner (4, 1).
    EXPECT_TRUE(sprite->isTextureRectRotated());
    // The trimmed rectangle's centre is the content centre (8, 6) moved by the offset.
    EXPECT_EQ(sprite->getQuadRect(), Rect(4, 1, 10, 8));

    sprite->setFlippedX(true);
    EXPECT_TRUE(sprite->isFlippedX());
    // Flipping turns the offset's x from 1 to -1, so the centre moves to x 7 and the left edge to
    // 7 - 5 = 2. The vertical flip below does the same to y: 6 + 1 - 4 = 3.
    EXPECT_EQ(sprite->getQuadRect(), Rect(2, 1, 10, 8));
    sprite->setFlippedY(true);
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getQuadRect(), Rect(2, 3, 10, 8));
    EXPECT_EQ(sprite->getContentSize(), Size(16, 12));
}

TEST_F(SpriteTest, PictureFileGivesTextureSizeAndPixelsOnDemand) {
    const std::string file = writePng("board.png", 4, 3);
    engine::Sprite* sprite = engine::Sprite::create(file);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(4, 3));
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 4, 3));
    engine::Texture2D* texture = sprite->getTexture();
    // The whole picture is a frame that can be shown again later.
    ASSERT_NE(sprite->getSpriteFrame(), nullptr);
    EXPECT_EQ(sprite->getSpriteFrame()->getTexture(), texture);
    // This has to be asked before getPixels: the size is already known while no pixels are held,
    // and they are fetched on the first request.
    EXPECT_FALSE(texture->hasPixels());
    EXPECT_EQ(texture->getPixels(), gradientPixels(4, 3));
    // The cache hands out one texture per file.
    EXPECT_EQ(engine::TextureCache::getInstance()->addImage(file), texture);
}

TEST_F(SpriteTest, JpegPictureIsMeasuredAndDecoded) {
    const std::string file = writeText("menu-bg.jpg", testsupport::solidJpeg(300, 200, 200, 40, 90));
    engine::Sprite* sprite = engine::Sprite::create(file);
    EXPECT_EQ(sprite->getContentSize(), Size(300, 200));
    EXPECT_TRUE(MissingContent::getInstance().getNames(MissingContent::Kind::TextureFile).empty());
    const std::vector<uint8_t>& pixels = sprite->getTexture()->getPixels();
    ASSERT_EQ(pixels.size(), 300u * 200u * 4u);
    // Samples the first pixel, the one at row 100, column 150, and the last, each four bytes long.
    // JPEG is lossy, so the colours may be off by 3; it carries no alpha, so that must be exactly
    // 255.
    for (std::size_t i : {std::size_t(0), std::size_t(300 * 100 + 150), std::size_t(300 * 200 - 1)}) {
        EXPECT_NEAR(pixels[i * 4 + 0], 200, 3);
        EXPECT_NEAR(pixels[i * 4 + 1], 40, 3);
        EXPECT_NEAR(pixels[i * 4 + 2], 90, 3);
        EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
}

TEST_F(SpriteTest, DamagedJpegGivesEmptySprite) {
    std::string bytes = testsupport::solidJpeg(64, 64, 10, 20, 30);
    // Keep the start-of-image marker, destroy the rest.
    for (std::size_t i = 2; i < bytes.size(); ++i) bytes[i] = char(0x5A);
    engine::Sprite* sprite = engine::Sprite::create(writeText("broken.jpg", bytes));
    // Unlike an absent file, this one exists and begins like a JPEG, so the failure comes from its
    // contents; the result is the same empty sprite.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
}

TEST_F(SpriteTest, AtlasFramesAreReadInEachFormat) {
    // Both atlases below name this picture, so it is written before they are loaded.
    writePng("sheet.png", 8, 4);
    // Format 2 uses the keys frame, offset, rotated and sourceSize. One frame is rotated and the
    // other is not, so that both values of the flag are read.
    const std::string format2 = writeText("sheet.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>a.png</key><dict>
      <key>frame</key><string>{{1,2},{3,4}}</string>
      <key>offset</key><string>{0.5,-1}</string>
      <key>rotated</key><true/>
      <key>sourceSize</key><string>{5,6}</string>
    </dict>
    <key>b.png</key><dict>
      <key>frame</key><string>{{0,0},{2,2}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{2,2}</string>
    </dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>sheet.png</string>
  </dict>
</dict></plist>)");
    // Format 3 holds the same facts under other keys, such as textureRect and spriteSourceSize,
    // and can give a frame further names through aliases.
    const std::string format3 = writeText("sheet3.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>c.png</key><dict>
      <key>aliases</key><array><string>c-alias.png</string></array>
      <key>spriteOffset</key><string>{2,3}</string>
      <key>spriteSize</key><string>{4,2}</string>
      <key>spriteSourceSize</key><string>{8,7}</string>
      <key>textureRect</key><string>{{4,1},{4,2}}</string>
      <key>textureRotated</key><false/>
    </dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>3</integer>
    <key>textureFileName</key><string>sheet.png</string>
  </dict>
</dict></plist>)");
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile(format2));
    ASSERT_TRUE(cache->addSpriteFramesWithFile(format3));

    SpriteFrame* a = cache->getSpriteFrameByName("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getRect(), Rect(1, 2, 3, 4));
    EXPECT_TRUE(a->isRotated());
    EXPECT_EQ(a->getOffset(), Vec2(0.5f, -1.f));
    EXPECT_EQ(a->getOriginalSize(), Size(5, 6));
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_EQ(a->getTexture()->getContentSize(), Size(8, 4));
    ASSERT_NE(cache->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_FALSE(cache->getSpriteFrameByName("b.png")->isRotated());

    SpriteFrame* c = cache->getSpriteFrameByName("c.png");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getRect(), Rect(4, 1, 4, 2));
    EXPECT_EQ(c->getOffset(), Vec2(2, 3));
    EXPECT_EQ(c->getOriginalSize(), Size(8, 7));
    // An alias leads to the very same frame object, not to an equal copy.
    EXPECT_EQ(cache->getSpriteFrameByName("c-alias.png"), c);
    // The two atlases were loaded separately but name one picture file, so their frames share one
    // texture.
    EXPECT_EQ(c->getTexture(), a->getTexture());
    EXPECT_TRUE(MissingContent::getInstance().getNames(MissingContent::Kind::SpriteFrame).empty());

    // Unloading an atlas takes out its own frames and leaves those of the other, even though both
    // use the same picture.
    cache->removeSpriteFramesFromFile(format2);
    EXPECT_EQ(cache->findSpriteFrame("a.png"), nullptr);
    EXPECT_NE(cache->findSpriteFrame("c.png"), nullptr);
}

TEST_F(SpriteTest, AtlasThatCannotBeReadAddsNothing) {
    // The text stops after a key, with its value and the closing tags absent. Such an atlas must
    // fail like a file that doesn't exist, and must not be listed as loaded afterwards.
    const std::string broken = writeText("broken.plist", "<plist><dict><key>frames</key>");
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(broken));
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path("none.plist")));
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(broken));
}

TEST_F(SpriteTest, Scale9ContentSizeIsThePreferredSizeAndInsetsComeFromTheCapRect) {
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(Size(30, 20)), "panel.png");
    // The cap rectangle is the stretchable centre of the 30 x 20 picture, so the insets are what
    // lies around it: left 10, right 30 - 10 - 12 = 8, top 5, bottom 20 - 5 - 10 = 5.
    engine::Scale9Sprite* panel = engine::Scale9Sprite::createWithSpriteFrameName("panel.png", Rect(10, 5, 12, 10));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentSize(), Size(30, 20));
    panel->setPreferredSize(Size(972, 1292));
    EXPECT_EQ(panel->getContentSize(), Size(972, 1292));
    EXPECT_EQ(panel->getPreferredSize(), Size(972, 1292));
    EXPECT_EQ(panel->getOriginalSize(), Size(30, 20));
    // The insets are in the picture's own units and don't grow with the preferred size.
    EXPECT_FLOAT_EQ(panel->getInsetLeft(), 10);
    EXPECT_FLOAT_EQ(panel->getInsetRight(), 8);
    EXPECT_FLOAT_EQ(panel->getInsetTop(), 5);
    EXPECT_FLOAT_EQ(panel->getInsetBottom(), 5);

    // Without cap insets the centre is the middle third.
    panel->setCapInsets(Rect::ZERO);
    EXPECT_FLOAT_EQ(panel->getInsetLeft(), 10);
    // This is the telling check: a third of the width is 10, the same as the left inset before,
    // but a third of the height is 20 / 3 where the inset was 5.
    EXPECT_FLOAT_EQ(panel->getInsetBottom(), 20.f / 3.f);

    engine::Scale9Sprite* missingPanel = engine::Scale9Sprite::createWithSpriteFrameName("gone.png", Rect(1, 1, 1, 1));
    ASSERT_NE(missingPanel, nullptr);
    EXPECT_EQ(missingPanel->getContentSize(), Size::ZERO);
    EXPECT_TRUE(missing(MissingContent::Kind::SpriteFrame, "gone.png"));
}

TEST_F(SpriteTest, ProgressBarShowsThePercentageFromTheMidpoint) {
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(Size(100, 10)), "fill.png");
    engine::ProgressTimer* bar =
        engine::ProgressTimer::create(engine::Sprite::createWithSpriteFrameName("fill.png"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), Size(100, 10));
    bar->setType(engine::ProgressTimer::Type::BAR);
    // The bar grows from the left edge. The change rate lets the width follow the percentage and
    // keeps the height full, so at 0 the rectangle is 0 wide but still 10 high.
    bar->setMidpoint(Vec2(0.f, 0.5f));
    bar->setBarChangeRate(Vec2(1.f, 0.f));

    struct Case {
        float set, expected;
        Rect shown;
    };
    // Values outside 0..100 are clamped when set, so getPercentage returns 100 for 150 and 0 for
    // -5.
    for (const Case& c : {Case{25, 25, Rect(0, 0, 25, 10)}, Case{0, 0, Rect(0, 0, 0, 10)},
                          Case{150, 100, Rect(0, 0, 100, 10)}, Case{-5, 0, Rect(0, 0, 0, 10)}}) {
        bar->setPercentage(c.set);
        EXPECT_FLOAT_EQ(bar->getPercentage(), c.expected) << c.set;
        EXPECT_EQ(bar->getBarRect(), c.shown) << c.set;
    }
    // From the middle, on both axes.
    bar->setMidpoint(Vec2(0.5f, 0.5f));
    bar->setBarChangeRate(Vec2(1.f, 1.f));
    bar->setPercentage(50);
    // Half of each side is 50 x 5; centred on (50, 5), it starts at x 50 - 25 = 25 and y 5 - 2.5 =
    // 2.5.
    EXPECT_EQ(bar->getBarRect(), Rect(25, 2.5f, 50, 5));
}

}  // namespace
