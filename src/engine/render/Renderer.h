// The software renderer: walks a node tree in drawing order and rasterises
// what each node draws into a Canvas (screenshots, tests, render textures
// without a GPU). It is one of the two implementations of the renderer
// interface DrawingSink (engine/render/DrawingSink.h); its walk also feeds the
// other, the OpenGL ES 2 renderer of the window, the phone and the browser.
//
// Drawing order: a node's children with a negative local z order, then the
// node itself, then its other children; invisible nodes are skipped with
// their whole subtree. A ClippingNode first rasterises its stencil into a
// coverage mask and draws its own subtree only where the mask allows.
//
// Every drawing call takes a transform from the caller's node space to target
// pixels (x to the right, y down, pixel centres at half units). Polygons are
// filled where pixel centres fall inside them, so shapes that share an edge
// neither overlap nor leave a gap.
//
// Colours passed in are straight (not premultiplied); textures are
// premultiplied once when first drawn and kept while anyone else still holds
// the texture (or until clearTextureCache).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/nodes/BlendFunc.h"
#include "engine/nodes/Texture2D.h"
#include "engine/render/Canvas.h"
#include "engine/render/DrawingSink.h"

namespace engine {

class Node;
class SystemFont;

class Renderer final : public DrawingSink {
public:
    using TextureQuad = engine::TextureQuad;
    enum class Sampling { Auto, Nearest, Bilinear };
    // What a blend function does to premultiplied colours (every source is
    // premultiplied before it is blended).
    enum class BlendKind { Normal, Additive, Multiply, Screen, Replace, Erase };
    static BlendKind blendKind(const BlendFunc& blend);

    explicit Renderer(Canvas& target);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Canvas& getTarget() { return _target; }
    // The size drawn into, in pixels: the sink's when one is set, else the target's.
    int targetWidth() const;
    int targetHeight() const;
    int width() const override { return targetWidth(); }
    int height() const override { return targetHeight(); }

    // World space (design units, origin bottom-left) to target pixels. By
    // default one unit is one pixel and the world's bottom edge is the
    // target's last row.
    void setWorldToTarget(const AffineTransform& worldToTarget) { _worldToTarget = worldToTarget; }
    const AffineTransform& getWorldToTarget() const { return _worldToTarget; }
    // Shows the world rectangle `world` over the whole target.
    static AffineTransform fitWorld(const Rect& world, int targetWidth, int targetHeight);

    // Draws the tree under `root` (the root's own transform included) over
    // what the target already holds.
    void render(Node* root);
    // Fills the whole target with a straight colour, rows shared among the
    // drawing threads.
    void clear(const Color4B& color) override;
    // clear(color) then render(root), the same picture; the fill is left out
    // when the first thing drawn is an opaque picture over the whole target
    // (a full-screen background), which saves a pass over every pixel.
    void clearAndRender(Node* root, const Color4B& color);
    // Draws `node` and its subtree; `parentToTarget` maps its parent's space.
    void visit(Node* node, const AffineTransform& parentToTarget);

    // ---- drawing calls for Node::draw ---------------------------------------
    // A textured quad (see TextureQuad).
    void drawTexture(const TextureQuad& quad, const AffineTransform& nodeToTarget) override;

    // A filled polygon (any simple polygon; even-odd rule) in one colour.
    void fillPolygon(const Vec2* points, int count, const AffineTransform& nodeToTarget, const Color4B& color,
                     const BlendFunc& blend = BlendFunc::ALPHA_NON_PREMULTIPLIED) override;
    void fillRect(const Rect& rect, const AffineTransform& nodeToTarget, const Color4B& color,
                  const BlendFunc& blend = BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // A rectangle whose colour runs linearly from `from` (where the projection
    // on `direction` is `start`) to `to` (at `end`), clamped outside.
    void fillLinearGradient(const Rect& rect, const AffineTransform& nodeToTarget, const Vec2& direction,
                            float start, float end, const Color4B& from, const Color4B& to,
                            const BlendFunc& blend = BlendFunc::ALPHA_NON_PREMULTIPLIED) override;
    // A disc whose alpha falls from the centre to nothing at the rim.
    void fillSoftDot(const Vec2& centre, float radius, const AffineTransform& nodeToTarget, const Color4B& color,
                     const BlendFunc& blend = BlendFunc::ALPHA_NON_PREMULTIPLIED) override;
    // Clipping outside a walk: the stencil's coverage (drawn between
    // beginStencil and endStencil) limits what is drawn until popStencil.
    void beginStencil(float alphaThreshold) override;
    void endStencil(bool inverted) override;
    void popStencil() override;
    // A thick segment with round ends (`radius` is half its width).
    void fillSegment(const Vec2& from, const Vec2& to, float radius, const AffineTransform& nodeToTarget,
                     const Color4B& color, const BlendFunc& blend = BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // Threads that share the drawing of a frame, each filling a band of rows:
    // 1 draws on the calling thread; 0 (the default) picks up to four for
    // large targets. With more than one, render() first collects what the
    // nodes draw (on the calling thread; node state is only read there) and
    // then the bands are filled at the same time.
    void setThreads(int threads) { _threads = threads; }
    int getThreads() const { return _threads; }

    void setSampling(Sampling sampling) { _sampling = sampling; }
    Sampling getSampling() const { return _sampling; }
    void clearTextureCache() { _textures.clear(); }

    // Glyph pictures for system-font labels.
    SystemFont& systemFont();

    // Hands every drawing call of the walk to `sink` (another backend, such as
    // the OpenGL ES 2 renderer) instead of rasterising into the target; null
    // draws into the target again. The target then only gives the walk its size.
    void setSink(DrawingSink* sink) { _sink = sink; }
    DrawingSink* getSink() const { return _sink; }
    // The affine map from a texture quad's node space to its texels (pixels of
    // the whole texture, top-left origin).
    static AffineTransform quadToTexel(const TextureQuad& quad);

private:
    struct PreparedTexture {
        RefPtr<Texture2D> texture;  // keeps the key alive
        std::vector<uint8_t> premultiplied;
        int width = 0;
        int height = 0;
        bool opaque = true;
    };
    struct Mask {
        std::vector<uint8_t> bits;  // one byte a target pixel, non-zero = drawable
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds of the drawable pixels
    };
    using Op = std::function<void(Renderer&)>;

    const PreparedTexture* prepare(Texture2D* texture);
    void visitClipping(Node* node, const AffineTransform& nodeToTarget);
    void visitChildrenAndSelf(Node* node, const AffineTransform& nodeToTarget);
    void beginMask(float alphaThreshold);
    void endMask(bool inverted);
    void popMask();
    int threadsFor() const;
    template <class Span>
    void forEachSpan(const Vec2* targetPoints, int count, Span&& span);
    template <class Shade>
    void rasterise(const Vec2* targetPoints, int count, const BlendFunc& blend, bool opaqueHint, Shade&& shade);
    void clipBounds(int* x0, int* y0, int* x1, int* y1) const;
    void renderTree(Node* root, const Color4B* clearColor);
    // A clear waiting for the first drawing: dropped when that drawing covers
    // the band with opaque pixels, done first otherwise.
    void settleClear(bool coveredOpaquely);
    bool coversOpaquely(const TextureQuad& quad, const AffineTransform& nodeToTarget);
    void fillRows(int y0, int y1, uint32_t packed);

    Canvas& _target;
    AffineTransform _worldToTarget;
    Sampling _sampling = Sampling::Auto;
    std::unordered_map<const Texture2D*, PreparedTexture> _textures;
    std::vector<std::unique_ptr<Mask>> _maskStack;
    std::vector<std::unique_ptr<Mask>> _maskPool;
    // While a stencil is drawn: the mask being written and the alpha that counts.
    Mask* _stencilOut = nullptr;
    int _stencilAlpha = 0;  // texels above this alpha count; -1: every covered pixel counts
    std::unique_ptr<SystemFont> _systemFont;
    std::unique_ptr<Mask> _stencilMask;  // being drawn, between beginStencil and endStencil
    bool _drawingStencil = false;  // the tree being walked is a stencil

    bool _clearPending = false;
    uint32_t _clearPacked = 0;

    DrawingSink* _sink = nullptr;
    int _threads = 0;
    std::vector<Op>* _ops = nullptr;     // while collecting: where drawing goes
    const Renderer* _owner = nullptr;    // a band worker: whose textures it reads
    int _bandY0 = 0;
    int _bandY1 = INT_MAX;
    std::vector<std::unique_ptr<Renderer>> _workers;
};

}  // namespace engine
