/*
 * Builds the scene of one level and plays a scripted swap on it with touches sent through the
 * event dispatcher. The two steps are separate: the new scene is only returned, and the caller
 * must hand it to the director before playSwap, which works on whatever scene is running. Failures
 * come back as null or false, with the reason in `error` if it is given.
 */
#include "desktop/StartScene.h"

#include <algorithm>

#include "board/GameScene.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"

namespace desktop {

using namespace engine;

int levelCount() { return AssistantUtils::getMaxLevel(); }

Scene* createStartScene(int levelNumber, std::string* error) {
    const int maxLevel = AssistantUtils::getMaxLevel();
    // The player's level, or the last one for a player who has passed them all.
    const int index = levelNumber > 0 ? levelNumber - 1 : std::min(AssistantUtils::getNowLevel(), maxLevel - 1);
    // Level numbers count from 1 and indices from 0: with 100 levels, number 100 becomes index 99
    // and passes, while 101 becomes 100 and is refused. With no levels the fallback above is at
    // most -1 and is refused too.
    if (index < 0 || index >= maxLevel) {
        if (error) *error = "there is no level " + std::to_string(index + 1) + " (levels 1 to " + std::to_string(maxLevel) + ")";
        return nullptr;
    }
    if (Scene* scene = GameScene::create(index, false)) return scene;
    if (error) *error = "level " + std::to_string(index + 1) + " cannot be set up: " + GameScene::setUpFault();
    return nullptr;
}

bool playSwap(int row1, int col1, int row2, int col2, int limitFrames, std::string* error) {
    Director* director = Director::getInstance();
    // The scene given to runWithScene starts with the first frame.
    if (!director->getRunningScene()) director->step(1.f / 60.f);
    auto* scene = dynamic_cast<GameScene*>(director->getRunningScene());
    if (!scene) {
        if (error) *error = "no level is being played";
        return false;
    }
    const int width = int(scene->board.mapSize.width);
    const int height = int(scene->board.mapSize.height);
    const auto onBoard = [&](int row, int col) { return row >= 0 && col >= 0 && row < height && col < width; };
    if (!onBoard(row1, col1) || !onBoard(row2, col2)) {
        if (error) *error = "--swap needs cells of the " + std::to_string(height) + " x " + std::to_string(width) + " board";
        return false;
    }
    EventDispatcher* events = director->getEventDispatcher();
    const Vec2 corner = director->getVisibleOrigin() + Vec2(5.f, 5.f);
    // The state is tested before the limit, so a level that is ready at once passes even with a
    // limit of 0.
    for (int frame = 0; !(scene->flow.playReady && !scene->move.busy && !scene->introductionLayer); ++frame) {
        if (frame >= limitFrames) {
            if (error) *error = "the level did not hand the first move over";
            return false;
        }
        if (scene->introductionLayer) {
            // The overlay takes any touch; one away from the box in its middle.
            events->handleTouchBegin(corner.x, corner.y);
            events->handleTouchEnd(corner.x, corner.y);
        }
        director->step(1.f / 60.f);
    }
    for (const auto& [row, col] : {std::pair{row1, col1}, std::pair{row2, col2}}) {
        // Cells lie row by row: on a board 9 wide, row 2, column 3 is block 21. Block positions
        // are relative to the board layer, while the dispatcher takes world coordinates.
        const Vec2 p = scene->layers.boardLayer->convertToWorldSpace(scene->board.blocks[std::size_t(row * width + col)].position);
        events->handleTouchBegin(p.x, p.y);
        events->handleTouchEnd(p.x, p.y);
    }
    return true;
}

}  // namespace desktop
