// The start of a resolution cycle and its settle step: wait until no piece
// moves, let the pieces fall and refill, then run the resolution step once the
// slowest piece has landed.
#include "board/GameScene.h"
#include "element/GameElement.h"

void GameScene::clearOver(bool notMove) {
    ++turn.clearOverCalls;
    turn.lastClearOverNotMove = notMove;
    if (!notMove) {
        turn.obstacleTurnPending = true;
        turn.conveyorTurnPending = true;
    }
    unschedule(kWaitClearingKey);
    schedule([this](float) { settleBoard(); }, kWaitClearingKey);
}

void GameScene::settleBoard() {
    if (layers.elementLayer->getNumberOfRunningActions() > 0) return;
    for (const Block& block : board.blocks)
        if (block.enabled && block.element != nullptr && block.element->getNumberOfRunningActions() > 0) return;
    unschedule(kWaitClearingKey);
    if (turn.snailMoved) {
        turn.snailMoved = false;
        darkenSnailWays();
    }
    fallPhase([this] { resolveMove(); });
}
