// A prop the player has earned (the video dialog's reward).
#include "board/GameScene.h"

void GameScene::useProps(int type) {
    if (type == PropsType::Shuffle) {
        blockRefresh(false);
        return;
    }
    propsSelect(static_cast<PropsType>(type));
}
