// The OpenGL ES 2.0 renderer, the second implementation of the renderer
// interface DrawingSink (engine/render/DrawingSink.h) beside the software
// renderer, whose walk feeds it: the calls of the walk become textured and
// coloured triangles, batched while the picture, the blend and the kind of
// shading stay the same.
//
// Only core OpenGL ES 2.0 and GLSL ES 1.00 are used (so that WebGL 1 runs it
// too): vertices go through a buffer, textures of any size are sampled
// linearly with clamped edges and no mipmaps, and off-screen pictures are
// framebuffer objects with a stencil renderbuffer. The renderer knows nothing
// of the platform: whoever made the context makes it current before calling.
//
// Colours are premultiplied: pictures are uploaded premultiplied once and kept
// while anyone else holds their texture; every blend is the software
// renderer's (over, add, multiply, screen, replace, erase). Small glyph masks
// (system-font text) share atlas pages, so a label is one batch. Clipping uses
// one stencil bit a level (eight levels), the clipping node's alpha threshold
// decided in the shader while the stencil is drawn.
//
// After the context is lost every GL name is forgotten (forgetContext) and
// made again in the new one (makeContextObjects); pictures upload again when
// next drawn.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/nodes/Texture2D.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace engine {

class Canvas;
class Node;

class GlesRenderer : public DrawingSink, public OffscreenDrawer {
public:
    GlesRenderer();
    // Deletes the GL objects; the context they belong to must be current (or gone: forgetContext first).
    ~GlesRenderer() override;
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    // Makes the program and the vertex buffer in the current context. False,
    // with `error` set, when the shaders do not build.
    bool makeContextObjects(std::string* error = nullptr);
    // The context has gone with everything in it: every name is dropped
    // without being deleted.
    void forgetContext();
    bool isReady() const { return _ready; }

    // Starts a frame of width x height target pixels, shown in the rectangle
    // (x, y, w, h) of the bound framebuffer (GL's pixels, origin bottom-left);
    // nothing is drawn outside it, and with `clearAround` the rest of the
    // framebuffer is cleared to black (a window's bars).
    void beginFrame(int width, int height, int viewportX, int viewportY, int viewportWidth, int viewportHeight,
                    bool clearAround = false);
    void beginFrame(int width, int height) { beginFrame(width, height, 0, 0, width, height); }
    // Draws the frame; pictures nobody else holds any more are dropped. The
    // drawing calls of a frame are recorded and sent to GL here, so that a
    // frame like the last one can be left out (setSkipUnchanged). True when
    // the frame was drawn.
    bool endFrame();
    // Frames whose drawing is exactly the last frame's (the same calls, the same
    // pictures, the same place) are not drawn again: for a window whose last
    // picture stays on screen until the next swap. Off by default.
    void setSkipUnchanged(bool skip) { _skipUnchanged = skip; }
    // The next frame is drawn whatever it holds (the window was uncovered, say).
    void redrawNextFrame() { _redraw = true; }

    // Draws the tree under `node` (its own transform included) into `canvas`
    // on the GPU, over what the canvas holds, and reads the result back. The
    // frame being drawn and the bound framebuffer are left as they were. False
    // when the GPU cannot make the off-screen picture (the canvas is unchanged).
    bool drawOffscreen(Canvas& canvas, Node* node) override;
    // How many pictures drawOffscreen has drawn.
    int offscreenPictures() const { return _offscreenPictures; }

    // The frame's pixels as drawn (premultiplied RGBA, rows from the top) from
    // the bound framebuffer's frame rectangle.
    std::vector<uint8_t> readFrame() const;

    // ---- DrawingSink ----------------------------------------------------------
    int width() const override { return _width; }
    int height() const override { return _height; }
    void clear(const Color4B& color) override;
    void drawTexture(const Renderer::TextureQuad& quad, const AffineTransform& nodeToTarget) override;
    void fillPolygon(const Vec2* points, int count, const AffineTransform& nodeToTarget, const Color4B& color,
                     const BlendFunc& blend) override;
    void fillLinearGradient(const Rect& rect, const AffineTransform& nodeToTarget, const Vec2& direction, float start,
                            float end, const Color4B& from, const Color4B& to, const BlendFunc& blend) override;
    void fillSoftDot(const Vec2& centre, float radius, const AffineTransform& nodeToTarget, const Color4B& color,
                     const BlendFunc& blend) override;
    void beginStencil(float alphaThreshold) override;
    void endStencil(bool inverted) override;
    void popStencil() override;

    // How many draw calls the last frame took (batches), for the benchmarks.
    int lastFrameBatches() const { return _lastBatches; }

    struct Vertex {
        float x, y;  // target pixels
        float u, v;  // texture coordinates (0 to 1), or the soft dot's place within its disc
        uint8_t rgba[4];  // premultiplied
    };

private:
    // How a fragment is shaded (the fragment shader's modes).
    enum class Shading { Texture = 0, Coverage = 1, Colour = 2, SoftDot = 3 };
    struct Uploaded {
        RefPtr<Texture2D> owner;  // keeps the key alive
        unsigned name = 0;        // the GL texture (an atlas page for packed glyphs)
        float u0 = 0.f, v0 = 0.f;  // where the picture lies in it, in 0..1
        float su = 1.f, sv = 1.f;  // its size there, in 0..1
        bool packed = false;
        bool opaque = false;  // every texel is opaque
    };
    struct AtlasPage {
        unsigned name = 0;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };
    struct Clip {
        unsigned bit = 0;
        bool inverted = false;
    };

    const Uploaded* upload(Texture2D* texture, bool coverage);
    bool pack(Texture2D* texture, Uploaded& entry);
    void dropAtlas();
    // `opaque`: every fragment is opaque and covers what is below, so blending can be left off.
    void add(unsigned texture, Shading shading, const BlendFunc& blend, const std::vector<Vertex>& triangles,
             bool opaque = false);
    // Ends the batch: it becomes a draw command.
    void flush();
    // Sends the recorded frame to GL.
    void play();
    uint64_t frameHash() const;
    void applyProjection();
    void deleteObjects();

    int _width = 0;
    int _height = 0;
    int _viewport[4] = {0, 0, 0, 0};
    bool _clearAround = false;
    bool _offscreen = false;  // rows from the top go up the framebuffer (pictures read back as they are)

    // One program for each shading, without and with the stencil's alpha threshold.
    struct Program {
        unsigned name = 0;
        int projection = -1;
        int threshold = -1;
        unsigned serial = 0;  // the frame whose projection it holds
    };
    static constexpr int kShadings = 4;
    Program _programs[kShadings][2];
    Program* _current = nullptr;
    void use(Program& program);
    unsigned _frameSerial = 0;
    bool _ready = false;
    unsigned _buffer = 0;
    unsigned _white = 0;  // a white texel, for shading without a picture

    std::unordered_map<const Texture2D*, Uploaded> _uploads;
    std::vector<AtlasPage> _atlas;

    // What a frame draws, recorded until endFrame: its vertices, and the
    // commands that draw them (batches of one texture, shading and blend) and
    // set the stencil between them.
    struct Command {
        enum class Kind : uint8_t { Draw, Clear, StencilBegin, StencilApply };
        Kind kind = Kind::Draw;
        Shading shading = Shading::Colour;
        Renderer::BlendKind blend = Renderer::BlendKind::Normal;
        bool opaque = false;
        bool colourOn = false;   // StencilApply: colour writes come back on (after a stencil)
        unsigned texture = 0;
        float threshold = -1.f;  // Draw: the stencil's alpha threshold, -1 for none
        unsigned bit = 0;        // StencilBegin: the level's bit
        unsigned ref = 0, mask = 0;  // StencilApply: the test the drawing passes (mask 0: none)
        float rgba[4] = {0.f, 0.f, 0.f, 0.f};  // Clear
        uint32_t first = 0, count = 0;         // Draw: its vertices
    };
    std::vector<Command> _commands;
    std::vector<Vertex> _vertices;
    std::size_t _batchStart = 0;
    bool _skipUnchanged = false;
    bool _redraw = true;
    uint64_t _lastFrameHash = 0;
    // The batch being gathered (the vertices from _batchStart on).
    unsigned _batchTexture = 0;
    Shading _batchShading = Shading::Colour;
    Renderer::BlendKind _batchBlend = Renderer::BlendKind::Normal;
    bool _batchOpaque = false;
    int _batches = 0;
    int _lastBatches = 0;
    int _offscreenPictures = 0;

    std::vector<Clip> _clips;
    void stencilState(unsigned* ref, unsigned* mask) const;
    bool _inStencil = false;
    float _stencilThreshold = -1.f;  // alpha (0..255) to exceed while a stencil is drawn; -1: all coverage
};

}  // namespace engine
