// Turn counters that obstacles keep in their node tag. A node starts with the
// engine's "no tag" value (-1); an element that has counted nothing yet reads
// as 0.
#pragma once

#include <algorithm>

#include "engine/scene/Node.h"

namespace turn {

inline int countedTurns(const engine::Node* node) { return std::max(0, node->getTag()); }

// Counts one more turn and returns the new count.
inline int countTurn(engine::Node* node) {
    node->setTag(countedTurns(node) + 1);
    return node->getTag();
}

// A sleeper's countdown: one turn less to sleep. True when it may wake now.
inline bool sleepOneTurn(engine::Node* node) {
    const int left = countedTurns(node);
    if (left > 0) node->setTag(left - 1);
    return left <= 1;
}

}  // namespace turn
