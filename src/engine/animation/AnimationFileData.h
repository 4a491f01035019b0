// The parsed contents of an animation file, shared by every node tree and
// timeline loaded from it. Internal to the loader and the timeline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

struct AnimationNodeData {
    std::string name;
    bool sprite = false;
    std::string spriteFrame;
    Vec2 position;
    std::optional<Vec2> anchor;
    Size size;
    float scaleX = 1.f;
    float scaleY = 1.f;
    float rotation = 0.f;
    uint8_t opacity = 255;
    bool visible = true;
    int z = 0;
    std::vector<AnimationNodeData> children;
};

// One node's keys, per property, sorted by frame.
struct AnimationTrackData {
    template <class T>
    using Keys = std::vector<std::pair<int, T>>;

    std::string node;
    Keys<Vec2> position;
    Keys<Vec2> scale;
    Keys<float> rotation;
    Keys<float> opacity;
    Keys<std::string> spriteFrame;
    Keys<bool> visible;
};

struct AnimationFileData {
    float frameRate = 24.f;
    int frameCount = 1;
    AnimationNodeData root;
    std::vector<AnimationTrackData> tracks;
};

}  // namespace engine
