// The end-of-move resolution's flags and counters. Held by the level scene as
// `turn`.
#pragma once

#include <vector>

class GameElement;

struct TurnState {
    // The obstacles and the belts still have to act for the current move: set by
    // clearOver(false), cleared when their phase starts.
    bool obstacleTurnPending = false;
    bool conveyorTurnPending = false;
    // Snails crawled in this cycle: the next settle darkens the lit trail cells.
    bool snailMoved = false;
    // Venom was cleared in this move: it does not spread in the obstacle turn.
    bool venomCleared = false;
    // The cells eels moved into in this cycle; they settle after the fall.
    std::vector<int> movedEels;
    // Fish whose multiple a clear raised, and pieces already hit or moved (a hit
    // shark, a swapped butterfly) that skip their own turn, in this move.
    std::vector<GameElement*> boostedFish;
    std::vector<GameElement*> actedElements;
    // Every hand-over to clearOver is counted, and lastClearOverNotMove keeps
    // the argument of the last one, so that tests see where a pass ended.
    int clearOverCalls = 0;
    bool lastClearOverNotMove = false;
};
