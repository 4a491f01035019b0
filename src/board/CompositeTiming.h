// The timing arithmetic of the engine's composite actions (Sequence, Spawn)
// and of its fades, for the board's flat actions that play what such a
// composite would play: the same operations give the same bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace composite_timing {

// A composite's position in seconds for a completed fraction: "at or past the
// end" for t >= 1, so that every part finishes exactly once.
inline double timeAt(float t, float duration) {
    return t >= 1.f ? std::numeric_limits<double>::infinity() : static_cast<double>(t) * duration;
}

inline bool reached(double time, double point) { return time + engine::kActionTimeEpsilon >= point; }

// The completed fraction of an action after a step has brought its elapsed
// time to `elapsed`: 1 once the duration is reached.
inline float fractionAt(double elapsed, float duration) {
    if (elapsed + engine::kActionTimeEpsilon >= duration) return 1.f;
    return static_cast<float>(std::max(0.0, elapsed / duration));
}

// A fade's opacity at a completed fraction.
inline uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    if (t >= 1.f) return to;
    const float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return engine::roundToByte(v);
}

// A move by `delta` at a completed fraction, from `start` (MoveBy): movement
// made by others since the last update (`previous`, where it left the node)
// is kept.
inline void moveByAt(engine::Node* node, engine::Vec2& start, engine::Vec2& previous, const engine::Vec2& delta, float t) {
    const engine::Vec2 current = node->getPosition();
    start += current - previous;
    const engine::Vec2 next = start + delta * t;
    node->setPosition(next);
    previous = next;
}

// A scale to (toX, toY) at a completed fraction, from (fromX, fromY) (ScaleTo).
inline void scaleToAt(engine::Node* node, float fromX, float fromY, float toX, float toY, float t) {
    if (t >= 1.f) {
        node->setScaleX(toX);
        node->setScaleY(toY);
        return;
    }
    node->setScaleX(fromX + (toX - fromX) * t);
    node->setScaleY(fromY + (toY - fromY) * t);
}

}  // namespace composite_timing
