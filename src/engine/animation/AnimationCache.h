// Frame animations shared by name.
#pragma once

#include <map>
#include <string>

#include "engine/animation/Animation.h"

namespace engine {

class AnimationCache {
public:
    static AnimationCache* getInstance();

    // Keeps the animation under the key, replacing an earlier one of that key.
    void addAnimation(Animation* animation, const std::string& key);
    // Null when nothing is kept under the key.
    Animation* getAnimation(const std::string& key) const;
    void removeAnimation(const std::string& key);

private:
    AnimationCache() = default;
    std::map<std::string, RefPtr<Animation>> _animations;
};

}  // namespace engine
