// Turn counters that obstacles keep in their node tag, which is 0 when the
// element is created.
#pragma once

#include "engine/scene/Node.h"

namespace turn {

// Counts one more turn and returns the new count.
inline int countTurn(engine::Node* node) {
    node->setTag(node->getTag() + 1);
    return node->getTag();
}

// A sleeper's countdown: one turn less to sleep. True when it may wake now.
inline bool sleepOneTurn(engine::Node* node) {
    const int left = node->getTag();
    if (left > 0) node->setTag(left - 1);
    return left <= 1;
}

}  // namespace turn
