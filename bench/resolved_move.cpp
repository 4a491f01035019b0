// The logic cost of one resolved move in headless play: the swap, every
// clearing pass, settle and resolution step of the move, frame by frame with
// the manual clock and no drawing, until the next move is handed over.
//
// BM_ResolvedMoveFish: a 9 x 9 board of four colours. BM_ResolvedMoveObstacles:
// the same with creatures, sea grass, a snail trail, a door and a belt, which
// act in every move's obstacle turn. The bot's search for a move is not timed.
// A level that runs out of moves is built again, untimed. The processor clock
// follows the frames, as in the simulator's headless play, so the sounds that
// are held back by time are those a player would hear held back.
//
// BM_ActionShare*: the same moves with the action passes timed, printing the
// share of the moves' time spent stepping actions (`action_share`: the action
// passes without the game's code and node removals that actions call). The
// timing itself costs time, so the moves per second are those of the others.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "../tests/board/support/LevelFixture.h"
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionManager.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kFrameLimit = 7200;

bool idle(const GameScene& scene) {
    if (scene.move.busy && scene.flow.levelOutcome == GameScene::LevelOutcome::None) return false;
    for (const char* key : {GameScene::kWaitClearingKey, GameScene::kWaitElementsActionKey,
                            GameScene::kButterflyEscapeKey, "WaitReadyForClear"})
        if (scene.isScheduled(key)) return false;
    if (scene.layers.elementLayer->getNumberOfRunningActions() > 0 || scene.layers.topLayer->getNumberOfRunningActions() > 0)
        return false;
    for (const auto& block : scene.board.blocks)
        if (block.element != nullptr && block.element->getNumberOfRunningActions() > 0) return false;
    return true;
}

// Frames until the move is resolved; -1 past the limit.
int runUntilIdle(const GameScene& scene) {
    for (int frame = 1; frame <= kFrameLimit; ++frame) {
        engine::Director::getInstance()->step(kFrame);
        if (idle(scene)) return frame;
    }
    return -1;
}

bool findSwap(GameScene& scene, int& from, int& to) {
    const int w = static_cast<int>(scene.board.mapSize.width);
    const int h = static_cast<int>(scene.board.mapSize.height);
    for (int a = 0; a < w * h; ++a) {
        if (!scene.isBlockIndexEnable(a)) continue;
        for (int b : {a % w < w - 1 ? a + 1 : -1, a / w < h - 1 ? a + w : -1}) {
            if (b < 0 || !scene.isBlockIndexEnable(b) || !scene.isCanSwap(a, b)) continue;
            std::swap(scene.board.blocks[a].element, scene.board.blocks[b].element);
            const bool lines = !scene.findMatchGroups().empty();
            std::swap(scene.board.blocks[a].element, scene.board.blocks[b].element);
            if (lines) {
                from = a;
                to = b;
                return true;
            }
        }
    }
    return false;
}

const std::vector<std::string> kFishBoard(9, "* * * * * * * * *");

const std::vector<std::string> kObstacleBoard = {
    "* * * * * * * * *",
    "* Shark * * * * Jellyfish * *",
    "* * * Venom * * * * *",
    "*+DoorClose * * * * * * * *",
    "SnailWayBegin *+SnailWay *+SnailWay *+SnailWay *+SnailWay SnailWayEnd * * *",
    "* * * * * * * * SeaGrassStackLeft",
    "* *+IceBlock_5 * * * *+IceBlock_5 * * *",
    "*+Conveyor_Right+ConveyorEnd_Left *+Conveyor_Right *+Conveyor_Right *+Conveyor_Right+ConveyorEnd_Right * * * * *",
    "* * * * * * * * *",
};

// The processor clock of headless play: a frame's time per frame.
struct FrameClock {
    FrameClock() {
        engine::seams::setProcessorClock([] {
            return static_cast<int64_t>(engine::Director::getInstance()->getTotalFrames() * 1000000 / 60);
        });
    }
    ~FrameClock() { engine::seams::setProcessorClock({}); }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;
};

class Level {
public:
    explicit Level(const std::vector<std::string>& grid) : _grid(grid) {}

    // A fresh scene of the level, played up to its first move.
    GameScene* start() {
        board_test::LevelMap map;
        map.properties = {{"Target", "FishRed:1000000"},
                          {"Element", "FishRed,FishGreen,FishBlue,FishYellow"},
                          {"Step", "1000000"}};
        map.grid = _grid;
        _sandbox.install(1, map);
        GameScene* scene = GameScene::create(0, false);
        if (scene == nullptr) return nullptr;
        engine::Director::getInstance()->replaceScene(scene);
        engine::Director::getInstance()->step(kFrame);
        // The target panel shows first; the introduction of new kinds follows it.
        for (int frame = 0; frame < kFrameLimit && scene->hud.targetPanel != nullptr; ++frame)
            engine::Director::getInstance()->step(kFrame);
        if (scene->introductionLayer != nullptr) {
            engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
            events->handleTouchBegin(5.f, 5.f);
            events->handleTouchEnd(5.f, 5.f);
        }
        return runUntilIdle(*scene) < 0 ? nullptr : scene;
    }

private:
    board_test::Sandbox _sandbox;
    std::vector<std::string> _grid;
};

void runMoves(benchmark::State& state, const std::vector<std::string>& grid, bool timeActions = false) {
    Level level(grid);
    const FrameClock clock;
    GameScene* scene = level.start();
    if (scene == nullptr) {
        state.SkipWithError("the level did not start");
        return;
    }
    long frames = 0;
    engine::ActionPassClock::passNanoseconds = 0;
    engine::ActionPassClock::callNanoseconds = 0;
    int64_t moveNanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int from = -1;
        int to = -1;
        while (scene->flow.levelOutcome != GameScene::LevelOutcome::None || !findSwap(*scene, from, to)) {
            scene = level.start();
            if (scene == nullptr) break;
        }
        state.ResumeTiming();
        if (scene == nullptr) {
            state.SkipWithError("the level did not start again");
            return;
        }
        const int64_t moveStart = engine::ActionPassClock::now();
        engine::ActionPassClock::on = timeActions;
        scene->swapBlock(from, to);
        const int took = runUntilIdle(*scene);
        engine::ActionPassClock::on = false;
        moveNanoseconds += engine::ActionPassClock::now() - moveStart;
        if (took < 0) {
            state.SkipWithError("a move never resolved");
            return;
        }
        frames += took;
    }
    state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_per_move"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    if (timeActions && moveNanoseconds > 0)
        state.counters["action_share"] = static_cast<double>(engine::ActionPassClock::passNanoseconds -
                                                             engine::ActionPassClock::callNanoseconds) /
                                         static_cast<double>(moveNanoseconds);
}

void BM_ResolvedMoveFish(benchmark::State& state) { runMoves(state, kFishBoard); }
void BM_ResolvedMoveObstacles(benchmark::State& state) { runMoves(state, kObstacleBoard); }
void BM_ActionShareFish(benchmark::State& state) { runMoves(state, kFishBoard, true); }
void BM_ActionShareObstacles(benchmark::State& state) { runMoves(state, kObstacleBoard, true); }

}  // namespace

BENCHMARK(BM_ResolvedMoveFish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolvedMoveObstacles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActionShareFish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActionShareObstacles)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
