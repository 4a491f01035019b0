// Cost of drawing one frame at the design resolution (1080 x 2338) with the
// software renderer:
// - BM_StandInLevelFrame: a scene shaped like a level (full-screen gradient,
//   board backdrop, 81 pieces of 120 x 120 with transparent corners, cell
//   frames, a top bar in nine slices, a progress bar, a clipped panel);
// - BM_LevelSceneFrame: the real level scene of the first shipped level with a
//   full 9 x 9 board, when the game content is built.
// Each with the renderer's own choice of threads (/0) and on one thread (/1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/Texture2D.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#if __has_include("board/GameScene.h") && __has_include("sim/Headless.h")
#include "board/GameScene.h"
#include "sim/Headless.h"
#define PEBBLIX_BENCH_LEVEL_SCENE 1
#endif

using namespace engine;

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 2338;

// A round piece: opaque disc with a soft rim, transparent corners.
Texture2D* pieceTexture(int size, Color3B colour) {
    std::vector<uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4);
    const float r = float(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) + 0.5f - r, float(y) + 0.5f - r);
            const float a = std::clamp(r - d, 0.f, 1.f);
            uint8_t* p = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            p[0] = uint8_t(colour.r * (0.6f + 0.4f * float(y) / float(size)));
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = uint8_t(a * 255.f);
        }
    }
    return Texture2D::createWithPixels(std::move(rgba), size, size);
}

Scene* standInScene() {
    Scene* scene = Scene::create();
    scene->addChild(LayerGradient::create(Color4B(40, 60, 140, 255), Color4B(10, 20, 60, 255)));

    auto* board = LayerColor::create(Color4B(0, 0, 0, 110), 9 * 120.f, 9 * 120.f);
    board->setPosition(0, 500);
    scene->addChild(board);
    const Color3B colours[] = {Color3B::RED, Color3B::GREEN, Color3B::BLUE, Color3B::YELLOW, Color3B::ORANGE,
                               Color3B::MAGENTA};
    std::vector<Texture2D*> pieces;
    for (const Color3B& c : colours) pieces.push_back(pieceTexture(120, c));
    auto* cells = DrawNode::create();
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 9; ++col) {
            if ((row + col) % 2 == 0)
                cells->drawSolidRect(Vec2(col * 120.f, row * 120.f), Vec2(col * 120.f + 120.f, row * 120.f + 120.f),
                                     Color4F(1, 1, 1, 0.08f));
            auto* piece = Sprite::createWithTexture(pieces[std::size_t(row * 9 + col) % pieces.size()]);
            piece->setPosition(col * 120.f + 60.f, row * 120.f + 60.f);
            board->addChild(piece, 1);
        }
    }
    board->addChild(cells);

    auto* barTexture = pieceTexture(90, Color3B(200, 160, 80));
    auto* topBar = Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(barTexture, Rect(0, 0, 90, 90)),
                                                       Rect(30, 30, 30, 30));
    topBar->setPreferredSize(Size(1040, 260));
    topBar->setPosition(540, 2338 - 180);
    scene->addChild(topBar);

    auto* progress = ProgressTimer::create(Sprite::createWithTexture(pieceTexture(200, Color3B::GREEN)));
    progress->setType(ProgressTimer::Type::RADIAL);
    progress->setPercentage(65);
    progress->setPosition(150, 2338 - 180);
    scene->addChild(progress);

    auto* stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(0, 0), Vec2(1000, 300), Color4F(1, 1, 1, 1));
    auto* panel = ClippingNode::create(stencil);
    panel->setPosition(40, 100);
    auto* strip = LayerGradient::create(Color4B(255, 255, 255, 200), Color4B(120, 120, 120, 200), Vec2(1, 0));
    strip->changeWidthAndHeight(1400, 300);
    panel->addChild(strip);
    scene->addChild(panel);
    return scene;
}

// state.range(0): drawing threads (0: the renderer's own choice).
void drawFrames(benchmark::State& state, Scene* scene) {
    Canvas canvas(kWidth, kHeight);
    Renderer renderer(canvas);
    renderer.setThreads(int(state.range(0)));
    renderer.render(scene);  // textures prepared once, as in a running game
    for (auto _ : state) {
        renderer.clearAndRender(scene, Color4B::BLACK);
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
    }
}

void BM_StandInLevelFrame(benchmark::State& state) {
    Director::getInstance()->reset();
    Scene* scene = standInScene();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.f / 60.f);
    drawFrames(state, scene);
    Director::getInstance()->reset();
}
BENCHMARK(BM_StandInLevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PEBBLIX_BENCH_LEVEL_SCENE
// The first shipped level whose board is a full 9 x 9 of open cells.
GameScene* fullBoardLevel(int* number) {
    for (int level = 0; level < 120; ++level) {
        GameScene* scene = GameScene::create(level, false);
        if (!scene || scene->board.blocks.size() != 81) continue;
        bool allOpen = true;
        for (const GameScene::Block& block : scene->board.blocks) allOpen = allOpen && block.enabled;
        if (allOpen) {
            *number = level + 1;
            return scene;
        }
    }
    return nullptr;
}

void BM_LevelSceneFrame(benchmark::State& state) {
    Headless::setUp();
    int number = 0;
    GameScene* scene = fullBoardLevel(&number);
    if (!scene) {
        state.SkipWithError("no 9 x 9 level scene can be created (is the game content built?)");
        return;
    }
    state.SetLabel("level " + std::to_string(number));
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->stepFrames(120);  // let the start sequence settle
    drawFrames(state, Director::getInstance()->getRunningScene());
    Director::getInstance()->reset();
}
BENCHMARK(BM_LevelSceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
