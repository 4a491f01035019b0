// Plane geometry for drawing with triangles: a simple polygon cut into
// triangles, and a rectangle cut where a linear gradient starts and stops.
#pragma once

#include <vector>

#include "engine/base/Types.h"

namespace engine {

// The triangles of a simple polygon (either orientation), as index triples
// into `polygon`: a fan for a convex one, ear clipping otherwise. A polygon
// that turns out not to be simple gives its rest as a fan.
std::vector<int> triangulate(const std::vector<Vec2>& polygon);

// A rectangle whose colour runs along `direction` from `start` to `end` (and
// stays clamped beyond them), cut into the parts before the start, between the
// two and after the end, each a convex polygon whose corners carry their share
// of the way from start to end. Empty parts are left out.
struct GradientPiece {
    struct Point {
        Vec2 point;
        float share;
    };
    std::vector<Point> points;
};
std::vector<GradientPiece> gradientPieces(const Rect& rect, const Vec2& direction, float start, float end);

}  // namespace engine
