// What the desktop runner shows, and how a frame of it is drawn.
#pragma once

#include <string>

#include "engine/scene/Scene.h"

namespace desktop {

// The number of levels of the game.
int levelCount();

// The level scene of a level number (1 = the first level), or of the
// player's current level when `levelNumber` is 0. Null, with `error` set, when
// the level cannot be set up.
engine::Scene* createStartScene(int levelNumber, std::string* error);

// Runs frames of the manual clock until the level scene hands the first move
// over (an introduction overlay is touched away), then swaps two neighbouring
// cells by touching one and then the other (rows and columns from 0, row 0 at
// the bottom). False, with `error` set, when there is no level scene, a cell
// is off the board or the first move is not handed over in `limitFrames`.
bool playSwap(int row1, int col1, int row2, int col2, int limitFrames, std::string* error);

}  // namespace desktop
