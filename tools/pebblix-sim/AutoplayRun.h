// One autoplay run: a level played by one of the bots under one seed.
#pragma once

#include <cstdint>
#include <string>

#include "AutoplayBots.h"

enum class RunOutcome { Passed, OutOfMoves, ButterflyEscaped, Fault };

struct RunResult {
    int level = 0;  // level number, from 1
    uint32_t seed = 0;
    RunOutcome outcome = RunOutcome::Fault;
    int initialSteps = 0;
    int moves = 0;  // moves the bot made
    int64_t gameFrames = 0;
    // Processor time of the game logic over all moves, and of the slowest move.
    double logicMicros = 0;
    double maxLogicMicros = 0;
    // Wall-clock time the bot took to choose its moves (the look-ahead bot's
    // trials run in child processes).
    double botMicros = 0;
    // For a fault: the move it showed after (0: the start of the level, -1: unknown).
    int faultMove = 0;
    std::string fault;
    // The bot's moves as replay commands ("swap R1 C1 R2 C2"), joined by "; ".
    std::string script;
};

// Plays the level (number from 1) to its end with the bot, in a fresh writable
// folder under `scratch` (by default under /tmp).
RunResult playLevel(int level, uint32_t seed, Bot bot = Bot::Hint, const std::string& scratch = "/tmp/");

// Where many runs keep their throwaway writable folders: in memory
// (/dev/shm) where the system has it, else /tmp.
std::string scratchParent();

const char* outcomeName(RunOutcome outcome);
// A result as one line without the level and seed, and back.
std::string encodeResult(const RunResult& result);
RunResult decodeResult(int level, uint32_t seed, const std::string& line);
