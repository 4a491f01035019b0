/*
 * Maps names to animations in one process-wide instance, which holds a reference to each until its
 * key is removed or replaced.
 */
#include "engine/animation/AnimationCache.h"

namespace engine {

AnimationCache* AnimationCache::getInstance() {
    static AnimationCache instance;
    return &instance;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& key) {
    if (!animation) return;
    _animations[key] = animation;
}

Animation* AnimationCache::getAnimation(const std::string& key) const {
    auto it = _animations.find(key);
    // The caller gets no reference of its own here.
    return it == _animations.end() ? nullptr : it->second.get();
}

void AnimationCache::removeAnimation(const std::string& key) { _animations.erase(key); }

}  // namespace engine
