// Running the game without a window: the set-up that the application start
// does for the display and the content, with the manual clock. Tests and
// tools share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class Headless {
public:
    struct Options {
        // Content root; empty keeps $PEBBLIX_CONTENT_DIR or the build's folder.
        std::string contentRoot;
        // Writable folder; empty keeps $PEBBLIX_WRITABLE_DIR or the default.
        std::string writablePath;
        // Device screen in pixels (a phone in portrait by default).
        float frameWidth = 1080.f;
        float frameHeight = 2338.f;
        // When set, the system random device gives a fixed sequence from this seed.
        std::optional<uint32_t> seed;
    };

    Headless() = delete;

    // Resets the director (manual clock, 1/60 s frames, design size 1080 x 2338
    // with fixed height), sets the search paths "android", "csb", "data",
    // "image", "particle", "sound", loads the sprite sheet "texturegame.plist"
    // when the content has it, and installs the random seam.
    static void setUp(const Options& options);
    static void setUp() { setUp(Options{}); }

    // A process that sets the engine up again for every game with the same
    // content (an autoplay worker) keeps the sprite sheet it has read: with
    // this on, setUp reads it only while it is not loaded.
    static void setKeepSpriteSheet(bool keep);
};
