// Solid-colour and gradient layers. A layer's position is its lower-left
// corner whatever its anchor point.
#pragma once

#include "engine/nodes/BlendFunc.h"
#include "engine/scene/Node.h"

namespace engine {

class LayerColor : public Node {
public:
    // Without a size the layer covers the visible screen.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width) { setContentSize(Size(width, _contentSize.height)); }
    void changeHeight(float height) { setContentSize(Size(_contentSize.width, height)); }
    void changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Drawing (the renderer walks the tree and calls this for the node alone).
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

protected:
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

// A linear gradient over the layer: the start colour at the side the vector
// points away from, the end colour at the side it points to. The default
// vector (0, -1) runs from the top (start) to the bottom (end).
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color) { _startColor = color; }
    const Color3B& getStartColor() const { return _startColor; }
    void setEndColor(const Color3B& color) { _endColor = color; }
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity) { _startOpacity = opacity; }
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity) { _endOpacity = opacity; }
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector) { _vector = vector; }
    const Vec2& getVector() const { return _vector; }
    // With compressed interpolation a diagonal vector still reaches both colours at the corners.
    void setCompressedInterpolation(bool compressed) { _compressedInterpolation = compressed; }
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    // Drawing (the renderer walks the tree and calls this for the node alone).
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

private:
    using LayerColor::initWithColor;

    Color3B _startColor = Color3B::BLACK;
    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _vector{0.f, -1.f};
    bool _compressedInterpolation = true;
};

}  // namespace engine
