// A node that keeps a list of simple shapes for a renderer to draw, in the
// order they were added. Points are in node space.
#pragma once

#include <vector>

#include "engine/nodes/BlendFunc.h"
#include "engine/scene/Node.h"

namespace engine {

class DrawNode : public Node {
public:
    struct Primitive {
        enum class Kind { Dot, Segment, Line, Rect, SolidRect, Polygon, Circle, SolidCircle };
        Kind kind = Kind::Dot;
        // Dot: centre; Segment / Line: from, to; Rect / SolidRect: the four
        // corners; Polygon: its vertices; circles: the centre.
        std::vector<Vec2> points;
        float radius = 0.f;  // dots, circles, and half the width of a segment
        float angle = 0.f;   // circles: radians of the first vertex
        unsigned segments = 0;
        bool lineToCenter = false;
        Color4F fillColor{0.f, 0.f, 0.f, 0.f};
        float borderWidth = 0.f;
        Color4F borderColor{0.f, 0.f, 0.f, 0.f};
    };

    static DrawNode* create();

    void drawDot(const Vec2& position, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawPolygon(const std::vector<Vec2>& vertices, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);
    void clear() { _primitives.clear(); }

    const std::vector<Primitive>& getPrimitives() const { return _primitives; }

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Drawing (the renderer walks the tree and calls this for the node alone).
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

private:
    std::vector<Primitive> _primitives;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
