// What the board's move logic keeps while a move runs: the selection, the
// clearing pass's marks and new specials, the scripts of the last fall and the
// hint on show. Held by the level scene as `move`.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

class GameElement;

struct MoveState {
    // One timed step of a piece in a fall phase: a move to a cell centre, a jump
    // through a portal (hidden while it moves), or a new piece appearing after a
    // delay at its cell.
    struct FallStep {
        enum class Kind { Move, Portal, Appear };
        Kind kind = Kind::Move;
        int cell = 0;
        float delay = 0.f;
    };
    struct FallScript {
        GameElement* piece = nullptr;
        std::vector<FallStep> steps;
    };

    // The board takes no touch while a move is resolved.
    bool busy = false;
    int selectedIndex = -1;
    // Clearing passes of the move so far.
    int comboCount = 0;
    // Cells marked for the running clearing pass.
    std::unordered_set<int> willClear;
    // Per-pass bookkeeping, emptied by resetForClear and at the end of every pass.
    // New specials wait hidden in the element layer until the pass puts them on
    // their cells.
    std::unordered_map<int, GameElement*> newSpecials;
    // Cells cleared by a group that held a sad or electrified fish and no special.
    std::unordered_map<int, bool> sadClears;
    // Colours colour bombs have taken in this pass (0 for every colour).
    std::vector<int> colourBombColours;
    // The scripts of the last fall phase, in the order the pieces first moved.
    std::vector<FallScript> fallScripts;
    // The hint shown by the repeating hint timer.
    std::unordered_set<int> hintSet;
};
