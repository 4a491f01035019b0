// Jellyfish eat a neighbouring fish or drift to a free neighbouring cell; the
// colourful kind also reaches its diagonal neighbours.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kStep = 1.f / 12.f;

}  // namespace

bool GameScene::moveJellyfish(const std::vector<int>& cells) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    bool acted = false;
    for (int cell : cells) {
        // The list was gathered before the butterflies and sharks acted, so the cell is read
        // afresh and its piece checked again.
        GameElement* jelly = board.blocks[cell].element;
        if (jelly == nullptr) continue;
        const ElementType kind = jelly->getElementType();
        if (kind != Jellyfish && kind != JellyfishPink && kind != JellyfishColor) continue;

        std::vector<int> candidates = sideNeighbours(cell);
        if (kind == JellyfishColor) {
            const int row = board.blocks[cell].row;
            const int col = board.blocks[cell].col;
            // Rows grow upwards with the index. On a board 9 wide, cell 20 (row 2, column 2) has
            // the diagonals 28, 30, 10 and 12; the edge tests stop an index from wrapping into
            // another row or leaving the board.
            const bool up = row < height - 1;
            const bool down = row >= 1;
            const bool left = col >= 1;
            const bool right = col < width - 1;
            if (up && left) candidates.push_back(cell + width - 1);
            if (up && right) candidates.push_back(cell + width + 1);
            if (down && left) candidates.push_back(cell - width - 1);
            if (down && right) candidates.push_back(cell - width + 1);
        }
        // Both searches below take the first match, so this order is what makes the choice random.
        shuffleCells(candidates);

        // Ends either kind of move by putting the jellyfish back at the normal drawing depth, from
        // which it is raised while it travels.
        const auto settle = engine::CallFunc::create([jelly] { jelly->setLocalZOrder(0); });
        auto prey = std::find_if(candidates.begin(), candidates.end(), [this](int c) {
            const Block& block = board.blocks[c];
            return isCanForFull(block) && isFishElement(block.element->getElementType());
        });
        // Eating comes before drifting: one edible fish among the candidates wins over any number
        // of free cells.
        if (prey != candidates.end()) {
            GameElement* fish = board.blocks[*prey].element;
            forgetElement(fish);
            fish->setLocalZOrder(1);
            jelly->setLocalZOrder(1);
            // The board changes at once, ahead of the animation, so the next jellyfish in the list
            // already decides on the new layout.
            board.blocks[*prey].element = jelly;
            board.blocks[cell].element = nullptr;
            // The fish shrinks during the same 1/12 s in which the jellyfish arrives.
            fish->runAction(engine::Sequence::create(engine::ScaleTo::create(kStep, 0.f), engine::RemoveSelf::create()));
            jelly->runAction(engine::Sequence::create(engine::MoveTo::create(kStep, board.blocks[*prey].position), settle));
            VeskoAudioEngine::getInstance()->playEffect("jellyfishmove", 1.f);
            acted = true;
            continue;
        }
        for (int target : candidates) {
            // If no candidate qualifies the jellyfish stays put and does not count as having
            // acted.
            if (!isCanAutoMoveTo(cell, target, true)) continue;
            jelly->setLocalZOrder(1);
            board.blocks[target].element = jelly;
            board.blocks[cell].element = nullptr;
            jelly->runAction(engine::Sequence::create(engine::MoveTo::create(kStep, board.blocks[target].position), settle));
            acted = true;
            // One cell per turn.
            break;
        }
    }
    return acted;
}
