// The resolution step after every settle. Its phases run in a fixed order; a
// phase that changes the board starts the next cycle (clearOver) and ends the
// step, so the board settles again before the later phases look at it.
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/scene/Node.h"

namespace {

// In bonus time every special on the board goes off, and the pieces that fall
// in after it may line up again. Were those lines to make specials too, each
// round of explosions could feed the next without end (on boards of few
// colours it regularly does), so in bonus time they clear as plain lines: the
// specials that go off are the ones on the board when bonus time began and the
// ones the bonus shots make, and bonus time comes to an end.
void dropCascadeSpecials(std::unordered_map<int, GameElement*>& newSpecials) {
    for (const auto& entry : newSpecials) entry.second->removeFromParent();
    newSpecials.clear();
}

}  // namespace

void GameScene::resolveMove() {
    // New matches: the clear's own chain comes back here.
    if (clearCheck(-1, -1)) {
        if (flow.levelEnded) dropCascadeSpecials(move.newSpecials);
        return;
    }
    applyLayerEffects();
    if (crawlSnails()) return;

    // The obstacles act once per move, black pearls after every settle.
    bool acted = false;
    if (turn.obstacleTurnPending) {
        turn.obstacleTurnPending = false;
        acted = obstacleTurn();
    }
    if (collectBlackPearls()) acted = true;
    if (acted) {
        clearOver(true);
        return;
    }

    darkenSnailWays();
    if (turn.conveyorTurnPending) {
        turn.conveyorTurnPending = false;
        if (shiftConveyors()) return;
    }
    settleArrivedEels();

    if (!targetsComplete()) {
        if (flow.steps > 0) {
            autoTipsCheck();
        } else {
            showOver();
        }
        return;
    }
    if (hud.envelopeButton != nullptr) {
        if (auto* control = dynamic_cast<engine::Control*>(hud.envelopeButton)) sceneButtons.unbind(control);
        hud.envelopeButton->removeFromParent();
        hud.envelopeButton = nullptr;
    }
    if (!flow.levelEnded) {
        announceBonus();
    } else {
        resolveBonus();
    }
}

std::vector<int> GameScene::sideNeighbours(int cell) const {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const Block& block = board.blocks[cell];
    std::vector<int> cells;
    cells.reserve(8);
    if (block.col >= 1) cells.push_back(cell - 1);
    if (block.col < width - 1) cells.push_back(cell + 1);
    if (block.row >= 1) cells.push_back(cell - width);
    if (block.row < height - 1) cells.push_back(cell + width);
    return cells;
}
