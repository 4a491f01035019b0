// The two autoplay bots' choice of a move. Cells are board indices (row times
// width plus column, row 0 at the bottom).
#pragma once

#include <cstdint>
#include <vector>

class GameScene;
class Simulation;

enum class Bot { Hint, Lookahead };

struct Swap {
    int from = -1;
    int to = -1;
};

// The swap the repeating hint shows, as a player reads it.
bool hintedMove(const GameScene& scene, Swap& move);

// Every swap of two neighbouring pieces that lines pieces up or combines two
// special ones: the moves a player can see on the board, the most promising
// first (combinations, then by the target pieces in and beside the lines and
// the pieces lined up).
std::vector<Swap> visibleMoves(const GameScene& scene);

// The look-ahead bot: the hinted move and the best ranked visible ones are
// tried in forked copies of the game
// (this process, copied on write), each followed by a few moves of a random
// continuation under pieces the bot cannot foresee (the copy's board random is
// seeded afresh); the move whose trials end best is taken. The choice depends
// only on the game state, `seed` and `moveNumber`, so a run repeats exactly.
// False when no move can be found.
bool lookaheadMove(Simulation& sim, uint32_t seed, int moveNumber, Swap& move);
