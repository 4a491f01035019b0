// The start of a resolution cycle and its settle step: wait until no piece
// moves, let the pieces fall and refill, then run the resolution step once the
// slowest piece has landed.
#include "board/GameScene.h"
#include "element/GameElement.h"

void GameScene::clearOver(bool notMove) {
    ++clearOverCalls;
    lastClearOverNotMove = notMove;
    if (!notMove) {
        obstacleTurnPending = true;
        conveyorTurnPending = true;
    }
    unschedule(kWaitClearingKey);
    schedule([this](float) { settleBoard(); }, kWaitClearingKey);
}

void GameScene::settleBoard() {
    if (elementLayer->getNumberOfRunningActions() > 0) return;
    for (const Block& block : blocks)
        if (block.enabled && block.element != nullptr && block.element->getNumberOfRunningActions() > 0) return;
    unschedule(kWaitClearingKey);
    if (snailMoved) {
        snailMoved = false;
        darkenSnailWays();
    }
    fallPhase([this] { resolveMove(); });
}
