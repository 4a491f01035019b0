// Speed of the hint search that runs after every move: the best move of a
// full 9 x 9 board, on a board of random fish and on a board laid out so that
// only a few swaps line anything up (every cell and neighbour is tried).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/board/support/LevelFixture.h"
#include "board/GameScene.h"

namespace {

constexpr int kSize = 9;

// Holds a built level scene for the benchmark's lifetime.
class BoardBench {
public:
    explicit BoardBench(const std::vector<std::string>& grid) {
        board_test::LevelMap map;
        map.properties = {{"Target", "FishRed:10"},
                          {"Element", "FishRed,FishGreen,FishBlue,FishYellow,FishPurple"},
                          {"Step", "20"}};
        map.grid = grid;
        _sandbox.install(1, map);
        _scene = GameScene::create(0, false);
        if (_scene) _scene->retain();
    }
    ~BoardBench() {
        if (_scene) _scene->release();
    }
    GameScene* scene() const { return _scene; }

private:
    board_test::Sandbox _sandbox{4711};
    GameScene* _scene = nullptr;
};

std::vector<std::string> randomGrid() {
    std::vector<std::string> grid;
    for (int r = 0; r < kSize; ++r) {
        std::string line;
        for (int c = 0; c < kSize; ++c) line += c ? " *" : "*";
        grid.push_back(line);
    }
    return grid;
}

// Colours in diagonal bands of five: no line, and few swaps make one.
std::vector<std::string> bandedGrid() {
    const char* names[] = {"FishRed", "FishGreen", "FishBlue", "FishYellow", "FishPurple"};
    std::vector<std::string> grid;
    for (int r = 0; r < kSize; ++r) {
        std::string line;
        for (int c = 0; c < kSize; ++c) {
            if (c) line += ' ';
            line += names[(r + 2 * c) % 5];
        }
        grid.push_back(line);
    }
    return grid;
}

void runSearch(benchmark::State& state, const std::vector<std::string>& grid) {
    BoardBench bench(grid);
    if (bench.scene() == nullptr) {
        state.SkipWithError("the level scene could not be built");
        return;
    }
    std::size_t cells = 0;
    for (auto _ : state) {
        auto hint = bench.scene()->findHintSet();
        cells += hint.size();
        benchmark::DoNotOptimize(hint);
    }
    state.counters["hint_cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}

void BM_HintSearchRandomBoard(benchmark::State& state) { runSearch(state, randomGrid()); }
void BM_HintSearchBandedBoard(benchmark::State& state) { runSearch(state, bandedGrid()); }

BENCHMARK(BM_HintSearchRandomBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HintSearchBandedBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
