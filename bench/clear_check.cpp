// Match detection on a full 9 x 9 board of fish.
//
// BM_ClearCheckNoMatch: the whole of clearCheck on a board where nothing lines
// up (the check that ends every settled move). BM_FindMatchGroups: run finding
// and the merge of crossings on a board with an L, a T, a row of four and a
// column of five; the clearing that clearCheck would start after it runs
// animations, so it is left out.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/board/support/LevelFixture.h"
#include "board/GameScene.h"

namespace {

const char* const kColours[] = {"FishGreen", "FishBlue", "FishYellow"};

// Three colours so that no two neighbours in a row or a column are equal; the
// listed cells (row, col) are red.
std::vector<std::string> board(const std::vector<std::pair<int, int>>& reds) {
    std::vector<std::string> grid;
    for (int row = 8; row >= 0; --row) {
        std::string line;
        for (int col = 0; col < 9; ++col) {
            bool red = false;
            for (const auto& [r, c] : reds) red = red || (r == row && c == col);
            if (!line.empty()) line += ' ';
            line += red ? "FishRed" : kColours[(row + 2 * col) % 3];
        }
        grid.push_back(line);
    }
    return grid;
}

GameScene* makeScene(const board_test::Sandbox& sandbox, const std::vector<std::string>& grid) {
    board_test::LevelMap map;
    map.properties = {{"Target", "FishRed:10"}, {"Element", "FishRed,FishGreen,FishBlue,FishYellow"}, {"Step", "20"}};
    map.grid = grid;
    sandbox.install(1, map);
    return GameScene::create(0, false);
}

void BM_ClearCheckNoMatch(benchmark::State& state) {
    board_test::Sandbox sandbox;
    engine::RefPtr<GameScene> scene = makeScene(sandbox, board({}));
    if (!scene) {
        state.SkipWithError("the level did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene->clearCheck(-1, -1));
}

void BM_FindMatchGroups(benchmark::State& state) {
    board_test::Sandbox sandbox;
    const std::vector<std::pair<int, int>> reds = {
        {0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0},          // L
        {4, 3}, {4, 4}, {4, 5}, {4, 6},                  // row of four
        {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8},          // column of five
        {8, 1}, {8, 2}, {8, 3}, {7, 2}, {6, 2}};         // T
    engine::RefPtr<GameScene> scene = makeScene(sandbox, board(reds));
    if (!scene) {
        state.SkipWithError("the level did not load");
        return;
    }
    std::size_t groups = 0;
    for (auto _ : state) {
        GameScene::MatchGroups found = scene->findMatchGroups();
        groups = found.horizontal.size() + found.vertical.size() + found.crossed.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["groups"] = static_cast<double>(groups);
}

}  // namespace

BENCHMARK(BM_ClearCheckNoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindMatchGroups)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
