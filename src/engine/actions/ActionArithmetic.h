// The arithmetic of the interval actions (the composites' timing, moves,
// scales and fades), in one place for the engine's actions and for the game's
// flat actions that play what a tree of them would: the same operations give
// the same bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace engine::arithmetic {

// A composite's position in seconds for a completed fraction: "at or past the
// end" for t >= 1, so that every part finishes exactly once.
inline double timeAt(float t, float duration) {
    return t >= 1.f ? std::numeric_limits<double>::infinity() : static_cast<double>(t) * duration;
}

inline bool reached(double time, double point) { return time + kActionTimeEpsilon >= point; }

// The completed fraction of an action after a step has brought its elapsed
// time to `elapsed`: 1 once the duration is reached.
inline float fractionAt(double elapsed, float duration) {
    if (elapsed + kActionTimeEpsilon >= duration) return 1.f;
    return static_cast<float>(std::max(0.0, elapsed / duration));
}

// A fade's opacity at a completed fraction.
inline uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    if (t >= 1.f) return to;
    const float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return roundToByte(v);
}

// A move by `delta` at a completed fraction, from `start` (MoveBy): movement
// made by others since the last update (`previous`, where it left the node)
// is kept.
inline void moveByAt(Node* node, Vec2& start, Vec2& previous, const Vec2& delta, float t) {
    const Vec2 current = node->getPosition();
    start += current - previous;
    const Vec2 next = start + delta * t;
    node->setPosition(next);
    previous = next;
}

// A scale to (toX, toY) at a completed fraction, from (fromX, fromY) (ScaleTo).
inline void scaleToAt(Node* node, float fromX, float fromY, float toX, float toY, float t) {
    if (t >= 1.f) {
        node->setScaleX(toX);
        node->setScaleY(toY);
        return;
    }
    node->setScaleX(fromX + (toX - fromX) * t);
    node->setScaleY(fromY + (toY - fromY) * t);
}

}  // namespace engine::arithmetic
