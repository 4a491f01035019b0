// The renderer interface: the drawing calls of a walk of the scene, in drawing
// order. Two renderers implement it: the software renderer (Renderer.h), which
// rasterises into a Canvas, and the OpenGL ES 2 renderer (gles/GlesRenderer.h).
// The software renderer's walk (Renderer::render) hands its calls to itself
// or, with Renderer::setSink, to the other.
#pragma once

#include "engine/base/Types.h"
#include "engine/nodes/BlendFunc.h"
#include "engine/nodes/Texture2D.h"

namespace engine {

// A textured quad: `quad` (node space) shows the part `shown` of a texture
// frame. `frame` is the frame's rectangle in texture pixels (top-left
// origin, size as shown); a rotated frame is stored turned 90 degrees
// clockwise. `shown` is in the frame's own pixels (top-left origin).
// `color` multiplies the texels (its alpha is the opacity).
struct TextureQuad {
    Texture2D* texture = nullptr;
    Rect frame;
    bool rotated = false;
    Rect shown;
    Rect quad;
    bool flipX = false;
    bool flipY = false;
    Color4B color = Color4B::WHITE;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    // Use only the texels' alpha, painted in `color` (glyph masks, shadows).
    bool alphaOnly = false;
    // Restricts the quad to this polygon (node space), when not empty.
    const Vec2* clip = nullptr;
    int clipCount = 0;
};

// A renderer: it takes the drawing calls of a walk, in drawing order.
// Transforms map node space to target pixels; colours are straight.
// Clipping arrives as a stencil: beginStencil, the stencil's own drawing
// calls (they give coverage only), endStencil, the clipped drawing, popStencil.
class DrawingSink {
public:
    virtual ~DrawingSink() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void clear(const Color4B& color) = 0;
    virtual void drawTexture(const TextureQuad& quad, const AffineTransform& nodeToTarget) = 0;
    virtual void fillPolygon(const Vec2* points, int count, const AffineTransform& nodeToTarget,
                             const Color4B& color, const BlendFunc& blend) = 0;
    virtual void fillLinearGradient(const Rect& rect, const AffineTransform& nodeToTarget, const Vec2& direction,
                                    float start, float end, const Color4B& from, const Color4B& to,
                                    const BlendFunc& blend) = 0;
    virtual void fillSoftDot(const Vec2& centre, float radius, const AffineTransform& nodeToTarget,
                             const Color4B& color, const BlendFunc& blend) = 0;
    // `alphaThreshold` as the clipping node has it: texels above it count.
    virtual void beginStencil(float alphaThreshold) = 0;
    virtual void endStencil(bool inverted) = 0;
    virtual void popStencil() = 0;
};

}  // namespace engine
