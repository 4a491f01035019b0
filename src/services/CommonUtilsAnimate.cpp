// Frame-sequence animations built from numbered sprite frames, shared through
// the engine's animation cache.
#include <cstdio>

#include "engine/animation/Animate.h"
#include "engine/animation/AnimationCache.h"
#include "services/CommonUtils.h"

namespace VeskoLibrary {

namespace {

template <class... Args>
std::string format(const char* pattern, Args... args) {
    // The first pass only measures, so text of any length fits; the second writes it. An error or
    // an empty result gives an empty string.
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// On a cache hit the frames and the delay passed in are ignored, so the key must tell apart
// everything that shapes the animation. The key is handed out on a hit as well, ready for
// removeFSAnimate.
engine::Animate* animateFor(const std::string& key, const std::string& name, const std::vector<int>& frames,
                            float delay, std::string* keyOut) {
    if (keyOut) *keyOut = key;
    engine::AnimationCache* cache = engine::AnimationCache::getInstance();
    engine::Animation* animation = cache->getAnimation(key);
    if (!animation) {
        animation = engine::Animation::create();
        for (int n : frames) animation->addSpriteFrameWithName(format("%s_%d.png", name.c_str(), n));
        animation->setDelayPerUnit(delay);
        cache->addAnimation(animation, key);
    }
    // The Animation is shared through the cache, while each caller gets an Animate of its own to
    // run.
    return engine::Animate::create(animation);
}

}  // namespace

engine::Animate* CommonUtils::createFSAnimate(const std::string& name, int count, float delay, bool pingPong,
                                              std::string* keyOut) {
    // For example, "game-fire2" with 5 frames at 1/24 s gives game-fire2_5_0.041667_0. Delays that
    // agree to six decimals share one animation.
    const std::string key =
        format("%s_%d_%f_%d", name.c_str(), count, static_cast<double>(delay), pingPong ? 1 : 0);
    std::vector<int> frames;
    // A count of 5 with pingPong gives 1 2 3 4 5 4 3 2; with a count of 2 nothing is added on the
    // way back.
    for (int n = 1; n <= count; ++n) frames.push_back(n);
    // Back down without the first and last frames, so that the cycle repeats
    // without showing them twice.
    if (pingPong)
        for (int n = count - 1; n >= 2; --n) frames.push_back(n);
    return animateFor(key, name, frames, delay, keyOut);
}

engine::Animate* CommonUtils::createFSAnimate(const std::string& name, const std::vector<int>& frames, float delay,
                                              std::string* keyOut) {
    std::string key = name + "_";
    // Order and repeats go into the key, so 1, 2 and 2, 1 are cached separately.
    for (int n : frames) key += format("%d_", n);
    key += format("%f", static_cast<double>(delay));
    return animateFor(key, name, frames, delay, keyOut);
}

// The next createFSAnimate with this key builds the animation again from the sprite frames, which
// must then be loaded.
void CommonUtils::removeFSAnimate(const std::string& key) { engine::AnimationCache::getInstance()->removeAnimation(key); }

}  // namespace VeskoLibrary
