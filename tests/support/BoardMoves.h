// Moves on a level scene's board for tests that play through a real input
// path (the window's mouse, the phone's touch entries): a swap that lines
// pieces up, and whether a move has come to rest.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "board/GameScene.h"

namespace testsupport {

// Pieces of cells a and b swapped make a line of three.
inline bool swapMatches(const GameScene& scene, int a, int b) {
    const int width = int(scene.board.mapSize.width), height = int(scene.board.mapSize.height);
    std::vector<int> keys;
    for (const GameScene::Block& block : scene.board.blocks) keys.push_back(scene.matchKey(block));
    if (keys[std::size_t(a)] < 0 || keys[std::size_t(b)] < 0) return false;
    std::swap(keys[std::size_t(a)], keys[std::size_t(b)]);
    auto key = [&](int row, int col) {
        return row < 0 || col < 0 || row >= height || col >= width ? -1 : keys[std::size_t(row * width + col)];
    };
    for (int cell : {a, b}) {
        const int row = cell / width, col = cell % width, k = keys[std::size_t(cell)];
        for (const auto& [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
            int run = 1;
            for (int s = 1; key(row + dr * s, col + dc * s) == k; ++s) ++run;
            for (int s = 1; key(row - dr * s, col - dc * s) == k; ++s) ++run;
            if (run >= 3) return true;
        }
    }
    return false;
}

// A swap that lines pieces up, looked for from the top row down: a line near
// the top sets off fewer falls, so the level stays far from its end.
inline std::optional<std::pair<int, int>> topmostSwap(const GameScene& scene) {
    const int width = int(scene.board.mapSize.width), height = int(scene.board.mapSize.height);
    for (int row = height - 1; row >= 0; --row) {
        for (int col = 0; col < width; ++col) {
            const int from = row * width + col;
            for (int to : {col + 1 < width ? from + 1 : -1, row > 0 ? from - width : -1}) {
                if (to < 0 || !scene.isBlockIndexEnable(from) || !scene.isBlockIndexEnable(to) ||
                    !scene.isCanSwap(from, to))
                    continue;
                if (swapMatches(scene, from, to)) return std::pair{from, to};
            }
        }
    }
    return std::nullopt;
}

// The move is over: the board is handed back and nothing of the move waits to
// run. (Pieces may still stir on their own, which leaves them in their cells.)
inline bool atRest(GameScene& scene) {
    if (!scene.flow.playReady || scene.move.busy || scene.introductionLayer) return false;
    for (const char* key : {"WaitReadyForClear", GameScene::kWaitClearingKey, GameScene::kWaitElementsActionKey})
        if (scene.isScheduled(key)) return false;
    return true;
}

}  // namespace testsupport
