/*
 * Turns each draw call into a Primitive record appended to the node's list; these calls draw
 * nothing themselves. Two helpers set the colours: a filled shape keeps a zero-width border, an
 * outlined one keeps a fully transparent fill. The methods then add the fields their kind needs,
 * and those left alone keep the defaults of Primitive.
 */
#include "engine/nodes/DrawNode.h"

namespace engine {

namespace {

using Primitive = DrawNode::Primitive;

// A shape filled with `color`, without a border.
Primitive filled(Primitive::Kind kind, std::vector<Vec2> points, const Color4F& color) {
    Primitive p;
    p.kind = kind;
    p.points = std::move(points);
    p.fillColor = color;
    return p;
}

// An outline one unit wide in `color`, not filled.
Primitive outlined(Primitive::Kind kind, std::vector<Vec2> points, const Color4F& color) {
    Primitive p;
    p.kind = kind;
    p.points = std::move(points);
    p.borderColor = color;
    p.borderWidth = 1.f;
    return p;
}

// The corners of the rectangle between two opposite corners, going round.
std::vector<Vec2> corners(const Vec2& origin, const Vec2& destination) {
    // Neighbouring entries share an edge, so the points can be joined in turn: (0, 0) and (4, 3)
    // give (0, 0), (4, 0), (4, 3), (0, 3).
    return {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
}

}  // namespace

DrawNode* DrawNode::create() { return createWithInit<DrawNode>(); }

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    Primitive p = filled(Primitive::Kind::Dot, {position}, color);
    p.radius = radius;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Primitive p = filled(Primitive::Kind::Segment, {from, to}, color);
    // The radius reaches to either side of the line, so 2 makes a segment 4 wide.
    p.radius = radius;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    _primitives.push_back(outlined(Primitive::Kind::Line, {from, to}, color));
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    _primitives.push_back(outlined(Primitive::Kind::Rect, corners(origin, destination), color));
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    _primitives.push_back(filled(Primitive::Kind::SolidRect, corners(origin, destination), color));
}

void DrawNode::drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // Checked before the range is built, since a null pointer or a negative count would not form a
    // valid one.
    if (!vertices || count <= 0) return;
    // The points are copied, so the caller's array need not outlive the call.
    drawPolygon(std::vector<Vec2>(vertices, vertices + count), fillColor, borderWidth, borderColor);
}

void DrawNode::drawPolygon(const std::vector<Vec2>& vertices, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // An empty outline adds no record, so each stored polygon has at least one point.
    if (vertices.empty()) return;
    // A polygon may have both fill and border, so the border values the helper left at their
    // defaults are set afterwards.
    Primitive p = filled(Primitive::Kind::Polygon, vertices, fillColor);
    p.borderWidth = borderWidth;
    p.borderColor = borderColor;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4F& color) {
    // Only the centre is stored as a point; the rim is described by radius, angle and segments,
    // and no vertices are worked out here.
    Primitive p = outlined(Primitive::Kind::Circle, {center}, color);
    p.radius = radius;
    p.angle = angle;
    p.segments = segments;
    p.lineToCenter = drawLineToCenter;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                               const Color4F& color) {
    // lineToCenter stays false, as a filled circle takes no such option.
    Primitive p = filled(Primitive::Kind::SolidCircle, {center}, color);
    p.radius = radius;
    p.angle = angle;
    p.segments = segments;
    _primitives.push_back(std::move(p));
}

}  // namespace engine
