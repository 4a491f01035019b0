// The timing arithmetic of the engine's composite actions (Sequence, Spawn),
// for the board's flat actions that play what such a composite would play:
// the same operations give the same bits.
#pragma once

#include <algorithm>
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

}  // namespace composite_timing
