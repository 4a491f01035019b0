// One fall phase on a full 9 x 9 board of fish after its bottom row was
// cleared: every piece above falls one cell and nine new pieces enter.
//
// BM_FallPhase: the whole phase as the end-of-move resolution starts it
// (grown pieces, the sweeps with the refill draws, and building and starting
// the 81 pieces' move sequences on the element layer). BM_FallSweeps: the
// sweeps alone. Clearing the row and dropping the started animations between
// runs is not timed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/board/support/LevelFixture.h"
#include "board/GameScene.h"
#include "element/GameElement.h"

namespace {

const char* const kColours[] = {"FishRed", "FishGreen", "FishBlue"};

GameScene* makeScene(const board_test::Sandbox& sandbox) {
    board_test::LevelMap map;
    map.properties = {{"Target", "FishRed:10"}, {"Element", "FishRed,FishGreen,FishBlue,FishYellow"}, {"Step", "20"}};
    for (int row = 8; row >= 0; --row) {
        std::string line;
        for (int col = 0; col < 9; ++col) line += std::string(line.empty() ? "" : " ") + kColours[(row + 2 * col) % 3];
        map.grid.push_back(line);
    }
    sandbox.install(1, map);
    return GameScene::create(0, false);
}

void clearBottomRow(GameScene& scene) {
    scene.layers.elementLayer->stopAllActions();
    for (int col = 0; col < 9; ++col) {
        GameScene::Block& block = scene.board.blocks[col];
        if (block.element != nullptr) block.element->removeFromParent();
        block.element = nullptr;
    }
    engine::AutoreleasePool::getInstance().clear();
}

template <class Phase>
void runFallBenchmark(benchmark::State& state, Phase phase) {
    board_test::Sandbox sandbox;
    engine::RefPtr<GameScene> scene = makeScene(sandbox);
    if (!scene) {
        state.SkipWithError("the level did not load");
        return;
    }
    std::size_t moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearBottomRow(*scene);
        state.ResumeTiming();
        phase(*scene);
        moved = scene->move.fallScripts.size();
    }
    clearBottomRow(*scene);
    state.counters["pieces"] = static_cast<double>(moved);
}

void BM_FallPhase(benchmark::State& state) {
    runFallBenchmark(state, [](GameScene& scene) { scene.fallPhase({}); });
}

void BM_FallSweeps(benchmark::State& state) {
    runFallBenchmark(state, [](GameScene& scene) { scene.computeFall(); });
}

}  // namespace

BENCHMARK(BM_FallPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallSweeps)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
