#include "engine/nodes/DrawNode.h"

namespace engine {

DrawNode* DrawNode::create() { return createWithInit<DrawNode>(); }

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::Dot;
    p.points = {position};
    p.radius = radius;
    p.fillColor = color;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::Segment;
    p.points = {from, to};
    p.radius = radius;
    p.fillColor = color;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::Line;
    p.points = {from, to};
    p.borderColor = color;
    p.borderWidth = 1.f;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.points = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    p.borderColor = color;
    p.borderWidth = 1.f;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::SolidRect;
    p.points = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    p.fillColor = color;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!vertices || count <= 0) return;
    drawPolygon(std::vector<Vec2>(vertices, vertices + count), fillColor, borderWidth, borderColor);
}

void DrawNode::drawPolygon(const std::vector<Vec2>& vertices, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (vertices.empty()) return;
    Primitive p;
    p.kind = Primitive::Kind::Polygon;
    p.points = vertices;
    p.fillColor = fillColor;
    p.borderWidth = borderWidth;
    p.borderColor = borderColor;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::Circle;
    p.points = {center};
    p.radius = radius;
    p.angle = angle;
    p.segments = segments;
    p.lineToCenter = drawLineToCenter;
    p.borderColor = color;
    p.borderWidth = 1.f;
    _primitives.push_back(std::move(p));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                               const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::SolidCircle;
    p.points = {center};
    p.radius = radius;
    p.angle = angle;
    p.segments = segments;
    p.fillColor = color;
    _primitives.push_back(std::move(p));
}

}  // namespace engine
