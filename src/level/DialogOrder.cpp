// Dialogs of the level scene go above everything else it holds, however they
// are opened (by the level flow, the props bar, a hand-over, another dialog).
#include <algorithm>

#include "board/GameScene.h"
#include "ui/PopupLayer.h"

namespace {

int orderFor(engine::Node* child, int localZOrder) {
    if (dynamic_cast<PopupLayer*>(child) == nullptr) return localZOrder;
    return std::max(localZOrder, GameScene::kDialogOrder);
}

}  // namespace

void GameScene::addChild(engine::Node* child, int localZOrder) {
    engine::Scene::addChild(child, orderFor(child, localZOrder));
}

void GameScene::addChild(engine::Node* child, int localZOrder, int tag) {
    engine::Scene::addChild(child, orderFor(child, localZOrder), tag);
}

void GameScene::addChild(engine::Node* child, int localZOrder, const std::string& name) {
    engine::Scene::addChild(child, orderFor(child, localZOrder), name);
}
