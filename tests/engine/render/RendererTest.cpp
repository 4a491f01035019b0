/*
 * Draws small node trees into an in-memory canvas and compares single pixels, or whole pictures,
 * with values worked out by hand or by a second way of drawing. The shared fixture keeps a root
 * node and a canvas: a test hangs nodes on the root, has the fixture clear the canvas to black and
 * render the root, then reads pixels by world coordinates. Where two ways of drawing must agree,
 * as with several threads, clipped rows or a joined clear, a test sets up its own canvases and
 * renderers over the same root. A few tests also write picture or font files to the temp folder,
 * named after the process id, and delete them at the end.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/Texture2D.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/SystemFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
// The fixture clears to this colour before each render, so a pixel that the scene leaves alone
// compares equal to it.
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kClear{0, 0, 0, 0};

// Rows from the top, as texture pixels are stored.
Texture2D* textureOf(const std::vector<std::vector<Color4B>>& rows) {
    // The width comes from the first row, so there must be at least one row and all rows must have
    // the same length; otherwise the pixel buffer would not match w x h.
    const int h = int(rows.size());
    const int w = int(rows[0].size());
    std::vector<uint8_t> rgba;
    for (const auto& row : rows)
        for (const Color4B& c : row) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return Texture2D::createWithPixels(std::move(rgba), w, h);
}

// A small black target and a root node to hang the scene under test on.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        root = Node::create();
        // Node::create() hands out an autoreleased node. This extra reference keeps the root alive
        // however often the pool is drained during a test, until TearDown gives it back.
        root->retain();
    }
    void TearDown() override {
        // The fixture's own reference goes first, so that the reset after it can let go of what
        // remains of the tree.
        root->release();
        Director::getInstance()->reset();  // drains the nodes the test handed to the autorelease pool
    }

    // Draws the root into a freshly cleared canvas of w x h pixels. Each call starts again from
    // opaque black with a new Renderer, so a test may change its nodes and draw again without
    // traces of the picture before. Pixels read afterwards come from the latest call only.
    Canvas& draw(int w, int h) {
        canvas.resize(w, h);
        canvas.clear(kBlack);
        Renderer renderer(canvas);
        renderer.render(root);
        return canvas;
    }
    // Pixel by world coordinates (x from the left, y from the bottom).
    Color4B at(int x, int y) const { return canvas.pixel(x, canvas.height() - 1 - y); }

    Node* root = nullptr;
    Canvas canvas;
};

// The parent at (2, 1) covers x 2..5 and y 1..4. The half red child covers only its lower two
// rows, y 1..2, so y 4 shows the parent alone. The hidden white layer has the highest z and would
// cover all of it if it were drawn.
TEST_F(RenderTest, ColourLayersBlendInDrawingOrderAndSkipHiddenNodes) {
    auto* back = LayerColor::create(kBlue, 4, 4);
    auto* under = LayerColor::create(kGreen, 2, 4);  // negative z: drawn before its parent
    back->addChild(under, -1);
    auto* over = LayerColor::create(Color4B(255, 0, 0, 128), 4, 2);
    back->addChild(over, 1);
    auto* hidden = LayerColor::create(kWhite, 4, 4);
    hidden->setVisible(false);
    back->addChild(hidden, 2);
    back->setPosition(2, 1);
    root->addChild(back);

    draw(8, 6);
    EXPECT_EQ(at(0, 0), kBlack);          // outside the layer
    EXPECT_EQ(at(3, 4), kBlue);           // the parent covers its negative-z child
    // Alpha 128 over opaque blue: red is 255 * 128 / 255 = 128 and blue keeps 255 * 127 / 255 =
    // 127.
    EXPECT_EQ(at(3, 1), Color4B(128, 0, 127, 255));  // half red over blue
    EXPECT_EQ(at(5, 4), kBlue);
    EXPECT_EQ(at(6, 4), kBlack);          // right edge is exclusive
}

TEST_F(RenderTest, GradientRunsFromStartAtTheTopToEndAtTheBottom) {
    auto* gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    gradient->changeWidthAndHeight(1, 64);
    root->addChild(gradient);

    draw(1, 64);
    // The ends are compared with a margin because colours are taken inside the pixels, not on the
    // edge of the layer. With 64 rows, the centre of the top one lies 0.5 / 64 of the way down,
    // which gives a red of about 253 and a blue of about 2.
    EXPECT_GT(at(0, 63).r, 250);
    EXPECT_LT(at(0, 63).b, 5);
    EXPECT_LT(at(0, 0).r, 5);
    EXPECT_GT(at(0, 0).b, 250);
    // Red may only stay or grow from the bottom row upwards; the row number is printed on failure.
    for (int y = 1; y < 64; ++y) EXPECT_GE(at(0, y).r, at(0, y - 1).r) << y;
    EXPECT_NEAR(at(0, 32).r, 128, 6);

    // The vector points from the start colour to the end colour, so red is now expected at x 0 and
    // blue at x 63.
    gradient->setVector(Vec2(1, 0));  // left to right
    gradient->changeWidthAndHeight(64, 1);
    draw(64, 1);
    EXPECT_GT(at(0, 0).r, 250);
    EXPECT_GT(at(63, 0).b, 250);
}

TEST_F(RenderTest, CascadedOpacityAndColourTintAffectChildren) {
    // The parent is black, so it leaves no mark on the black canvas whatever its opacity, and the
    // pixel read below comes from the child alone.
    auto* parent = LayerColor::create(Color4B(0, 0, 0, 0), 4, 4);
    parent->setCascadeOpacityEnabled(true);
    auto* child = LayerColor::create(kWhite, 4, 4);
    parent->addChild(child);
    root->addChild(parent);
    parent->setOpacity(128);
    child->setColor(Color3B(255, 0, 0));

    draw(4, 4);
    // The tint turns white into pure red, and the opacity of 128 handed down by the parent scales
    // it to 255 * 128 / 255 = 128 over black.
    EXPECT_EQ(at(1, 1), Color4B(128, 0, 0, 255));
}

TEST_F(RenderTest, SpriteFromPngWithAnchorFlipAndOpacity) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("render_sprite_" + std::to_string(getpid()) + ".png")).string();
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255,   // top row: red, blue
                              0, 255, 0, 255, 255, 255, 255, 0};  // bottom: green, transparent
    ASSERT_TRUE(PngFile::write(path, pixels, 2, 2));
    RefPtr<Texture2D> texture(Texture2D::createWithFile(path));
    ASSERT_TRUE(texture);
    // The sprite is 2 x 2 and drawn at its natural size, so each texel lands on exactly one pixel
    // and the colours can be compared without a margin.
    auto* sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(2, 2);  // anchor in the middle: covers 1..3
    root->addChild(sprite);

    draw(4, 4);
    EXPECT_EQ(at(1, 2), kRed);
    EXPECT_EQ(at(2, 2), kBlue);
    EXPECT_EQ(at(1, 1), kGreen);
    EXPECT_EQ(at(2, 1), kBlack);  // transparent texel
    EXPECT_EQ(at(0, 0), kBlack);

    // Flipping swaps the columns: the top row reads blue, red and the bottom row transparent,
    // green. Opacity 128 then halves each colour over black, and the transparent texel still
    // leaves black, now at (1, 1).
    sprite->setFlippedX(true);
    sprite->setOpacity(128);
    draw(4, 4);
    EXPECT_EQ(at(1, 2), Color4B(0, 0, 128, 255));
    EXPECT_EQ(at(2, 2), Color4B(128, 0, 0, 255));
    EXPECT_EQ(at(1, 1), kBlack);
    EXPECT_EQ(at(2, 1), Color4B(0, 128, 0, 255));

    // The horizontal flip and the opacity are put back first, so that the next picture shows the
    // vertical flip and the tint alone.
    sprite->setFlippedX(false);
    sprite->setFlippedY(true);
    sprite->setOpacity(255);
    sprite->setColor(Color3B(0, 255, 255));  // tint removes red
    draw(4, 4);
    EXPECT_EQ(at(1, 2), kGreen);
    // The red texel has moved down here. The tint takes away its only channel, so it is drawn as
    // opaque black; this is not the transparent texel, which is now at (2, 2).
    EXPECT_EQ(at(1, 1), kBlack);
    EXPECT_EQ(at(2, 1), kBlue);
    std::filesystem::remove(path);
}

TEST_F(RenderTest, RotatedAtlasFrameShowsUpright) {
    // The frame as shown is 3 wide, 2 high: top row R G B, bottom row W W W.
    // Stored turned clockwise it is 2 wide, 3 high, at (1, 0) of the atlas.
    auto* atlas = textureOf({{kClear, kWhite, kRed}, {kClear, kWhite, kGreen}, {kClear, kWhite, kBlue}});
    // The rect gives the upright size, 3 x 2, although the frame takes 2 x 3 texels in the atlas.
    // Undoing the clockwise turn makes the right column, read downwards, the top row: red, green,
    // blue. The clear column at x 0 lies outside the frame and would show as black if the wrong
    // texels were read.
    auto* frame = SpriteFrame::createWithTexture(atlas, Rect(1, 0, 3, 2), true, Vec2::ZERO, Size(3, 2));
    auto* sprite = Sprite::createWithSpriteFrame(frame);
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    root->addChild(sprite);

    draw(3, 2);
    EXPECT_EQ(at(0, 1), kRed);
    EXPECT_EQ(at(1, 1), kGreen);
    EXPECT_EQ(at(2, 1), kBlue);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(x, 0), kWhite) << x;
}

TEST_F(RenderTest, ScaledSpriteSamplesBetweenTexels) {
    auto* sprite = Sprite::createWithTexture(textureOf({{kBlack, kWhite}}));
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setScale(4.f, 1.f);  // 8 pixels from 2 texels
    root->addChild(sprite);

    // Four pixels per texel, with texel centres at 0.5 and 1.5. Pixel 4 has its centre at 4.5 / 4
    // = 1.125, which is 0.625 of the way from black to white, about 159; pixel 3 is at 0.375,
    // about 96. Pixels 0 and 7 lie beyond the outer texel centres and take the edge texel unmixed.
    draw(8, 1);
    EXPECT_EQ(at(0, 0), kBlack);
    EXPECT_EQ(at(7, 0), kWhite);
    const Color4B middle = at(4, 0);
    EXPECT_GT(middle.r, 100);
    EXPECT_LT(middle.r, 200);
    EXPECT_LT(at(3, 0).r, middle.r);
}

// Texel rows with every kind of alpha (none, full and between), the colours
// changing along both directions.
std::vector<std::vector<Color4B>> seeThroughRows(int width, int height) {
    // There are 17 entries and each row starts 5 further on, so a row 17 texels wide meets every
    // alpha once and neighbouring rows do not line up. The runs of equal 255 and 0 put several
    // opaque or empty texels side by side. In taller pictures the colour sums pass the range of a
    // byte and wrap around, which does no harm as they only need to vary.
    const uint8_t alphas[] = {0, 255, 1, 64, 128, 200, 254, 255, 255, 255, 255, 0, 0, 0, 0, 90, 17};
    std::vector<std::vector<Color4B>> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[std::size_t(y)].push_back(Color4B(uint8_t(x * 15), uint8_t(255 - y * 60), uint8_t(x * 7 + y * 40),
                                                  alphas[(x + y * 5) % 17]));
    return rows;
}

// Source over destination by the definition, for straight colours.
Color4B overReference(const Color4B& s, const Color4B& d) {
    // The destination must be opaque, which is why the result has alpha 255. For example, 40 at
    // alpha 100 over 250 gives 40 * 100 / 255 + 250 * 155 / 255 = 167.6, rounded to 168.
    auto ch = [&](uint8_t sc, uint8_t dc) { return int(std::lround(sc * s.a / 255.0 + dc * (255 - s.a) / 255.0)); };
    return Color4B(uint8_t(ch(s.r, d.r)), uint8_t(ch(s.g, d.g)), uint8_t(ch(s.b, d.b)), 255);
}

TEST_F(RenderTest, SeeThroughTexelsAndColoursBlendOverEveryPixel) {
    // Rows of texels with every kind of alpha, wider than a few pixels so that
    // whole groups and the pixels left over are drawn, over a gradient.
    const std::vector<std::vector<Color4B>> rows = seeThroughRows(17, 3);
    auto* back = LayerGradient::create(Color4B(250, 10, 60, 255), Color4B(5, 240, 120, 255), Vec2(1, 0));
    back->changeWidthAndHeight(17, 6);
    root->addChild(back);
    auto* sprite = Sprite::createWithTexture(textureOf(rows));
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // Three rows high and placed at y 3, the sprite fills the top three canvas rows, so texel row
    // y lies on canvas row y in the loop below.
    sprite->setPosition(0, 3);
    root->addChild(sprite);
    const Color4B veil(40, 80, 255, 100);
    root->addChild(LayerColor::create(veil, 17, 2));  // over the gradient alone

    draw(17, 6);
    // A second canvas gets the gradient alone, which supplies the destination colour for each
    // pixel of the reference blend. The gradient has full alpha at both ends, as the reference
    // requires.
    Canvas plain(17, 6);
    plain.clear(kBlack);
    sprite->setVisible(false);
    Renderer(plain).render(back);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 17; ++x) {
            // canvas.pixel() counts rows from the top, unlike at(), so no flip is needed to match
            // the texel rows.
            const Color4B under = plain.pixel(x, y);
            const Color4B want = overReference(rows[std::size_t(y)][std::size_t(x)], under);
            const Color4B got = canvas.pixel(x, y);
            // A difference of 1 is allowed, so the renderer may round differently from the
            // floating-point reference.
            EXPECT_NEAR(got.r, want.r, 1) << x << "," << y;
            EXPECT_NEAR(got.g, want.g, 1) << x << "," << y;
            EXPECT_NEAR(got.b, want.b, 1) << x << "," << y;
        }
    for (int x = 0; x < 17; ++x) {
        // Canvas row 5 is the bottom one, world y 0, where the veil lies over the gradient and the
        // sprite does not reach.
        const Color4B want = overReference(veil, plain.pixel(x, 5));
        EXPECT_NEAR(canvas.pixel(x, 5).r, want.r, 1) << x;
        EXPECT_NEAR(canvas.pixel(x, 5).b, want.b, 1) << x;
    }
}

TEST_F(RenderTest, StretchedMiddleOfANarrowFrameIsOneColourOrARamp) {
    const Color4B teal(0, 128, 128, 200);
    for (const bool equal : {true, false}) {
        // Both rounds share one root, so the sprite of the first round has to go before the second
        // is drawn.
        root->removeAllChildren();
        auto* sprite = Sprite::createWithTexture(textureOf({{teal, equal ? teal : kWhite}}));
        sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        sprite->setScale(50.f, 1.f);  // 100 pixels from 2 texels
        root->addChild(sprite);
        draw(100, 1);
        const Color4B first = at(0, 0);
        // 128 * 200 / 255 = 100.4. The first pixel lies before the centre of the teal texel, so it
        // shows plain teal even when the other texel is white.
        EXPECT_NEAR(first.g, 100, 1);  // teal at 200 / 255 over black
        if (equal) {
            // With two equal texels, mixing must give back the same colour, so all pixels match
            // the first exactly, with no rounding drift along the row.
            for (int x = 0; x < 100; ++x) EXPECT_EQ(at(x, 0), first) << x;
        } else {
            EXPECT_EQ(at(99, 0).r, 255);
            for (int x = 1; x < 100; ++x) EXPECT_GE(at(x, 0).r, at(x - 1, 0).r) << x;
            // Neighbours that are merely not darker would also fit a flat row. These two pixels
            // lie about 0.31 and 0.71 of the way from teal to white, so the red must really rise
            // between them.
            EXPECT_GT(at(60, 0).r, at(40, 0).r);
        }
    }
}

TEST_F(RenderTest, ClippingNodeShowsChildrenOnlyInsideTheStencil) {
    auto* stencil = DrawNode::create();
    // The stencil covers x 0..1 over the full height, half of the red layer. Inverting it below
    // shows the other half instead.
    stencil->drawSolidRect(Vec2(0, 0), Vec2(2, 4), Color4F(1, 1, 1, 1));
    auto* clip = ClippingNode::create(stencil);
    clip->addChild(LayerColor::create(kRed, 4, 4));
    root->addChild(clip);

    draw(4, 4);
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(1, 3), kRed);
    EXPECT_EQ(at(2, 0), kBlack);
    EXPECT_EQ(at(3, 3), kBlack);

    clip->setInverted(true);
    draw(4, 4);
    EXPECT_EQ(at(1, 0), kBlack);
    EXPECT_EQ(at(2, 0), kRed);

    // A nested clipping node draws only where both stencils cover.
    clip->setInverted(false);
    auto* inner = DrawNode::create();
    inner->drawSolidRect(Vec2(0, 0), Vec2(4, 1), Color4F(1, 1, 1, 1));
    auto* nested = ClippingNode::create(inner);
    nested->addChild(LayerColor::create(kGreen, 4, 4));
    // The z of 1 draws the nested node after the red layer. Green needs both y 0 from the inner
    // stencil and x 0..1 from the outer one: (3, 0) fails the outer one and stays black, while (1,
    // 2) fails the inner one and keeps the red beneath.
    clip->addChild(nested, 1);
    draw(4, 4);
    EXPECT_EQ(at(1, 0), kGreen);
    EXPECT_EQ(at(3, 0), kBlack);
    EXPECT_EQ(at(1, 2), kRed);
}

TEST_F(RenderTest, ClippingAlphaThresholdUsesStencilTexels) {
    // Left column opaque, right column nearly transparent.
    auto* stencil = Sprite::createWithTexture(textureOf({{kWhite, Color4B(255, 255, 255, 20)}}));
    stencil->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    auto* clip = ClippingNode::create(stencil);
    clip->addChild(LayerColor::create(kBlue, 2, 1));
    root->addChild(clip);

    draw(2, 1);  // threshold 1: the whole quad counts
    EXPECT_EQ(at(0, 0), kBlue);
    EXPECT_EQ(at(1, 0), kBlue);

    // The right texel has alpha 20 / 255, about 0.08, which is under 0.5 and cuts the child away
    // there; the opaque left texel still passes.
    clip->setAlphaThreshold(0.5f);
    draw(2, 1);
    EXPECT_EQ(at(0, 0), kBlue);
    EXPECT_EQ(at(1, 0), kBlack);
}

TEST_F(RenderTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    auto* texture = textureOf({{kRed, kGreen, kRed}, {kGreen, kBlue, kGreen}, {kRed, kGreen, kRed}});
    auto* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 3, 3));
    // The inner rect is the centre texel, which leaves a border one texel wide on each side. At 6
    // x 5 the corners stay single pixels and the middle grows to 4 x 3, that is x 1..4 and y 1..3.
    auto* slices = Scale9Sprite::createWithSpriteFrame(frame, Rect(1, 1, 1, 1));
    slices->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    slices->setPreferredSize(Size(6, 5));
    root->addChild(slices);

    draw(6, 5);
    for (auto [x, y] : {std::pair{0, 0}, {5, 0}, {0, 4}, {5, 4}}) EXPECT_EQ(at(x, y), kRed) << x << "," << y;
    for (int x = 1; x <= 4; ++x) {
        // The colours must be exact: a single texel stretched over several pixels may not mix with
        // the texels of the slices beside it.
        EXPECT_EQ(at(x, 0), kGreen) << x;
        EXPECT_EQ(at(x, 4), kGreen) << x;
        for (int y = 1; y <= 3; ++y) EXPECT_EQ(at(x, y), kBlue) << x << "," << y;
    }
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(at(0, y), kGreen) << y;
}

TEST_F(RenderTest, ProgressTimersShowTheirShare) {
    auto* bar = ProgressTimer::create(Sprite::createWithTexture(textureOf({{kRed, kRed, kGreen, kGreen}})));
    bar->setType(ProgressTimer::Type::BAR);
    // Midpoint x 0 makes the bar grow from the left, and a change rate of (1, 0) lets only its
    // width follow the percentage.
    bar->setMidpoint(Vec2(0, 0));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(50);
    bar->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    root->addChild(bar);

    draw(4, 1);
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(1, 0), kRed);
    // Half of four pixels are shown, both red. The green half is cut off and not squeezed in, so
    // the picture keeps its scale at any percentage.
    EXPECT_EQ(at(2, 0), kBlack);
    EXPECT_EQ(at(3, 0), kBlack);

    // A quarter sweep from twelve o'clock clockwise covers the top-right quarter.
    std::vector<std::vector<Color4B>> white(8, std::vector<Color4B>(8, kWhite));
    auto* radial = ProgressTimer::create(Sprite::createWithTexture(textureOf(white)));
    radial->setPercentage(25);
    radial->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // Both timers sit at the origin, so the bar has to go or it would show under the radial one.
    bar->removeFromParent();
    root->addChild(radial);
    draw(8, 8);
    EXPECT_EQ(at(5, 5), kWhite);
    // The centre of the sweep is (4, 4). This pixel is in the lowest row of the top-right quarter,
    // just before the sweep reaches three o'clock.
    EXPECT_EQ(at(7, 0 + 4), kWhite);
    EXPECT_EQ(at(2, 5), kBlack);
    EXPECT_EQ(at(5, 2), kBlack);
    EXPECT_EQ(at(2, 2), kBlack);

    radial->setPercentage(75);  // three quarters: all but the top-left
    draw(8, 8);
    EXPECT_EQ(at(5, 2), kWhite);
    EXPECT_EQ(at(2, 2), kWhite);
    EXPECT_EQ(at(2, 5), kBlack);
}

TEST_F(RenderTest, BitmapFontLabelDrawsGlyphsFromItsPage) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("render_font_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Page: "A" is a red 2 x 2 square, "B" a green one beside it.
    const uint8_t page[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                            255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(PngFile::write((folder / "page.png").string(), page, 4, 2));
    // The stream is a temporary that closes at the end of this statement, so the font file is
    // complete on disk before the label reads it. The page is named without a folder and stands
    // beside the font file.
    std::ofstream((folder / "tiny.fnt").string()) << "info face=\"tiny\" size=4\n"
                                                      "common lineHeight=4 base=4 pages=1\n"
                                                      "page id=0 file=\"page.png\"\n"
                                                      "chars count=2\n"
                                                      "char id=65 x=0 y=0 width=2 height=2 xoffset=0 yoffset=0 xadvance=3 page=0\n"
                                                      "char id=66 x=2 y=0 width=2 height=2 xoffset=0 yoffset=1 xadvance=3 page=0\n";
    auto* label = Label::createWithBMFont((folder / "tiny.fnt").string(), "AB");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    label->setOpacity(128);
    root->addChild(label);

    draw(6, 4);
    // Glyphs hang from the line top: "A" on rows 2-3, "B" one lower.
    EXPECT_EQ(at(0, 3), Color4B(128, 0, 0, 255));
    EXPECT_EQ(at(1, 2), Color4B(128, 0, 0, 255));
    // "A" is 2 wide but advances by 3, which leaves x 2 empty and starts "B" at x 3. With its
    // yoffset of 1, "B" covers y 1..2, so (3, 3) above it stays black too.
    EXPECT_EQ(at(2, 2), kBlack);
    EXPECT_EQ(at(3, 1), Color4B(0, 128, 0, 255));
    EXPECT_EQ(at(4, 2), Color4B(0, 128, 0, 255));
    EXPECT_EQ(at(3, 3), kBlack);
    EXPECT_EQ(at(0, 0), kBlack);
    std::filesystem::remove_all(folder);
}

TEST_F(RenderTest, SystemFontLabelInksInsideItsBoxWithOutline) {
    // This one-pixel canvas is not drawn on; it exists only because a Renderer needs a canvas, and
    // the renderer is asked whether the system fonts can be used.
    Canvas probe(1, 1);
    Renderer fonts(probe);
    ASSERT_TRUE(fonts.systemFont().isAvailable()) << "the system fonts of scripts/setup.sh are missing";
    auto* label = Label::createWithSystemFont("Hi", "Arial", 20);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // The distance from the canvas edges leaves room for stray pixels around the text, so that
    // they are counted below and not cut off.
    label->setPosition(10, 10);
    label->setTextColor(Color4B(255, 255, 0, 255));
    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    root->addChild(label);

    draw(64, 48);
    const Rect box = label->getBoundingBox();
    int text = 0, outline = 0, outside = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Color4B c = at(x, y);
            if (c == kBlack) continue;
            // Pixel centres are compared with the box widened by 3 on each side, enough for the
            // outline of 2 and a soft edge.
            const bool inBox = x + 0.5f > box.getMinX() - 3 && x + 0.5f < box.getMaxX() + 3 &&
                               y + 0.5f > box.getMinY() - 3 && y + 0.5f < box.getMaxY() + 3;
            if (!inBox) ++outside;
            // Only clearly yellow or clearly blue pixels count as text or outline. Mixed pixels on
            // the border between them may fall into neither, so the checks ask for a minimum
            // number and not an exact one.
            if (c.r > 200 && c.g > 200 && c.b < 60) ++text;
            if (c.b > 200 && c.r < 60) ++outline;
        }
    }
    EXPECT_GT(text, 20);
    EXPECT_GT(outline, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, DrawNodeShapesCoverWhatTheyDescribe) {
    auto* shapes = DrawNode::create();
    shapes->drawDot(Vec2(5, 5), 3, Color4F(1, 0, 0, 1));
    shapes->drawSegment(Vec2(12, 2), Vec2(12, 12), 1, Color4F(0, 1, 0, 1));
    const Vec2 triangle[] = {{16, 2}, {24, 2}, {16, 10}};
    // A border width of 0 with a clear colour leaves just the fill.
    shapes->drawPolygon(triangle, 3, Color4F(0, 0, 1, 1), 0, Color4F(0, 0, 0, 0));
    root->addChild(shapes);

    draw(26, 16);
    // Expected colours follow from the pixel centres. (12, 12) has its centre 0.7 from the
    // segment's end, inside the radius of 1, but above y 12, so a flat end would miss it. In the
    // triangle the distances from the corner (16, 2) must add up to less than 8: (17, 3) gives 1.5
    // + 1.5 = 3, (22, 7) gives 6.5 + 5.5 = 12.
    const struct {
        int x, y;
        Color4B expected;
    } cases[] = {
        {5, 5, kRed},    {3, 5, kRed},    {9, 5, kBlack},  // dot: inside, near the rim, outside
        {12, 7, kGreen}, {12, 12, kGreen}, {12, 14, kBlack}, {14, 7, kBlack},  // segment and its round end
        {17, 3, kBlue},  {22, 7, kBlack},  // triangle: inside, beyond the slanted side
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(RenderTest, ParticlesWithoutTextureAreSoftDots) {
    Scene* scene = Scene::create();
    // The particle is born by stepping frames, so the scene has to be running in the director
    // before it can be drawn.
    Director::getInstance()->runWithScene(scene);
    auto* system = ParticleSystem::createWithTotalParticles(1);
    system->setPosition(10, 10);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    // A life far longer than three frames, with equal start and end sizes and colours, keeps the
    // particle the same whichever frame is drawn.
    system->setLife(10);
    system->setStartSize(12);
    system->setEndSize(12);
    system->setStartColor(Color4F(1, 1, 1, 1));
    system->setEndColor(Color4F(1, 1, 1, 1));
    system->setEmissionRate(60);
    scene->addChild(system);
    Director::getInstance()->stepFrames(3);
    // At 60 a second, three frames are time enough for more than one particle, but the total of 1
    // is the limit.
    ASSERT_EQ(system->getParticleCount(), 1);
    root->addChild(scene);

    draw(20, 20);
    const Color4B centre = at(10, 10);
    EXPECT_GT(centre.r, 200);
    EXPECT_GT(centre.r, at(13, 10).r);  // fading towards the rim
    EXPECT_GT(at(13, 10).r, 0);
    // Size 12 means a radius of 6. The centre of this pixel is 7.5 to the right of the particle's
    // position, while the one at x 13 is 3.5 to the right and still inside.
    EXPECT_EQ(at(17, 10), kBlack);  // beyond the radius
    // The director still runs this scene, so it is taken off the root before TearDown releases the
    // root.
    root->removeAllChildren();
}

TEST_F(RenderTest, BandsOnSeveralThreadsDrawTheSamePictureAsOne) {
    root->addChild(LayerGradient::create(Color4B(200, 40, 40, 255), Color4B(20, 40, 200, 255), Vec2(1, -1)));
    // The gradient was created without a size and is the last child at this point; without a size
    // set here it would not fill the 40 x 30 canvas.
    root->getChildren().back()->setContentSize(Size(40, 30));
    auto* piece = Sprite::createWithTexture(textureOf({{kRed, Color4B(0, 255, 0, 128)}, {kClear, kBlue}}));
    piece->setPosition(20, 15);
    piece->setScale(7.f);
    piece->setRotation(30.f);
    root->addChild(piece);
    auto* stencil = DrawNode::create();
    stencil->drawSolidCircle(Vec2(12, 12), 9, 0, 24, Color4F(1, 1, 1, 1));
    auto* clip = ClippingNode::create(stencil);
    // The yellow layer shows only outside the circle and, through the nested clip, only between y
    // 5 and 22, so the picture depends on two stencils at once.
    clip->setInverted(true);
    auto* inner = DrawNode::create();
    inner->drawSolidRect(Vec2(0, 5), Vec2(40, 22), Color4F(1, 1, 1, 1));
    auto* nested = ClippingNode::create(inner);
    nested->addChild(LayerColor::create(Color4B(255, 255, 0, 160), 40, 30));
    clip->addChild(nested);
    root->addChild(clip);
    auto* shapes = DrawNode::create();
    shapes->drawSegment(Vec2(2, 28), Vec2(38, 3), 2, Color4F(1, 1, 1, 0.7f));
    root->addChild(shapes);

    auto picture = [&](int threads) {
        Canvas c(40, 30);
        Renderer renderer(c);
        renderer.setThreads(threads);
        renderer.clear(kBlack);
        renderer.render(root);
        // The bytes are copied, 4 for each pixel, because the canvas ends with this call.
        return std::vector<uint8_t>(c.data(), c.data() + 40 * 30 * 4);
    };
    const std::vector<uint8_t> one = picture(1);
    EXPECT_EQ(picture(3), one);
    // 30 rows do not divide evenly by 7, so this also tries an uneven split. The pictures must
    // match byte for byte, without a margin.
    EXPECT_EQ(picture(7), one);
    // The scene is not trivially uniform.
    EXPECT_NE(std::count(one.begin(), one.end(), one[0]), long(one.size()));
}

TEST_F(RenderTest, WholeRowsDrawTheSamePixelsAsOnePixelAtATime) {
    // Rows of sprites are filled several pixels at a time; under a clip they
    // are drawn pixel by pixel. A clip over everything must change nothing:
    // straight, scaled up and down, turned and flipped sprites of a texture
    // with every kind of alpha, widths that leave pixels over, over a gradient.
    Texture2D* texture = textureOf(seeThroughRows(13, 11));
    auto* scene = Node::create();
    scene->retain();  // moved from the root to the clip
    auto* back = LayerGradient::create(Color4B(250, 10, 60, 255), Color4B(5, 240, 120, 200), Vec2(1, -1));
    back->changeWidthAndHeight(120, 90);
    scene->addChild(back);
    struct Placing {
        float x, y, scaleX, scaleY, rotation;
        bool flip;
    };
    // The texture is 13 x 11. The first two placings keep its size, one of them flipped; the
    // others stretch, shrink and turn it, with different factors across and down in several of
    // them.
    const Placing placings[] = {{10, 10, 1, 1, 0, false},    {30, 12, 1, 1, 0, true},     {60, 20, 2.3f, 1.7f, 0, false},
                                {95, 20, 0.7f, 0.6f, 0, false}, {25, 55, 3.1f, 2.9f, 17, false}, {70, 60, 1.4f, 1.4f, -50, true},
                                {100, 70, 0.8f, 1.2f, 95, false}};
    for (const Placing& p : placings) {
        auto* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(p.x, p.y);
        sprite->setScale(p.scaleX, p.scaleY);
        sprite->setRotation(p.rotation);
        sprite->setFlippedX(p.flip);
        scene->addChild(sprite);
    }
    auto picture = [&] {
        Canvas c(120, 90);
        Renderer renderer(c);
        // One thread for both pictures, so that the way the pixels are filled is the only thing
        // compared.
        renderer.setThreads(1);
        renderer.clear(kBlack);
        renderer.render(root);
        return std::vector<uint8_t>(c.data(), c.data() + 120 * 90 * 4);
    };
    root->addChild(scene);
    const std::vector<uint8_t> rowsAtOnce = picture();
    // Takes the scene off the root so that it can go under the clip; the reference taken above
    // keeps it and its sprites alive in between.
    root->removeAllChildren();
    auto* everything = DrawNode::create();
    // The stencil is exactly as large as the canvas, so the clip changes how the sprites are drawn
    // but cuts nothing away.
    everything->drawSolidRect(Vec2(0, 0), Vec2(120, 90), Color4F(1, 1, 1, 1));
    auto* clip = ClippingNode::create(everything);
    clip->addChild(scene);
    root->addChild(clip);
    EXPECT_EQ(picture(), rowsAtOnce);
    // Balances the retain above; the clip holds its own reference for as long as the scene is its
    // child.
    scene->release();
}

TEST_F(RenderTest, ClearAndRenderDrawsWhatClearThenRenderDraws) {
    // A full-screen opaque picture first (the clear may be left out), a
    // picture over part of the target (the clear must show around it), and a
    // see-through one over the whole target (the clear shows through it).
    const std::vector<std::vector<Color4B>> opaque{{kRed, kGreen}, {kBlue, kWhite}};
    const std::vector<std::vector<Color4B>> seeThrough{{Color4B(255, 255, 0, 128), Color4B(0, 255, 255, 255)}};
    struct Case {
        const std::vector<std::vector<Color4B>>* rows;
        float scale;
    };
    // Two texels at scale 150 make 300 pixels, which covers the 256 x 300 target; at 60 they cover
    // only 120 x 120. The see-through picture has a single row of texels and becomes 300 x 150, so
    // the clear colour shows through its left texel and also above it.
    for (const Case& c : {Case{&opaque, 150.f}, Case{&opaque, 60.f}, Case{&seeThrough, 150.f}}) {
        for (int threads : {1, 4}) {
            root->removeAllChildren();
            auto* sprite = Sprite::createWithTexture(textureOf(*c.rows));
            sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
            sprite->setScale(c.scale);
            root->addChild(sprite);
            // A dark veil over the lower left corner, drawn on top in each case, checks that what
            // follows the first picture is still blended over it.
            root->addChild(LayerColor::create(Color4B(0, 0, 0, 90), 100, 100));
            Canvas expected(256, 300), got(256, 300);
            // Both canvases start out white, which is not the clear colour, so a clear left out
            // where it was needed would show up as white pixels.
            expected.clear(kWhite);
            got.clear(kWhite);
            Renderer a(expected), b(got);
            a.setThreads(threads);
            b.setThreads(threads);
            a.clear(Color4B(20, 40, 60, 255));
            a.render(root);
            b.clearAndRender(root, Color4B(20, 40, 60, 255));
            EXPECT_EQ(expected.straightPixels(), got.straightPixels()) << "scale " << c.scale << ", threads " << threads;
        }
    }
}

TEST_F(RenderTest, RenderTextureSavesAPngThatReadsBack) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("render_picture_" + std::to_string(getpid()) + ".png")).string();
    auto* rt = RenderTexture::create(3, 2);
    ASSERT_NE(rt, nullptr);
    // The layer covers the rightmost column, x 2, over both rows. Blue at alpha 128 over the red
    // clear gives 255 * 127 / 255 = 127 red and 128 blue.
    auto* layer = LayerColor::create(Color4B(0, 0, 255, 128), 1, 2);
    layer->setPosition(2, 0);
    rt->beginWithClear(1, 0, 0, 1);
    rt->visit(layer);
    rt->end();
    ASSERT_TRUE(rt->saveToFile(path));

    // Read with libpng directly.
    png_image image{};
    // libpng requires the version to be set in the zeroed struct before reading begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Choosing the format here makes libpng convert to 4 bytes per pixel, and PNG_IMAGE_SIZE
    // depends on it, so it has to be set before the buffer is sized.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // The third pixel of the top row starts at byte 2 * 4 = 8. The blend over an opaque clear is
    // itself opaque, so its alpha is 255.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 8, pixels.begin() + 12), (std::vector<uint8_t>{127, 0, 128, 255}));

    // The node shows its picture.
    root->addChild(rt);
    draw(3, 2);
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(2, 1), Color4B(127, 0, 128, 255));

    std::string error;
    // The folder does not exist, so the file cannot be opened; the write must return false and put
    // a message in error.
    EXPECT_FALSE(PngFile::write("/nonexistent-folder/picture.png", rt->getCanvas(), &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(path);
}

}  // namespace
