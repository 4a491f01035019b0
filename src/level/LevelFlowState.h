// The level's flow around the moves: moves left, targets, scores, whether play
// has started or ended and how it ended. Held by the level scene as `flow`.
#pragma once

#include <map>
#include <vector>

#include "board/ElementType.h"
#include "board/TargetAndRealized.h"

struct LevelFlowState {
    enum class LevelOutcome { None, Passed, OutOfMoves, ButterflyEscaped };

    int steps = 0;
    int initialSteps = 0;
    std::map<ElementType, TargetAndRealized> targets;
    std::vector<int> scores;
    // Set by readyPlay: the board waits for the first move.
    bool playReady = false;
    bool levelEnded = false;
    // Recorded by showOver, gamePass and the butterfly escape.
    LevelOutcome levelOutcome = LevelOutcome::None;
    // The first envelope was offered in this level.
    bool envelopeOffered = false;
};
