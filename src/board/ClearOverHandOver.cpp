// The hand-over from a clearing pass to the end-of-move resolution. Until the
// resolution exists, a hand-over is only recorded.
#include "board/GameScene.h"

void GameScene::clearOver(bool notMove) {
    ++clearOverCalls;
    lastClearOverNotMove = notMove;
}
