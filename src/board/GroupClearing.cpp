// What a matched group does: spread sadness, mark its cells, earn or fire a
// special at its anchor, or (for hedgehogs) merge into one bigger hedgehog.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace {

// Seconds the top layer is kept occupied by an empty delay after at least one fish of a group
// turned sad.
constexpr float kSadDelay = 0.16666667f;
constexpr float kHedgehogMove = 0.083333336f;

// A negative cell is never found, so a swapped cell can be passed as a negative number when there
// is none to prefer.
bool contains(const std::vector<int>& group, int cell) {
    return cell >= 0 && std::find(group.begin(), group.end(), cell) != group.end();
}

// The cell where a straight group's special appears: a swapped cell of the
// group, else its middle cell.
int straightAnchor(const std::vector<int>& group, int a, int b) {
    // When both swapped cells lie in the group, a wins over b.
    if (contains(group, a)) return a;
    if (contains(group, b)) return b;
    // Four cells give index 2, the third one. The group must not be empty, which clearingBlocks
    // checks before it calls.
    return group[group.size() / 2];
}

}  // namespace

// Handles each group by itself: look at its pieces, spread sadness, mark the cells through
// checkWillClear, then create or fire what the group earned. The order matters, because the reward
// is judged by the statuses the pieces had on entry. For kind 2 the group's first cell is its
// anchor, and a and b play no part.
void GameScene::clearingBlocks(const std::vector<std::vector<int>>& groups, int kind, int a, int b) {
    for (const std::vector<int>& group : groups) {
        if (group.empty()) continue;
        const int anchor = kind == 2 ? group.front() : straightAnchor(group, a, b);

        bool hedgehogs = false;
        bool sad = false;
        bool sadOrElectrified = false;
        bool hasSpecial = false;
        for (int cell : group) {
            const Block& block = board.blocks[cell];
            if (!block.enabled || block.element == nullptr) continue;
            const ElementType type = block.element->getElementType();
            if (type == Hedgehog) {
                // The break leaves the fish flags half gathered, which does no harm, since a
                // hedgehog group goes on to the next group before they are read.
                hedgehogs = true;
                break;
            }
            if (!isFishElement(type)) continue;
            const int status = block.element->getElementStatus();
            sad = sad || status == FishStatus::Sad;
            sadOrElectrified = sadOrElectrified || status == FishStatus::Sad || status == FishStatus::Electrified;
            // Relies on the statuses from RowLine to Bomb being numbered in one unbroken run.
            hasSpecial = hasSpecial || (status >= FishStatus::RowLine && status <= FishStatus::Bomb);
        }
        if (hedgehogs) {
            clearHedgehogGroup(group, anchor);
            continue;
        }

        // One sad fish saddens the whole group.
        if (sad) {
            bool changed = false;
            for (int cell : group) {
                GameElement* piece = board.blocks[cell].element;
                if (piece == nullptr || !isFishElement(piece->getElementType())) continue;
                // Just plain fish change. Fish with another status keep it, and when no plain fish
                // is left the delay is not started either.
                if (piece->getElementStatus() != FishStatus::Plain) continue;
                piece->setElementStatus(FishStatus::Sad, true, FishStatus::Plain);
                changed = true;
            }
            if (changed) layers.topLayer->runAction(engine::DelayTime::create(kSadDelay));
        }

        // Remembers where this group's journal entries begin, so that the loop at the end leaves
        // those of earlier groups alone.
        const std::size_t journalStart = _willClearJournal.size();
        for (int cell : group) checkWillClear(cell);

        // A group that held a sad or electrified fish on entry earns nothing, whatever its size.
        if (!sadOrElectrified) {
            const int size = static_cast<int>(group.size());
            int line = 0;  // status of a line special earned, 0 for none
            bool bomb = false;
            bool colourBomb = false;
            if (kind == 2) {
                bomb = true;
                // With kind 2, five cells earn a bomb, while seven earn a bomb and a colour bomb
                // together.
                colourBomb = size >= 7;
            } else if (size == 4) {
                // A row of four gives a column line, a column of four a row line.
                line = kind == 0 ? FishStatus::ColumnLine : FishStatus::RowLine;
            } else if (size >= 5) {
                colourBomb = true;
            }

            if (hasSpecial) {
                // A special already in the group: the earned one goes off at once.
                if (line != 0) specialWillClear(line, anchor);
                if (bomb) superBombWillClear(anchor, 2);
                if (colourBomb) specialWillClear(FishStatus::ColorBomb, anchor, nullptr);
            } else if (bomb && colourBomb) {
                superBombWillClear(anchor, 2);
                specialWillClear(FishStatus::ColorBomb, anchor, nullptr);
            } else if (line != 0) {
                createSpecial(anchor, line);
            } else if (bomb) {
                createSpecial(anchor, FishStatus::Bomb);
            } else if (colourBomb) {
                createSpecial(anchor, FishStatus::ColorBomb);
            }
        }

        // Runs after the specials have fired, so cells they added to the journal get the same flag
        // as the group's own. A special in the group makes the flag false even beside a sad fish.
        const bool sadClear = sadOrElectrified && !hasSpecial;
        for (std::size_t i = journalStart; i < _willClearJournal.size(); ++i) move.sadClears[_willClearJournal[i]] = sadClear;
    }
}

// Takes its colour from the piece now at the anchor, so it must run while that piece is still in
// its cell. The new piece is registered in move.newSpecials and not yet put into the block.
void GameScene::createSpecial(int anchor, int status) {
    const Block& block = board.blocks[anchor];
    if (block.element == nullptr) return;
    GameElement* special = GameElement::create();
    if (special == nullptr) return;
    special->setElement(block.element->getElementType(), status);
    special->setPosition(block.position);
    special->setVisible(false);
    layers.elementLayer->addChild(special);
    auto earlier = move.newSpecials.find(anchor);
    // A second special at the same anchor replaces the first, whose hidden node would otherwise
    // stay in the layer with no entry pointing to it.
    if (earlier != move.newSpecials.end()) earlier->second->removeFromParent();
    move.newSpecials[anchor] = special;
}

void GameScene::clearHedgehogGroup(const std::vector<int>& group, int anchor) {
    const engine::Vec2 target = board.blocks[anchor].position;
    std::vector<engine::FiniteTimeAction*> moves;
    for (int cell : group) {
        Block& block = board.blocks[cell];
        if (cell == anchor || block.element == nullptr || block.element->getElementType() != Hedgehog) continue;
        GameElement* hedgehog = block.element;
        // The cell is empty for the board at once, while the node stays on screen until RemoveSelf
        // ends its slide.
        block.element = nullptr;
        moves.push_back(engine::TargetedAction::create(
            hedgehog, engine::Sequence::create(engine::MoveTo::create(kHedgehogMove, target), engine::RemoveSelf::create())));
    }
    // The callback holds its own reference, so the surviving hedgehog cannot be freed before the
    // merge ends.
    engine::RefPtr<GameElement> grown = board.blocks[anchor].element;
    auto grow = engine::CallFunc::create([grown] {
        if (!grown || grown->getElementType() != Hedgehog) return;
        const int stage = grown->getElementStatus();
        // Stages 0 and 1 grow by one; stage 2 is the last and stays.
        if (stage < 2) grown->setElementStatus(stage + 1, true, stage);
    });
    // Run as an action of the top layer, so that the clearing pass waits for the merge.
    if (moves.empty())
        layers.topLayer->runAction(grow);
    else
        layers.topLayer->runAction(engine::Sequence::create(engine::Spawn::create(moves), grow));
}
