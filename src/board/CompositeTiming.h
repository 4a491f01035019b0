// The timing arithmetic of the engine's composite actions (Sequence, Spawn)
// and of its fades, for the board's flat actions that play what such a
// composite would play: the same operations give the same bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/actions/Action.h"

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

}  // namespace composite_timing
