// What a kind allows, and what the player may do with a cell.
#include <algorithm>
#include <cmath>

#include "board/GameScene.h"
#include "element/GameElement.h"

// Answers the questions that input and the board's passes ask about kinds and cells, without
// changing anything. The kind tests build on one another, and isBlockIndexEnable joins them with
// the cell's layers and the force mode. Swaps are judged apart from that, by walls alone.
bool GameScene::isFishElement(ElementType type) { return type >= FishRed && type <= FishWhite; }

// Switches on the plain number because 28 has no enumerator. IceBlock and SnowBlock (13 and 14)
// and the trail, belt and portal kinds answer false.
bool GameScene::isMainElement(ElementType type) {
    switch (static_cast<int>(type)) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
        case 11: case 12: case 15: case 16: case 18: case 19: case 21: case 22: case 23:
        case 27: case 28: case 29: case 30: case 31: case 33: case 34: case 39: case 40: case 41:
            return true;
        default:
            return false;
    }
}

bool GameScene::isCanMoveByPlayer(ElementType type) {
    return isFishElement(type) || type == Hedgehog || type == Numismatics || type == Butterfly ||
           type == BlackPearl;
}

// These kinds count only while the force mode is on; none of them is in the list above.
bool GameScene::isCanForceMove(ElementType type) {
    switch (type) {
        case Shark: case HermitCrab: case Shell: case CoralSeed: case TortoiseEgg: case Venom:
        case Jellyfish: case JellyfishPink: case JellyfishColor:
            return true;
        default:
            return false;
    }
}

// A point on the line between two cells belongs to the lower one, and the clamp keeps 0 in the
// first cell. With 120-unit cells and a width of 9, (250, 130) gives column 2 and row 1, so index
// 11. Past the last cell the answer is -1.
int GameScene::getBlockIndex(const engine::Vec2& point) const {
    const int width = static_cast<int>(board.mapSize.width);
    const int col = std::max(static_cast<int>(std::ceil(point.x / board.blockSize)) - 1, 0);
    const int row = std::max(static_cast<int>(std::ceil(point.y / board.blockSize)) - 1, 0);
    const long index = static_cast<long>(width) * row + col;
    return index < static_cast<long>(board.blocks.size()) ? static_cast<int>(index) : -1;
}

bool GameScene::isBlockClosedDoor(const Block& block) const {
    return std::any_of(block.subElements.begin(), block.subElements.end(), [](GameElement* layer) {
        return layer->getElementType() == Door && layer->getElementStatus() == 0;
    });
}

// Takes any index, including the -1 of getBlockIndex. The cell needs a movable piece, and that
// piece must not be held by its own charge or by snow, grass or a closed door (status 0).
bool GameScene::isBlockIndexEnable(int index) const {
    if (index < 0 || index >= static_cast<int>(board.blocks.size())) return false;
    const Block& block = board.blocks[index];
    if (!block.enabled || block.element == nullptr) return false;
    const ElementType type = block.element->getElementType();
    if (!isCanMoveByPlayer(type) && !(props.forceMode && isCanForceMove(type))) return false;
    if (isFishElement(type) && block.element->getElementStatus() == FishStatus::Electrified) return false;
    for (GameElement* layer : block.subElements) {
        const ElementType kind = layer->getElementType();
        if (kind == SnowBlock || kind == SeaGrass) return false;
        if (kind == Door && layer->getElementStatus() == 0) return false;
    }
    return true;
}

// A wall may be listed under just one of its two cells, so both directions are looked up. Whether
// the cells adjoin or hold movable pieces is not tested here.
bool GameScene::isCanSwap(int a, int b) const {
    const auto blocks_ = [this](int from, int to) {
        auto found = board.walls.find(from);
        return found != board.walls.end() && std::find(found->second.begin(), found->second.end(), to) != found->second.end();
    };
    return !blocks_(a, b) && !blocks_(b, a);
}
