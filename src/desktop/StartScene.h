// What the desktop runner shows, and how a frame of it is drawn.
#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace desktop {

// The game is available in this build (the level scene is part of it).
bool hasGameScene();

// The level scene of a level number (1 = the first level), or of the
// player's current level when `levelNumber` is 0. Null, with `error` set, when
// the level cannot be set up.
engine::Scene* createStartScene(int levelNumber, std::string* error);

// A small scene built from engine nodes: a backdrop, a 9 x 9 board of round
// pieces and a marker that follows the touch.
engine::Scene* createDemoScene();

// Draws what the director shows over black: the running scene (during a
// transition the leaving scene first, under it).
void drawFrame(engine::Renderer& renderer);

}  // namespace desktop
