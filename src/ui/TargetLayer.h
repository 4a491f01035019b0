// The short panel that shows a level's targets when the level scene starts:
// the target pictures pop, then fly to their icons in the head-up display,
// and the callback hands the start over to the level. While it shows, it
// swallows every touch, so the board cannot be touched.
#pragma once

#include <functional>

#include "engine/nodes/LayerColor.h"

class GameScene;

class TargetLayer : public engine::LayerColor {
public:
    static TargetLayer* create(GameScene* scene, const std::function<void()>& callback);
    bool init(GameScene* scene, const std::function<void()>& callback);

    // The target pictures on the panel, in the order of the scene's targets.
    const std::vector<engine::Node*>& targetSprites() const { return _sprites; }

private:
    void finish();

    GameScene* _scene = nullptr;
    std::function<void()> _callback;
    std::vector<engine::Node*> _sprites;
    bool _finished = false;
};
