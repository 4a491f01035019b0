// Shared helpers of the board set-up tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/GameScene.h"
#include "board/support/LevelFixture.h"
#include "element/GameElement.h"

namespace board_test {

// The smallest valid set of properties around a grid given top row first. Tests that need another
// target overwrite the entry in the returned map.
inline LevelMap basicMap(std::vector<std::string> grid, const std::string& element = "FishRed,FishGreen,FishBlue") {
    LevelMap map;
    map.properties = {{"Target", "FishRed:10"}, {"Element", element}, {"Step", "20"}};
    map.grid = std::move(grid);
    return map;
}

// Sets the map up as level 1 and builds its scene (autoreleased).
inline GameScene* load(const Sandbox& sandbox, const LevelMap& map, bool withLevelProp = false) {
    // The map has to be installed before create() runs, because the scene is built from it; index
    // 0 stands for level 1.
    sandbox.install(1, map);
    return GameScene::create(0, withLevelProp);
}

// Rows count from the bottom, so row 0 is the last string of the grid.
inline const GameScene::Block& cell(const GameScene& scene, int row, int col) {
    return scene.board.blocks.at(row * static_cast<int>(scene.board.mapSize.width) + col);
}

// Equality compares type and status together.
struct Piece {
    int type;
    int status;
    bool operator==(const Piece&) const = default;
};

inline void PrintTo(const Piece& p, std::ostream* os) { *os << "{" << p.type << ", " << p.status << "}"; }

inline Piece mainOf(const GameScene::Block& block) {
    // The pair of -1 lets a cell without a piece be compared like any other.
    if (block.element == nullptr) return {-1, -1};
    return {block.element->getElementType(), block.element->getElementStatus()};
}

// Keeps the order of the layers, so comparisons check it too.
inline std::vector<Piece> layersOf(const GameScene::Block& block) {
    std::vector<Piece> out;
    for (GameElement* layer : block.subElements) out.push_back({layer->getElementType(), layer->getElementStatus()});
    return out;
}

}  // namespace board_test
