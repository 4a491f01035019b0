// What the harnesses share: the game set up headlessly once, with a fresh
// writable folder (in memory where the system offers one, since the store and
// the tutorial flags write files), and a level file put in front of the
// shipped content as level 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "board/GameScene.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "sim/Headless.h"

namespace fuzzsupport {

// A folder of its own for this process, made once.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        std::string pattern = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              "/pebblix-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern + "/";
    }();
    return folder;
}

// The headless game with the scratch folder as writable folder and a level
// folder searched first; once per process.
inline void setUpGame() {
    static const bool done = [] {
        Headless::Options options;
        options.writablePath = scratchFolder() + "writable/";
        options.seed = 1;
        Headless::setUp(options);
        engine::FileUtils::getInstance()->createDirectory(scratchFolder() + "levels/");
        engine::FileUtils::getInstance()->addSearchPath(scratchFolder() + "levels/", true);
        return true;
    }();
    (void)done;
}

// Builds level 1 from the bytes of an encrypted level file, as the game would,
// and lets the scene go again.
inline void playLevelFile(const std::string& bytes) {
    engine::FileUtils::getInstance()->writeStringToFile(bytes, scratchFolder() + "levels/level_1.tmx.bin");
    GameScene::create(0, true);
    engine::Director::getInstance()->reset();
    engine::AutoreleasePool::getInstance().clear();
}

}  // namespace fuzzsupport
