// The first board of every shipped level waits for the player: dealt for a few
// seeds, it holds no ready match and at least one move, so the start of play
// clears nothing, counts nothing, spends no move and does not reshuffle.
// Needs the content built (plain build).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/GameScene.h"
#include "sim/Simulation.h"

namespace {

constexpr int kLevelCount = 616;
constexpr uint32_t kSeeds[] = {1, 2, 3};

// What went wrong at the start of one level and seed; empty when it waits for the player.
std::string startFault(int level, uint32_t seed, const std::string& writable) {
    Simulation::Options options;
    options.writablePath = writable;
    options.seed = seed;
    Simulation sim(options);
    if (sim.start(level - 1, false) != Simulation::Start::Ready) return "the level did not start";
    const GameScene& scene = *sim.scene();
    std::string fault;
    bool cleared = false;
    bool shuffled = false;
    for (const std::string& sound : sim.takeSounds()) {
        // Every clearing pass plays a combo sound, a reshuffle of a board without a move the shuffle sound.
        cleared = cleared || sound.rfind("combo_", 0) == 0;
        shuffled = shuffled || sound == "p_shuffle";
    }
    if (cleared) fault += " a match cleared before the first move;";
    if (shuffled) fault += " the board was reshuffled;";
    if (!scene.findMatchGroups().empty()) fault += " a match stands on the board;";
    if (scene.findHintSet().empty()) fault += " no move;";
    if (scene.flow.steps != scene.flow.initialSteps) fault += " a move was spent;";
    if (scene.flow.levelOutcome != GameScene::LevelOutcome::None) fault += " the level ended;";
    for (const auto& [kind, target] : scene.flow.targets) {
        if (target.realized != 0) {
            fault += " target " + std::to_string(static_cast<int>(kind)) + " at " + std::to_string(target.realized) +
                     " of " + std::to_string(target.required) + ";";
        }
    }
    return fault;
}

}  // namespace

TEST(FirstBoard, EveryLevelStartsWithoutAMatchAndWithAMoveAndNothingCounted) {
    TemporaryFolder writable("pebblix-firstboard");
    ASSERT_FALSE(writable.path().empty());
    std::vector<std::string> faults;
    for (int level = 1; level <= kLevelCount; ++level) {
        for (const uint32_t seed : kSeeds) {
            const std::string fault = startFault(level, seed, writable.path());
            if (!fault.empty()) faults.push_back("level " + std::to_string(level) + ", seed " + std::to_string(seed) + ":" + fault);
        }
    }
    std::string listed;
    for (const std::string& fault : faults) listed += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " starts do not wait for the player:\n" << listed;
}
