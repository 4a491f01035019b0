// The end of the level's start sequence: the board waits for the first move.
#include "board/GameScene.h"

void GameScene::readyPlay() { playReady = true; }
