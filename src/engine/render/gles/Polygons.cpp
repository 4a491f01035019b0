/*
 * Cuts outlines into pieces ready for drawing with triangles. Both public functions keep no state:
 * they read their arguments and return new vectors. triangulate chooses between a fan and ear
 * clipping by the signs of the corner turns, which cross measures; gradientPieces clips the
 * rectangle's outline against the two lines where the gradient's share is 0 and 1.
 */
#include "engine/render/gles/Polygons.h"

namespace engine {

namespace {

// Twice the signed area of the triangle o, a, b: o (0,0), a (1,0), b (0,1) gives 1, swapping a and
// b gives -1, and points in line give 0.
float cross(const Vec2& o, const Vec2& a, const Vec2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Only mixed signs put p outside, so either winding works and a point on an edge counts as inside.
bool inside(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

}  // namespace

std::vector<int> triangulate(const std::vector<Vec2>& v) {
    const int n = int(v.size());
    std::vector<int> out;
    if (n < 3) return out;
    float area = 0.f;
    bool convex = true;
    int turn = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2& a = v[std::size_t(i)];
        const Vec2& b = v[std::size_t((i + 1) % n)];
        const Vec2& c = v[std::size_t((i + 2) % n)];
        area += a.x * b.y - b.x * a.y;
        const float k = cross(a, b, c);
        // A corner in line with its neighbours has no turn and leaves the convexity test as it
        // was.
        const int sign = k > 0 ? 1 : k < 0 ? -1 : 0;
        if (sign != 0) {
            if (turn != 0 && sign != turn) convex = false;
            turn = sign;
        }
    }
    if (convex) {
        for (int i = 1; i + 1 < n; ++i) out.insert(out.end(), {0, i, i + 1});
        return out;
    }
    std::vector<int> left(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) left[std::size_t(i)] = i;
    const float orientation = area >= 0 ? 1.f : -1.f;
    int guard = 0;
    while (left.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        const int m = int(left.size());
        for (int i = 0; i < m; ++i) {
            const int ia = left[std::size_t((i + m - 1) % m)], ib = left[std::size_t(i)], ic = left[std::size_t((i + 1) % m)];
            const Vec2 &a = v[std::size_t(ia)], &b = v[std::size_t(ib)], &c = v[std::size_t(ic)];
            // Multiplying by the orientation makes a convex corner positive in both windings;
            // reflex and flat corners cannot be ears.
            if (cross(a, b, c) * orientation <= 0) continue;
            bool empty = true;
            for (int j : left)
                if (j != ia && j != ib && j != ic && inside(v[std::size_t(j)], a, b, c)) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            // The erase shifts the positions and makes m stale, so the search starts again from
            // the first corner.
            left.erase(left.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    for (std::size_t i = 1; i + 1 < left.size(); ++i) out.insert(out.end(), {left[0], left[i], left[i + 1]});
    return out;
}

std::vector<GradientPiece> gradientPieces(const Rect& r, const Vec2& direction, float start, float end) {
    using Point = GradientPiece::Point;
    const float span = end - start;
    auto shareAt = [&](const Vec2& p) { return span != 0.f ? (direction.x * p.x + direction.y * p.y - start) / span : 0.f; };
    std::vector<Point> whole;
    for (Vec2 p : {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()), Vec2(r.getMaxX(), r.getMaxY()),
                   Vec2(r.getMinX(), r.getMaxY())})
        whole.push_back({p, shareAt(p)});
    // The part of the polygon on one side of share == edge.
    auto cut = [](const std::vector<Point>& in, float edge, bool below) {
        std::vector<Point> out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Point& a = in[i];
            const Point& b = in[(i + 1) % in.size()];
            const bool ina = below ? a.share <= edge : a.share >= edge;
            const bool inb = below ? b.share <= edge : b.share >= edge;
            if (ina) out.push_back(a);
            if (ina != inb) {
                // The two ends lie on different sides, so the divisor is not zero. With shares
                // -0.5 at x 0 and 2 at x 10, edge 0 gives k 0.2 and a new corner at x 2.
                const float k = (edge - a.share) / (b.share - a.share);
                out.push_back({a.point + (b.point - a.point) * k, edge});
            }
        }
        return out;
    };
    std::vector<GradientPiece> pieces;
    for (const std::vector<Point>& part :
         {cut(whole, 0.f, true), cut(cut(whole, 0.f, false), 1.f, true), cut(whole, 1.f, false)})
        if (part.size() >= 3) pieces.push_back(GradientPiece{part});
    return pieces;
}

}  // namespace engine
