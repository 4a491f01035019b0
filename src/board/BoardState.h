// The board model of one level: its cells, the kinds it draws new pieces
// from, and the structures the set-up reads from the level file (trails,
// belts, portals, walls). Held by the level scene as `board`.
//
// Geometry: the board is width x height cells of blockSize units; a cell's
// index is row * width + col, row 0 at the bottom, column 0 at the left.
#pragma once

#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "board/ElementType.h"
#include "engine/base/Types.h"

class GameElement;

namespace engine {
class Node;
}

struct BoardState {
    // One board cell. The element pointers are not owning: the elements are
    // children of the board's layers.
    struct Block {
        bool enabled = false;
        int index = 0;
        int row = 0;
        int col = 0;
        engine::Vec2 position;
        GameElement* element = nullptr;
        std::vector<GameElement*> subElements;
    };

    // The 0-based level index and the random source of the level's draws.
    int level = 0;
    std::minstd_rand random;
    engine::Size mapSize;
    std::vector<Block> blocks;
    float blockSize = 120.f;
    // Centre of the board layer, in its own coordinates.
    engine::Vec2 boardCenter;
    std::vector<ElementType> fishTypes;
    std::vector<ElementType> elementTypes;
    std::vector<double> elementRates;
    std::vector<int> pearlCreatorColumns;
    std::vector<int> pearlCollectorColumns;
    bool hasPearlTarget = false;
    // Black pearls on the board and the column of the last one that entered.
    int pearlCount = 0;
    int pearlColumn = -1;
    std::vector<std::vector<int>> snailWays;
    std::vector<std::vector<int>> conveyors;
    std::unordered_map<int, std::map<ChannelType, int>> channels;
    std::unordered_map<int, std::vector<int>> walls;
    std::vector<int> emptyEelHouses;
    std::unordered_map<GameElement*, std::vector<int>> fireStacks;
    GameElement* butterflyCatcher = nullptr;
};

// The board's nodes. The container holds the three layers, bottom to top; all
// are children of the scene tree and owned by it. Held as `layers`.
struct BoardLayers {
    engine::Node* boardContainer = nullptr;
    engine::Node* boardLayer = nullptr;
    engine::Node* elementLayer = nullptr;
    engine::Node* topLayer = nullptr;
    // Black-pearl collector pieces under the collector columns.
    std::vector<GameElement*> pearlCollectors;
};
