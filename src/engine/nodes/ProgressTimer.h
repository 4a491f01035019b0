// Shows part of a sprite by a percentage: a bar that grows from the midpoint
// along the axes of the bar change rate, or a radial sweep around the
// midpoint starting at twelve o'clock, clockwise (anticlockwise when reversed).
#pragma once

#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

namespace engine {

class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    static ProgressTimer* create(Sprite* sprite);
    bool init(Sprite* sprite);

    // The content size follows the sprite's.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return _sprite.get(); }

    void setType(Type type) { _type = type; }
    Type getType() const { return _type; }
    // Clamped to [0, 100].
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }
    // In the sprite's normalized space.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Per axis, 1 lets the bar grow along it, 0 keeps that axis whole.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    void setReverseDirection(bool reverse) { _reverseDirection = reverse; }
    bool isReverseDirection() const { return _reverseDirection; }

    // The shown part of a bar in node space.
    Rect getBarRect() const;

    // Drawing (the renderer walks the tree and calls this for the node alone).
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

private:
    RefPtr<Sprite> _sprite;
    Type _type = Type::RADIAL;
    float _percentage = 0.f;
    Vec2 _midpoint{0.5f, 0.5f};
    Vec2 _barChangeRate{1.f, 1.f};
    bool _reverseDirection = false;
};

}  // namespace engine
