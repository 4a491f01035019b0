// A level scene running headless for the tests of obstacle hits, targets,
// falling and refill: every sound effect is recorded (one-by-one effects are
// never held back), and frames run until the board is at rest.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/setup/BoardTestUtil.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "support/GameAudio.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "services/audio/VeskoAudioEngine.h"

namespace board_test {

class HitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameAudio = std::make_unique<testsupport::GameAudio>();
        audio = gameAudio->backend();
    }
    void TearDown() override {
        TearDownScene();
        sandbox.reset();
        gameAudio.reset();
    }

    void TearDownScene() {
        if (scene == nullptr) return;
        scene->onExit();
        scene->cleanup();
        held.reset();
        scene = nullptr;
    }

    // Builds the level and lets its nodes run. The scene enters without the
    // start of play (no introduction, no first resolution): the test drives the
    // board logic itself.
    GameScene* start(const LevelMap& map, uint32_t seed = 12345) {
        TearDownScene();
        sandbox.reset();  // the old engine set-up goes before the new one is made
        sandbox = std::make_unique<Sandbox>(seed);
        scene = load(*sandbox, map);
        if (scene == nullptr) return nullptr;
        held = scene;
        scene->onEnter();
        engine::Director::getInstance()->step(1.f / 60.f);
        audio->clearCalls();
        return scene;
    }

    int width() const { return static_cast<int>(scene->board.mapSize.width); }
    int at(int row, int col) const { return row * width() + col; }
    GameScene::Block& block(int row, int col) { return scene->board.blocks.at(at(row, col)); }
    Piece piece(int row, int col) { return mainOf(block(row, col)); }
    std::vector<Piece> layers(int row, int col) { return layersOf(block(row, col)); }

    // The board runs no action: neither its layers nor any piece.
    bool atRest() const {
        if (scene->layers.topLayer->getNumberOfRunningActions() > 0) return false;
        if (scene->layers.elementLayer->getNumberOfRunningActions() > 0) return false;
        if (scene->layers.boardLayer->getNumberOfRunningActions() > 0) return false;
        for (const auto& b : scene->board.blocks)
            if (b.element != nullptr && b.element->getNumberOfRunningActions() > 0) return false;
        return true;
    }
    // Runs frames until the board is at rest; returns the frames it took.
    int runUntilRest(int limit = 600) {
        int frames = 0;
        do {
            engine::Director::getInstance()->step(1.f / 60.f);
            ++frames;
        } while (!atRest() && frames < limit);
        EXPECT_LT(frames, limit) << "the board never came to rest";
        return frames;
    }

    // One hit with its own hit set.
    void hit(int row, int col, bool direct) {
        std::unordered_set<int> hitSet;
        scene->clearingAffect(at(row, col), hitSet, direct);
    }

    // Clears the marked cells with one real clearing pass and waits for its
    // hand-over to the end-of-move resolution.
    void runPass(const std::vector<int>& cells) {
        const int handOvers = scene->turn.clearOverCalls;
        for (int cell : cells) scene->move.willClear.insert(cell);
        scene->doClear(true);
        for (int frame = 0; frame < 300 && scene->turn.clearOverCalls == handOvers; ++frame)
            engine::Director::getInstance()->step(1.f / 60.f);
        ASSERT_EQ(scene->turn.clearOverCalls, handOvers + 1) << "the pass never handed over";
        // The test looks at the board as the pass left it: the settle step that
        // the hand-over schedules does not run.
        scene->unschedule("WaitClearing");
    }

    // Takes the piece off a cell, as a clear does.
    void empty(int row, int col) {
        GameScene::Block& b = block(row, col);
        if (b.element != nullptr) b.element->removeFromParent();
        b.element = nullptr;
    }

    // Effects played since the last call, without the file extension.
    std::vector<std::string> sounds() { return gameAudio->takeEffects(); }
    static int count(const std::vector<std::string>& names, const std::string& name) {
        return testsupport::countOf(names, name);
    }

    std::unique_ptr<Sandbox> sandbox;
    GameScene* scene = nullptr;
    engine::RefPtr<GameScene> held;
    engine::HeadlessAudioBackend* audio = nullptr;
    std::unique_ptr<testsupport::GameAudio> gameAudio;
};

inline LevelMap levelMap(std::vector<std::string> grid, const std::string& target = "FishRed:10",
                         const std::string& element = "FishRed,FishGreen,FishBlue") {
    LevelMap map;
    map.properties = {{"Target", target}, {"Element", element}, {"Step", "20"}};
    map.grid = std::move(grid);
    return map;
}

}  // namespace board_test
