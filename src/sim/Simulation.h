// Playing a level headlessly and exactly repeatably, as the simulator tool and
// end-to-end checks do.
//
// A Simulation sets up the headless engine with a seeded random device, a wall
// clock that starts at a fixed moment and advances with the frames, and a
// processor clock that advances by the frame time each frame, so that the same
// level, seed and touches give the same game on every run. Rewarded videos are
// ready from their first load (unless the fill is switched off) and stay on
// screen until finishVideo().
//
// One Simulation at a time; it owns the engine while it lives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"

class GameScene;

class Simulation {
public:
    struct Options {
        // Writable folder; empty keeps $PEBBLIX_WRITABLE_DIR or the default.
        std::string writablePath;
        // The random device's sequence; none keeps the system's device.
        std::optional<uint32_t> seed;
        // Rewarded videos can be loaded at all.
        bool videoFill = true;
    };

    // 2026-01-01 00:00:00 UTC: the wall clock at frame 0.
    static constexpr int64_t kStartWallClock = 1767225600;
    static constexpr int kFramesPerSecond = 60;
    // How long a move (or the start of a level) may take to come to rest.
    static constexpr int kRestLimitFrames = 120 * kFramesPerSecond;
    // The distance a drag moves its touch, in screen units.
    static constexpr float kDragDistance = 61.f;

    enum class Direction { Up, Down, Left, Right };
    enum class Start {
        Ready,      // the first move is handed over (or the level ended at once)
        NoScene,    // the level could not be set up
        NotAtRest,  // the start sequence did not come to rest in time
    };

    explicit Simulation(const Options& options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Creates the level scene for a 0-based level index as the game does, runs
    // it and runs until the first move is handed over.
    Start start(int levelIndex, bool withLevelProp);
    // The level scene being played: the one started, or the one a dialog
    // started after it.
    GameScene* scene() const { return _scene; }

    void runFrames(int count);
    // Not busy and nothing of the move running, or the level has ended and
    // waits for the player. Also true when no scene runs.
    bool isIdle() const;
    // Runs frames until idle; false when that does not happen within `limit`.
    // The overlay that introduces new kinds is dismissed with a touch whenever
    // it is up, as a player would.
    bool runUntilIdle(int limit = kRestLimitFrames);
    uint64_t frameCount() const;
    // Touches the introduction overlay away; false when it is not up.
    bool dismissIntroduction();
    // What keeps the game from being idle, for messages ("busy; WaitClearing
    // pending"); empty when idle.
    std::string activity() const;

    // Touches in cell terms (row 0 at the bottom); the cell must be on the board.
    bool isOnBoard(int row, int col) const;
    void tap(int row, int col);
    void drag(int row, int col, Direction direction);
    // The rewarded video on screen completes; false when none is shown.
    bool finishVideo();

    // Class names of the open dialogs of the running scene, bottom first.
    std::vector<std::string> dialogNames() const;
    enum class Press { Done, NoDialog, NoHandler, Ignored };
    // Runs the named button handler of the top-most dialog as a tap on the
    // button would, at once. A button that a finger could not tap now (hidden,
    // disabled, not yet faded in, under a toast or another layer) is not
    // pressed and the game is left as it was: Ignored.
    Press press(const std::string& handler);

    // Names of the effects played since the last call (or the start).
    std::vector<std::string> takeSounds();
    // The state as one line of JSON (no line break); an ignored command says so.
    std::string stateJson(const std::string& command, const std::vector<std::string>& sounds,
                          bool ignored = false) const;

private:
    engine::Vec2 cellCentre(int row, int col) const;
    void followRunningScene();
    bool moveStill() const;

    GameScene* _scene = nullptr;  // retained
};

// A fresh folder under /tmp (or under `parent`), removed with everything in it
// when this goes.
class TemporaryFolder {
public:
    // `prefix` starts the folder's name; path() is empty when it could not be made.
    explicit TemporaryFolder(const std::string& prefix, const std::string& parent = "/tmp/");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    // The folder with a trailing slash, or empty.
    const std::string& path() const { return _path; }

private:
    std::string _path;
};
