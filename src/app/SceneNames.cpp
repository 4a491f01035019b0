/*
 * Finds the name by trying a cast to each known scene class in turn, so a class derived from one
 * reports that one's name.
 */
#include "app/SceneNames.h"

#include "app/LoadingScene.h"
#include "app/MenuScene.h"
#include "board/GameScene.h"

const char* sceneClassName(engine::Scene* scene) {
    if (scene == nullptr) return "";
    if (dynamic_cast<LoadingScene*>(scene) != nullptr) return "LoadingScene";
    if (dynamic_cast<MenuScene*>(scene) != nullptr) return "MenuScene";
    if (dynamic_cast<GameScene*>(scene) != nullptr) return "GameScene";
    return "Scene";
}
