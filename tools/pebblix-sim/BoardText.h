// The board of a level scene as readable text.
#pragma once

#include <string>

class GameScene;

std::string describeBoard(const GameScene& scene, const std::string& title);
