// The class of the running scene, as the app's scenes name themselves, for the
// Java tests' native entries.
#pragma once

#include "app/SceneNames.h"
#include "engine/scene/Director.h"

namespace jnitest {

inline const char* runningSceneName() { return sceneClassName(engine::Director::getInstance()->getRunningScene()); }

}  // namespace jnitest
