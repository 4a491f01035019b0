/*
 * Brings the engine to a known state from the given options: the director is reset first, then
 * gets the frame size and the same design size and interval as the app. The content root is set
 * before the search paths and the sprite sheet, since the sheet is looked up through them.
 */
#include "app/Headless.h"

#include <memory>
#include <random>

#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "services/InfoUtilsPrivate.h"

void Headless::setUp(const Options& options) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    director->setFrameSize(options.frameWidth, options.frameHeight);
    director->setDesignResolutionSize(1080.f, 2338.f, engine::ResolutionPolicy::FIXED_HEIGHT);
    director->setAnimationInterval(1.f / 60.f);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!options.contentRoot.empty()) files->setContentRoot(options.contentRoot);
    if (!options.writablePath.empty()) {
        files->setWritablePath(options.writablePath);
        // The store caches its files by the folder they were read from.
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
    }
    files->setSearchPaths({"android", "csb", "data", "image", "particle", "sound"});
    if (files->isFileExist("texturegame.plist")) {
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("texturegame.plist");
    }

    if (options.seed) {
        useSeededRandomDevice(*options.seed);
    } else {
        // An empty function replaces a seeded source left by an earlier set-up.
        engine::seams::setRandomDevice({});
    }
}

void Headless::useSeededRandomDevice(uint32_t seed) {
    // Shared because a std::function can be copied: all copies then advance one generator, where a
    // generator held by value would repeat its numbers in each copy.
    auto source = std::make_shared<std::mt19937>(seed);
    engine::seams::setRandomDevice([source] { return static_cast<uint32_t>((*source)()); });
}
