// The OpenGL ES 2 renderer draws what the software renderer draws: small trees
// that take each kind of drawing call (clipping nested, inverted and by alpha,
// every blend, tints, system-font and bitmap-font text, shapes, progress
// timers, nine-slice pictures, particles), level frames through the screen's
// drawing, and the same picture again after the context was lost and made anew.
#include <functional>
#include <string>

#include "GlesFixture.h"
#include "sim/Headless.h"
#include "sim/Simulation.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/Texture2D.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/TempDir.h"

namespace glestest {
namespace {

using namespace engine;

// Builder functions put together node trees on a square of 240 by 240 units, with y counted
// upwards. Most tests draw one finished tree or level with both renderers and compare the pixels,
// so whatever is random in it is the same on both sides. Others read single pixels whose colour
// can be worked out by hand, or draw one tree repeatedly while the context or the tree changes.
// The GPU renderer and its context belong to the fixture, and the engine's Director is shared by
// the whole process, so each test has to leave both clean.
constexpr int kSide = 240;

// A picture whose alpha runs from 0 at the left to 255 at the right, its colour from red to blue.
Texture2D* rampTexture() {
    // The size and the factors belong together: with 64 columns x * 4 ends at 252, and with 32
    // rows y * 8 ends at 248. A larger picture would wrap around in the uint8_t casts and the ramp
    // would start again.
    const int w = 64, h = 32;
    std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(std::size_t(y) * w + std::size_t(x)) * 4];
            p[0] = uint8_t(255 - x * 4);
            p[1] = uint8_t(y * 8);
            p[2] = uint8_t(x * 4);
            // Column 0 gets 3 and column 63 gets 255. Column 31 gets 127 and column 32 gets 131,
            // so a threshold of one half (127.5) falls exactly at the middle of the picture.
            p[3] = uint8_t(std::min(255, x * 4 + 3));
        }
    return Texture2D::createWithPixels(std::move(rgba), w, h);
}

// Every call makes a texture of its own, so two of these sprites never share one, even though
// their pixels are equal.
Sprite* rampSprite(const Vec2& at, float scale, const BlendFunc& blend) {
    Sprite* s = Sprite::createWithTexture(rampTexture());
    s->setPosition(at);
    s->setScale(scale);
    s->setBlendFunc(blend);
    return s;
}

Node* clippingTree() {
    Node* root = Node::create();
    root->addChild(LayerColor::create(Color4B(20, 40, 160, 255), kSide, kSide));
    // A disc clips a red layer; inside it an inverted square clip lets green through around the square.
    DrawNode* disc = DrawNode::create();
    // The disc reaches from x 30 to x 210 at its middle height, which leaves the corners of the
    // square to the blue background.
    disc->drawSolidCircle(Vec2(120, 120), 90, 0, 48, Color4F(1, 1, 1, 1));
    ClippingNode* outer = ClippingNode::create(disc);
    outer->addChild(LayerColor::create(Color4B(200, 30, 30, 255), kSide, kSide));
    DrawNode* square = DrawNode::create();
    square->drawSolidRect(Vec2(80, 80), Vec2(160, 160), Color4F(1, 1, 1, 1));
    ClippingNode* inner = ClippingNode::create(square);
    inner->setInverted(true);
    // The green layer is only 120 wide, so it covers the left half of the square clip and not the
    // right. Its alpha of 180 lets the red beneath show through, which tells a blend from a plain
    // overwrite.
    inner->addChild(LayerColor::create(Color4B(30, 200, 30, 180), 120, kSide));
    outer->addChild(inner);
    root->addChild(outer);
    // A picture's alpha above one half clips a yellow layer: only its right half shows.
    ClippingNode* byAlpha = ClippingNode::create(rampSprite(Vec2(120, 215), 2.f, BlendFunc::ALPHA_PREMULTIPLIED));
    byAlpha->setAlphaThreshold(0.5f);
    byAlpha->addChild(LayerColor::create(Color4B(250, 220, 0, 255), kSide, kSide));
    root->addChild(byAlpha);
    return root;
}

// Six blends make six rows, each with a plain sprite on the left and a tinted, half-clear, turned
// one on the right. The gradient behind them gives each blend a different destination colour from
// row to row. The tinted sprite of the last row is the tree's last child, and the test of left-out
// frames relies on that.
Node* blendTree() {
    Node* root = Node::create();
    LayerGradient* sky = LayerGradient::create(Color4B(250, 240, 200, 255), Color4B(10, 60, 90, 255));
    sky->setContentSize(Size(kSide, kSide));
    root->addChild(sky);
    const BlendFunc funcs[] = {BlendFunc::ALPHA_PREMULTIPLIED,
                               BlendFunc::ADDITIVE,
                               {BlendFunc::Factor::DstColor, BlendFunc::Factor::OneMinusSrcAlpha},
                               {BlendFunc::Factor::One, BlendFunc::Factor::OneMinusSrcColor},
                               {BlendFunc::Factor::One, BlendFunc::Factor::Zero},
                               {BlendFunc::Factor::Zero, BlendFunc::Factor::OneMinusSrcAlpha}};
    float y = 20;
    for (const BlendFunc& f : funcs) {
        root->addChild(rampSprite(Vec2(70, y), 1.5f, f));
        Sprite* tinted = rampSprite(Vec2(180, y), 1.5f, f);
        tinted->setColor(Color3B(120, 255, 60));
        tinted->setOpacity(170);
        tinted->setRotation(12.f);
        root->addChild(tinted);
        // Rows are 40 apart but a sprite is 32 * 1.5 = 48 high, so neighbours overlap by 8 and the
        // later blend also works on the result of the earlier one.
        y += 40;
    }
    return root;
}

Node* textTree() {
    Node* root = Node::create();
    root->addChild(LayerColor::create(Color4B(40, 30, 70, 255), kSide, kSide));
    Label* plain = Label::createWithSystemFont("Pebblix 88.88", "", 30);
    plain->setPosition(Vec2(120, 200));
    root->addChild(plain);
    Label* outlined = Label::createWithSystemFont("红包 Invite", "", 34);
    outlined->setTextColor(Color4B(255, 230, 120, 255));
    outlined->enableOutline(Color4B(120, 20, 0, 255), 2);
    outlined->enableShadow();
    outlined->setPosition(Vec2(120, 140));
    root->addChild(outlined);
    // Without the font the tree simply lacks this label; both renderers still get the same tree.
    if (Label* bitmap = Label::createWithBMFont("word1.fnt", "Moves: 12")) {
        bitmap->setPosition(Vec2(120, 70));
        bitmap->setScale(0.6f);
        root->addChild(bitmap);
    }
    return root;
}

Node* shapeTree() {
    Node* root = Node::create();
    root->addChild(LayerColor::create(Color4B(230, 230, 230, 255), kSide, kSide));
    DrawNode* shapes = DrawNode::create();
    shapes->drawDot(Vec2(40, 200), 25, Color4F(0.9f, 0.2f, 0.1f, 1));
    shapes->drawSegment(Vec2(20, 20), Vec2(220, 90), 6, Color4F(0.1f, 0.4f, 0.9f, 0.7f));
    // Outer and inner corners take turns, so the outline is concave and cannot be filled as if it
    // were convex.
    const std::vector<Vec2> star{{120, 230}, {135, 180}, {190, 180}, {145, 150}, {165, 100},
                                 {120, 130}, {75, 100},  {95, 150},  {50, 180},  {105, 180}};
    shapes->drawPolygon(star, Color4F(1, 0.8f, 0, 1), 2, Color4F(0.3f, 0.2f, 0, 1));
    shapes->drawCircle(Vec2(190, 40), 30, 0, 24, true, Color4F(0, 0, 0, 1));
    root->addChild(shapes);
    ProgressTimer* radial = ProgressTimer::create(rampSprite(Vec2::ZERO, 1.f, BlendFunc::ALPHA_PREMULTIPLIED));
    radial->setType(ProgressTimer::Type::RADIAL);
    // 62 percent is a sweep of about 223 degrees. Being more than a half turn, the visible part
    // has an inward corner at the centre.
    radial->setPercentage(62.f);
    radial->setPosition(Vec2(60, 60));
    radial->setScale(1.5f);
    root->addChild(radial);
    if (Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("common-bg.png", Rect(20, 20, 20, 110))) {
        panel->setContentSize(Size(100, 60));
        panel->setPosition(Vec2(175, 150));
        root->addChild(panel);
    }
    return root;
}

// Particles without a picture (soft dots, over and added) and with one, turning, after a second of emission.
Node* particleTree() {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(10, 20, 40, 255), kSide, kSide));
    for (int textured = 0; textured < 2; ++textured) {
        ParticleSystem* p = ParticleSystem::createWithTotalParticles(60);
        p->setDuration(ParticleSystem::DURATION_INFINITY);
        p->setEmissionRate(60);
        p->setLife(1.5f);
        p->setStartSize(28);
        p->setEndSize(10);
        p->setSpeed(60);
        p->setSpeedVar(30);
        p->setAngleVar(180);
        p->setStartSpinVar(90);
        p->setStartColor(Color4F(1, 0.6f, 0.2f, 0.9f));
        p->setEndColor(Color4F(0.2f, 0.4f, 1, 0.3f));
        if (textured) p->setTexture(rampTexture());
        else p->setBlendFunc(BlendFunc::ADDITIVE);
        p->setPosition(Vec2(textured ? 170 : 70, 120));
        scene->addChild(p);
    }
    // Particles only appear as the Director steps a running scene, so this builder runs the scene
    // itself. No test steps it afterwards, so the particles stand still between the two drawings.
    // The life of 1.5 seconds is longer than the second that is stepped.
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->stepFrames(60);
    return scene;
}

// Sets up the headless engine before the GL side and takes them down in the opposite order. The
// sandbox directory is a member, so it exists before SetUp and is removed only after TearDown.
class GlesDrawing : public GlesTest {
protected:
    void SetUp() override {
        Headless::Options options;
        options.writablePath = sandbox.path();
        Headless::setUp(options);
        GlesTest::SetUp();
    }
    void TearDown() override {
        GlesTest::TearDown();
        Director::getInstance()->reset();
    }
    testsupport::TempDir sandbox{"pebblix-gles"};
};

TEST_F(GlesDrawing, EachKindOfDrawingMatchesTheSoftwareRenderer) {
    struct Case {
        const char* name;
        std::function<Node*()> build;
    };
    for (const Case& c : {Case{"clipping", clippingTree}, Case{"blends", blendTree}, Case{"text", textTree},
                          Case{"shapes", shapeTree}, Case{"particles", particleTree}}) {
        SCOPED_TRACE(c.name);
        // The tree is built once and held for both drawings. Building it again for the second
        // renderer would give the particles other random values.
        const RefPtr<Node> tree(c.build());
        const Canvas software = drawnBySoftware(kSide, kSide, [&](Renderer& r) { r.clearAndRender(tree.get(), Color4B::BLACK); });
        const std::vector<uint8_t> gpu = drawnByGpu(kSide, kSide, [&](Renderer& r) { r.clearAndRender(tree.get(), Color4B::BLACK); });
        keep(std::string("gles-") + c.name + ".png", gpu.data(), kSide, kSide);
        keep(std::string("gles-") + c.name + "-software.png", software.data(), kSide, kSide);
        const Difference d = compare(software.data(), gpu.data(), std::size_t(kSide) * kSide);
        report(c.name, d);
        EXPECT_LT(d.meanPerChannel, 1.0);
        // The mean alone can hide a small wrong patch: 100 pixels off by 255 in every channel move
        // the mean of 57,600 pixels by only 0.44. The second bound is there for such patches.
        EXPECT_LT(d.farShare, 0.005);
    }
}

TEST_F(GlesDrawing, ClippingKeepsToItsStencil) {
    const RefPtr<Node> tree(clippingTree());
    const std::vector<uint8_t> gpu = drawnByGpu(kSide, kSide, [&](Renderer& r) { r.clearAndRender(tree.get(), Color4B::BLACK); });
    // The frame's rows start at the top while the trees count y upwards, so yUp 5 is row 234. The
    // pointer leads to the pixel's four bytes in RGBA order.
    auto at = [&](int x, int yUp) { return &gpu[(std::size_t(kSide - 1 - yUp) * kSide + std::size_t(x)) * 4]; };
    // Outside the disc: the blue background.
    EXPECT_EQ(at(5, 5)[2], 160);
    // Inside the disc, inside the square: red (the inverted clip keeps green out).
    EXPECT_EQ(at(100, 120)[0], 200);
    // At x 100 the green layer would cover this point if the clip let it, and green would then be
    // about 200 * 180 / 255 + 30 * 75 / 255 = 150 instead of 30. A point right of x 120 would
    // prove nothing, as the green layer ends there.
    EXPECT_EQ(at(100, 120)[1], 30);
    // Inside the disc, left of the square: green over red.
    EXPECT_GT(at(50, 120)[1], 130);
    // The alpha clip: yellow where the ramp is more than half opaque (its right half), blue on its left.
    EXPECT_EQ(at(170, 215)[0], 250);
    // The ramp is 128 wide here and starts at x 56, so x 70 is its column 7 with alpha 31, below
    // the threshold. The point also lies about 107 from the disc's centre, outside its radius of
    // 90, so only the background is left.
    EXPECT_EQ(at(70, 215)[0], 20);
}

// The same tree is kept across the loss, so its nodes and textures have already been drawn once
// and must reach the new context without being rebuilt. The pictures must be equal byte for byte,
// since the same renderer draws both.
TEST_F(GlesDrawing, ALostContextIsMadeAgainAndDrawsTheSamePicture) {
    const RefPtr<Node> tree(textTree());
    auto draw = [&](Renderer& r) { r.clearAndRender(tree.get(), Color4B::BLACK); };
    const std::vector<uint8_t> first = drawnByGpu(kSide, kSide, draw);
    // The context goes with every texture, buffer and program in it.
    gles.forgetContext();
    // Reset first, because the assignment below would otherwise create the new context while the
    // old one still exists.
    context.reset();
    context = std::make_unique<testsupport::EglContext>(kWidth, kHeight, Application::kContextAttributes);
    ASSERT_TRUE(context->ok()) << context->error();
    std::string error;
    // The renderer's own objects must exist in the new context before the next drawing, so a
    // failure ends the test here.
    ASSERT_TRUE(gles.makeContextObjects(&error)) << error;
    const std::vector<uint8_t> again = drawnByGpu(kSide, kSide, draw);
    EXPECT_EQ(first, again);
}

TEST_F(GlesDrawing, AFrameLikeTheLastIsLeftOutWhenAskedAndAnyChangeDrawsAgain) {
    const RefPtr<Node> tree(blendTree());
    Canvas sizeOnly(1, 1);
    Renderer walk(sizeOnly);
    walk.setSink(&gles);
    // Turns y around for rows counted from the top: y 215 becomes 240 - 215 = 25. It is set by
    // hand because the canvas is a single pixel and says nothing of the target's height.
    walk.setWorldToTarget(AffineTransform{1.f, 0.f, 0.f, -1.f, 0.f, float(kSide)});
    // Walks the whole tree each time and returns what endFrame answers: true for a drawn frame,
    // false for one left out.
    auto frame = [&] {
        gles.beginFrame(kSide, kSide);
        walk.clearAndRender(tree.get(), Color4B::BLACK);
        return gles.endFrame();
    };
    EXPECT_TRUE(frame()) << "frames are drawn unless asked otherwise";
    EXPECT_TRUE(frame());
    gles.setSkipUnchanged(true);
    EXPECT_TRUE(frame()) << "the first frame after the change of mind";
    EXPECT_FALSE(frame()) << "the same drawing again";
    // Opacity goes from 170 to 100 on the last tinted sprite, so only a colour differs while
    // shapes and textures stay as they were.
    tree->getChildren().back()->setOpacity(100);
    EXPECT_TRUE(frame()) << "a changed colour";
    EXPECT_FALSE(frame());
    tree->addChild(rampSprite(Vec2(120, 120), 1.f, BlendFunc::ALPHA_PREMULTIPLIED));
    EXPECT_TRUE(frame()) << "a new picture";
    // Nothing in the tree has changed since the last frame, so without this request the next one
    // would be left out.
    gles.redrawNextFrame();
    EXPECT_TRUE(frame()) << "asked to draw";
    // Written out rather than through frame(), which always uses the same place. The drawing is
    // unchanged, and only the target differs.
    gles.beginFrame(kSide, kSide, 10, 0, kSide, kSide);
    walk.clearAndRender(tree.get(), Color4B::BLACK);
    EXPECT_TRUE(gles.endFrame()) << "another place";
    // What a drawn frame shows is the tree as it is now.
    gles.setSkipUnchanged(false);
    const std::vector<uint8_t> gpu = drawnByGpu(kSide, kSide, [&](Renderer& r) { r.clearAndRender(tree.get(), Color4B::BLACK); });
    const Canvas software = drawnBySoftware(kSide, kSide, [&](Renderer& r) { r.clearAndRender(tree.get(), Color4B::BLACK); });
    EXPECT_LT(compare(software.data(), gpu.data(), std::size_t(kSide) * kSide).meanPerChannel, 1.0);
}

TEST_F(GlesDrawing, ALevelFrameIsDrawnAsTheSoftwareRendererDrawsIt) {
    struct Case {
        // Counted from zero; the saved picture and the report use the number plus one, so 577
        // appears as level 578.
        int levelIndex;
        uint32_t seed;
        int frames;  // after the start
    };
    // A level with doors (their halves clipped by the frame), and one of the busiest boards.
    for (const Case& c : {Case{100, 1, 60}, Case{577, 7, 30}}) {
        SCOPED_TRACE("level index " + std::to_string(c.levelIndex));
        testsupport::TempDir writable("pebblix-gles-level");
        Simulation::Options options;
        options.seed = c.seed;
        options.writablePath = writable.path();
        // Declared after its directory, so it is destroyed before the directory is removed.
        Simulation sim(options);
        ASSERT_EQ(sim.start(c.levelIndex, false), Simulation::Start::Ready);
        sim.runFrames(c.frames);

        const Canvas software = drawnBySoftware(kWidth, kHeight, [](Renderer& r) { drawScreen(r); });
        gles.beginFrame(kWidth, kHeight);
        Canvas sizeOnly;
        Renderer walk(sizeOnly);
        walk.setSink(&gles);
        drawScreen(walk);
        gles.endFrame();
        const std::vector<uint8_t> gpu = gles.readFrame();
        keep("gles-level-" + std::to_string(c.levelIndex + 1) + ".png", gpu.data(), kWidth, kHeight);

        const Difference d = compare(software.data(), gpu.data(), std::size_t(kWidth) * kHeight);
        report("level " + std::to_string(c.levelIndex + 1), d);
        EXPECT_LT(d.meanPerChannel, 1.0);
        EXPECT_LT(d.farShare, 0.002);
        EXPECT_LT(gles.lastFrameBatches(), 400) << "drawn in batches";
        // Two empty pictures would also agree with each other, so one pixel has to show that
        // something was drawn.
        EXPECT_GT(software.pixel(540, 1169).a, 0) << "not a blank picture";
    }
}

}  // namespace
}  // namespace glestest
