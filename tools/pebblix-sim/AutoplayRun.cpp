// An autoplay run: one level played to its end by a bot, every move measured.
#include "AutoplayRun.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "AutoplayBots.h"
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "sim/Simulation.h"

namespace {

// A level with 20 initial steps faults once 71 moves are made without an outcome, since playLevel
// compares with a plain "greater than".
constexpr int kSpareMoves = 50;

// Only differences between two readings mean anything. The monotonic clock is not set back when
// the system time is changed, so a difference cannot come out negative.
double wallMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Counts only the processor time of the calling thread, so waiting and the work of child processes
// stay out of it.
double threadMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Makes a message fit one field of an encoded result, where a tab separates fields and a newline
// would end the line: "a\nb\n" becomes "a; b". Trailing newlines go first, or they would leave a
// dangling "; ".
std::string oneLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "; ");
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

// Takes the result by value and returns the copy, so the moves, times and script gathered before
// the fault stay in the report.
RunResult faultOf(RunResult result, int move, const std::string& message) {
    result.outcome = RunOutcome::Fault;
    result.faultMove = move;
    result.fault = oneLine(message);
    return result;
}

}  // namespace

std::string scratchParent() {
    struct stat st{};
    const bool inMemory = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0;
    return inMemory ? "/dev/shm/" : "/tmp/";
}

// The swap the hint shows, as the player reads it: a hint of two cells is a
// combination of the two; otherwise one hinted piece moves into a neighbouring
// cell outside the hint, in line with all the others and of their kind.
bool hintedMove(const GameScene& scene, Swap& move) {
    // The hint is copied and sorted because inHint searches it by bisection, which needs ascending
    // order.
    std::vector<int> hint(scene.move.hintSet.begin(), scene.move.hintSet.end());
    std::sort(hint.begin(), hint.end());
    if (hint.empty()) return false;
    const int width = static_cast<int>(scene.board.mapSize.width);
    const int height = static_cast<int>(scene.board.mapSize.height);
    const auto inHint = [&hint](int cell) { return std::binary_search(hint.begin(), hint.end(), cell); };
    const auto neighbours = [width, height](int cell) {
        const int row = cell / width;
        const int col = cell % width;
        // -1 stands for a side that is off the board. The column tests keep rows apart: on a board
        // 9 wide, cell 8 ends row 0, so cell 9 is not its neighbour.
        return std::vector<int>{col < width - 1 ? cell + 1 : -1, row < height - 1 ? cell + width : -1,
                                col >= 1 ? cell - 1 : -1, row >= 1 ? cell - width : -1};
    };
    // Two hinted cells must lie side by side; any other pair gives no move.
    if (hint.size() == 2) {
        for (int n : neighbours(hint[0])) {
            if (n != hint[1]) continue;
            move = {hint[0], hint[1]};
            return true;
        }
        return false;
    }
    // Each hinted piece is tried as the one that moves, in ascending cell order, and the first
    // that explains the whole hint wins.
    for (int moving : hint) {
        const GameElement* piece = scene.board.blocks[static_cast<std::size_t>(moving)].element;
        // A hinted line may hold pieces the player cannot pick up (an
        // electrified fish); the moved piece is one the player can.
        if (piece == nullptr || !scene.isBlockIndexEnable(moving)) continue;
        for (int target : neighbours(moving)) {
            if (target < 0 || inHint(target) || !scene.isBlockIndexEnable(target) || !scene.isCanSwap(moving, target)) {
                continue;
            }
            // The hinted pieces next to the target along each axis; an axis
            // makes a line with the moved piece when it holds two or more.
            std::size_t lined = 0;
            // Width 9, hint {10, 11, 21}: when the piece at 21 moves to 12, the walk to the left
            // meets 11 and 10, so the horizontal run is 2 and lined becomes 2. With the moved
            // piece that makes 3, the size of the hint, so the swap is 21 to 12.
            for (int horizontal = 1; horizontal >= 0; --horizontal) {
                std::size_t run = 0;
                for (int direction = 1; direction >= -1; direction -= 2) {
                    int row = target / width;
                    int col = target % width;
                    for (;;) {
                        if (horizontal) col += direction; else row += direction;
                        if (row < 0 || row >= height || col < 0 || col >= width) break;
                        const int cell = row * width + col;
                        const GameElement* other = scene.board.blocks[static_cast<std::size_t>(cell)].element;
                        // The walk stops at the moving piece's own cell, because that piece will
                        // have left it and cannot count twice.
                        if (cell == moving || !inHint(cell) || other == nullptr ||
                            other->getElementType() != piece->getElementType()) {
                            break;
                        }
                        ++run;
                    }
                }
                // Both directions share one run, so a piece on each side of the target is enough.
                // A lone neighbour makes no line and adds nothing.
                if (run >= 2) lined += run;
            }
            // Every hinted piece has to be used: a corner of two in the row and two in the column
            // needs a hint of five.
            if (lined + 1 != hint.size()) continue;
            move = {moving, target};
            return true;
        }
    }
    return false;
}

// Each round picks a swap, taps its two cells, runs the game to rest and checks the board, until
// the scene reports an outcome. Any failure leaves through faultOf with the number of moves made
// so far.
RunResult playLevel(int level, uint32_t seed, Bot bot, const std::string& scratch) {
    RunResult result;
    result.level = level;
    result.seed = seed;

    // Declared before the simulation, so it is destroyed after it and the folder lasts as long as
    // the game that is given it.
    const TemporaryFolder writable("pebblix-autoplay", scratch.empty() ? "/tmp/" : scratch);
    if (writable.path().empty()) return faultOf(result, 0, "cannot make a temporary folder");
    Simulation::Options options;
    options.writablePath = writable.path();
    options.seed = seed;
    Simulation sim(options);
    // Levels are numbered from 1 here, but the simulation takes an index from 0.
    const Simulation::Start start = sim.start(level - 1, false);
    if (start == Simulation::Start::NoScene) return faultOf(result, 0, "the level cannot be set up: " + GameScene::setUpFault());
    GameScene& scene = *sim.scene();
    result.initialSteps = scene.flow.initialSteps;
    if (start == Simulation::Start::NotAtRest) {
        result.gameFrames = static_cast<int64_t>(sim.frameCount());
        return faultOf(result, 0,
                       "the start of the level did not come to rest within 120 s of game time (" + sim.activity() + ")");
    }
    // Checked before the first move too, so a board that starts out broken is reported as move 0
    // and not blamed on a swap.
    if (std::string broken = scene.checkBoardInvariants(); !broken.empty()) {
        return faultOf(result, 0, "board invariant broken: " + broken);
    }

    while (scene.flow.levelOutcome == GameScene::LevelOutcome::None) {
        // Every move spends one, so the level must have ended by now.
        if (result.moves > result.initialSteps + kSpareMoves) {
            return faultOf(result, result.moves, "the level did not end when its moves were spent");
        }
        Swap move;
        const double thinking = wallMicros();
        // The look-ahead bot falls back on the hint when it finds no candidate or all its first
        // trials are refused. The time of both attempts counts as the bot's.
        const bool chosen = (bot == Bot::Lookahead && lookaheadMove(sim, seed, result.moves, move)) ||
                            hintedMove(scene, move);
        result.botMicros += wallMicros() - thinking;
        if (!chosen) return faultOf(result, result.moves, "the hint shows no move");
        const int from = move.from;
        const int to = move.to;
        const int stepsBefore = scene.flow.steps;
        const int width = static_cast<int>(scene.board.mapSize.width);
        // Written before the taps, so a move that then faults is still the last command of the
        // script. On a board 9 wide, cells 10 and 11 give "swap 1 1 1 2".
        if (!result.script.empty()) result.script += "; ";
        result.script += "swap " + std::to_string(from / width) + " " + std::to_string(from % width) + " " +
                         std::to_string(to / width) + " " + std::to_string(to % width);
        const double began = threadMicros();
        sim.tap(from / width, from % width);
        sim.tap(to / width, to % width);
        const bool rested = sim.runUntilIdle();
        const double spent = threadMicros() - began;
        // Counted before the checks below, so that a fault carries the number of the move that
        // caused it, 1 for the first.
        ++result.moves;
        result.logicMicros += spent;
        result.maxLogicMicros = std::max(result.maxLogicMicros, spent);
        result.gameFrames = static_cast<int64_t>(sim.frameCount());
        if (!rested) {
            return faultOf(result, result.moves,
                           "the move did not resolve within 120 s of game time (" + sim.activity() + ")");
        }
        if (std::string broken = scene.checkBoardInvariants(); !broken.empty()) {
            return faultOf(result, result.moves, "board invariant broken: " + broken);
        }
        // A taken move changes the step count. An unchanged count is accepted only if the level
        // has ended; otherwise the bot could offer the same swap again and again.
        if (scene.flow.steps == stepsBefore && scene.flow.levelOutcome == GameScene::LevelOutcome::None) {
            return faultOf(result, result.moves,
                           "the chosen swap of cells " + std::to_string(from) + " and " + std::to_string(to) +
                               " was not taken as a move");
        }
    }
    // The loop ends only on an outcome other than None, so the default case never sees None.
    switch (scene.flow.levelOutcome) {
        case GameScene::LevelOutcome::Passed: result.outcome = RunOutcome::Passed; break;
        case GameScene::LevelOutcome::OutOfMoves: result.outcome = RunOutcome::OutOfMoves; break;
        default: result.outcome = RunOutcome::ButterflyEscaped; break;
    }
    return result;
}

const char* outcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Passed: return "passed";
        case RunOutcome::OutOfMoves: return "out of moves";
        case RunOutcome::ButterflyEscaped: return "butterfly escaped";
        case RunOutcome::Fault: break;
    }
    return "fault";
}

// Ten fields separated by tabs, in the order decodeResult reads them. The script comes last and is
// read to the end of the line. 17 significant digits bring a double back unchanged.
std::string encodeResult(const RunResult& r) {
    std::ostringstream out;
    out.precision(17);
    out << static_cast<int>(r.outcome) << '\t' << r.initialSteps << '\t' << r.moves << '\t' << r.gameFrames << '\t'
        << r.logicMicros << '\t' << r.maxLogicMicros << '\t' << r.botMicros << '\t' << r.faultMove << '\t' << oneLine(r.fault) << '\t' << r.script;
    return out.str();
}

// The level and seed are not in the line, so the caller supplies them. A line whose numbers cannot
// all be read becomes a fault with move -1.
RunResult decodeResult(int level, uint32_t seed, const std::string& line) {
    RunResult r;
    r.level = level;
    r.seed = seed;
    std::istringstream in(line);
    int outcome = static_cast<int>(RunOutcome::Fault);
    in >> outcome >> r.initialSteps >> r.moves >> r.gameFrames >> r.logicMicros >> r.maxLogicMicros >> r.botMicros >> r.faultMove;
    // The range test relies on Fault being the last enumerator, so a new outcome has to go before
    // it.
    if (!in || outcome < 0 || outcome > static_cast<int>(RunOutcome::Fault)) {
        r.outcome = RunOutcome::Fault;
        r.faultMove = -1;
        r.fault = "unreadable result from the worker process";
        return r;
    }
    r.outcome = static_cast<RunOutcome>(outcome);
    in.get();  // the tab before the message
    // An empty message is normal for a run without a fault: two tabs then follow each other and
    // this reads an empty string, leaving the script for the next call.
    std::getline(in, r.fault, '\t');
    std::getline(in, r.script);
    return r;
}
