/*
 * Puts the process-wide engine singletons into a known state for a run without a window, in a
 * fixed order: director and display, then folders, sprite sheet and random device.
 */
#include "sim/Headless.h"

#include "app/Application.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "services/InfoUtilsPrivate.h"

namespace {
bool keepSpriteSheet = false;
}  // namespace

void Headless::setKeepSpriteSheet(bool keep) { keepSpriteSheet = keep; }

void Headless::setUp(const Options& options) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    director->setFrameSize(options.frameWidth, options.frameHeight);
    Application::setUpDisplay();

    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!options.contentRoot.empty()) files->setContentRoot(options.contentRoot);
    if (!options.writablePath.empty()) {
        files->setWritablePath(options.writablePath);
        // The store caches its files by the folder they were read from.
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
    }
    Application::setUpSearchPaths();
    // Comes after the search paths, through which the sheet is found. With the flag off it is read
    // again at every set-up.
    if (!keepSpriteSheet || !engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(Application::kSpriteSheet))
        Application::loadSpriteSheet();

    if (options.seed) {
        engine::seams::useSeededRandomDevice(*options.seed);
    } else {
        // An empty function takes away a seeded sequence left by an earlier set-up in the same
        // process.
        engine::seams::setRandomDevice({});
    }
}
