// Two specials swapped into each other, or a colour bomb swapped with a fish:
// the combined effect that replaces the ordinary match check.
#include <algorithm>
#include <vector>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace {

constexpr float kColourCopyDelay = 0.5f;
constexpr int kBandSize = 4;

bool isLineOrBomb(int status) {
    return status == FishStatus::RowLine || status == FishStatus::ColumnLine || status == FishStatus::Bomb;
}

// First line of a band of four lines through the swapped pair, along one axis
// of `size` lines. `lineA` and `lineB` are the two cells' rows (or columns).
int bandStart(int lineA, int lineB, int size) {
    int first;
    if (lineA == lineB) {
        first = lineA - 1;
        if (lineA * 2 > size) --first;  // above the middle the band reaches further down
    } else {
        first = std::min(lineA, lineB) - 1;
    }
    first = std::max(first, 0);
    if (first + kBandSize > size) first = size - kBandSize;
    return std::max(first, 0);
}

}  // namespace

bool GameScene::swapSpecialCombination(int a, int b, int target) {
    GameElement* pieceA = board.blocks[a].element;
    GameElement* pieceB = board.blocks[b].element;
    if (pieceA == nullptr || pieceB == nullptr || !isFishElement(pieceA->getElementType()) ||
        !isFishElement(pieceB->getElementType()))
        return false;
    const int statusA = pieceA->getElementStatus();
    const int statusB = pieceB->getElementStatus();
    const bool bombA = statusA == FishStatus::ColorBomb;
    const bool bombB = statusB == FishStatus::ColorBomb;

    if (!bombA && !bombB) {
        if (!isLineOrBomb(statusA) || !isLineOrBomb(statusB)) return false;
        if (statusA == FishStatus::Bomb && statusB == FishStatus::Bomb) {
            superBombWillClear(a, 3);
            superBombWillClear(b, 3);
        } else if (statusA == FishStatus::Bomb || statusB == FishStatus::Bomb) {
            const int line = statusA == FishStatus::Bomb ? statusB : statusA;
            clearBombLineBand(line == FishStatus::RowLine, a, b, target);
        } else {
            checkWillClear(a);
            checkWillClear(b);
        }
        doClear(false);
        return true;
    }

    if (bombA && bombB) {
        specialWillClear(FishStatus::ColorBomb, target, pieceB);
        doClear(false);
        return true;
    }

    const int bombCell = bombA ? a : b;
    const int otherCell = bombA ? b : a;
    const int other = bombA ? statusB : statusA;
    if (other == FishStatus::Iced) return false;
    if (isLineOrBomb(other)) {
        colourBombWithSpecial(bombCell, otherCell);
        return true;
    }
    specialWillClear(FishStatus::ColorBomb, bombCell, board.blocks[otherCell].element);
    doClear(false);
    return true;
}

void GameScene::clearBombLineBand(bool rows, int a, int b, int target) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const Block& cellA = board.blocks[a];
    const Block& cellB = board.blocks[b];
    const Block& through = board.blocks[target];
    const int size = rows ? height : width;
    const int first = rows ? bandStart(cellA.row, cellB.row, height) : bandStart(cellA.col, cellB.col, width);
    for (int line = first; line < first + kBandSize && line < size; ++line) {
        if (rows)
            specialWillClear(FishStatus::RowLine, line * width + through.col);
        else
            specialWillClear(FishStatus::ColumnLine, through.row * width + line);
    }
}

void GameScene::colourBombWithSpecial(int bombCell, int otherCell) {
    // The colour bomb becomes a copy of the other special, and so does every
    // plain or marked fish of that colour; a moment later all of them go off.
    const GameElement* special = board.blocks[otherCell].element;
    const ElementType colour = special->getElementType();
    const int status = special->getElementStatus();
    board.blocks[bombCell].element->setElement(colour, status);

    std::vector<int> cells;
    for (const Block& block : board.blocks) {
        GameElement* fish = block.element;
        if (!block.enabled || fish == nullptr || fish->getElementType() != colour ||
            fish->getElementStatus() == FishStatus::ColorBomb)
            continue;
        cells.push_back(block.index);
        const int current = fish->getElementStatus();
        if (current == FishStatus::Plain || current >= FishStatus::Sad) {
            fish->setMultiple(0);
            fish->setElementStatus(status, false, FishStatus::Plain);
        }
    }
    // The move is completed (and a force prop disarmed) before the copies go
    // off; the pass still hands over as the forced move it is.
    const bool forced = props.forceMode;
    layers.topLayer->runAction(engine::Sequence::create(engine::DelayTime::create(kColourCopyDelay),
                                                 engine::CallFunc::create([this, cells, forced] {
                                                     for (int cell : cells) checkWillClear(cell);
                                                     doClear(forced);
                                                 })));
}
