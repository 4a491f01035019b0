// New pieces for the top row, and the board's random helpers: every choice
// draws from the scene's one random engine, so a seeded level replays exactly.
#include <algorithm>
#include <utility>

#include "board/GameScene.h"
#include "element/GameElement.h"

int GameScene::randomInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(board.random); }

void GameScene::shuffleCells(std::vector<int>& cells) {
    const int count = static_cast<int>(cells.size());
    for (int i = 0; i + 1 < count; ++i) {
        const int k = randomInt(0, count - 1 - i);
        std::swap(cells[i], cells[i + k]);
    }
}

ElementType GameScene::drawRefillKind() {
    // Two successive outputs of the engine make one number in [0, 1); the kind
    // is the first whose share of the running sum of rates goes past it.
    constexpr double range = 2147483646.0;
    const double first = static_cast<double>(board.random());
    const double second = static_cast<double>(board.random());
    const double u = ((second - 1.0) * range + (first - 1.0)) / (range * range);
    double total = 0.0;
    for (double rate : board.elementRates) total += rate;
    double running = 0.0;
    for (std::size_t i = 0; i < board.elementTypes.size(); ++i) {
        running += board.elementRates[i];
        if (running / total > u) return board.elementTypes[i];
    }
    return board.elementTypes.back();
}

GameElement* GameScene::createRefillPiece(const Block& block) {
    GameElement* piece = GameElement::create();
    const bool creatorColumn =
        std::find(board.pearlCreatorColumns.begin(), board.pearlCreatorColumns.end(), block.col) != board.pearlCreatorColumns.end();
    if (board.pearlCount < 1 && creatorColumn && (block.col != board.pearlColumn || board.pearlCreatorColumns.size() == 1)) {
        piece->setElement(BlackPearl, 0);
        board.pearlColumn = block.col;
        ++board.pearlCount;
        return piece;
    }
    const ElementType kind = drawRefillKind();
    if (kind == SadFish || kind == ColorfulFish) {
        const ElementType colour = board.fishTypes[static_cast<std::size_t>(randomInt(0, static_cast<int>(board.fishTypes.size()) - 1))];
        piece->setElement(colour, kind == SadFish ? FishStatus::Sad : FishStatus::ColoredRing);
    } else {
        piece->setElement(kind, 0);
    }
    return piece;
}
