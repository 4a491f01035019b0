// The class of the running scene, as the app's scenes name themselves, for the
// Java tests' native entries.
#pragma once

#include "app/LoadingScene.h"
#include "app/MenuScene.h"
#include "board/GameScene.h"
#include "engine/scene/Director.h"

namespace jnitest {

inline const char* runningSceneName() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return dynamic_cast<LoadingScene*>(scene)  ? "LoadingScene"
           : dynamic_cast<MenuScene*>(scene)   ? "MenuScene"
           : dynamic_cast<GameScene*>(scene)   ? "GameScene"
           : scene != nullptr                  ? "Scene"
                                               : "none";
}

}  // namespace jnitest
