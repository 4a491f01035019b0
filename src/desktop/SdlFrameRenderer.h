// Drawing a frame through SDL's own renderer: the software renderer's walk of
// the scene hands its drawing calls here, and they become textured triangles
// (sprite atlases, glyph pages) and coloured triangles (fills, gradients, soft
// dots) drawn by the window's renderer, mostly on the graphics side.
//
// Pictures are uploaded once, premultiplied, and every blend is the software
// renderer's: over, add, multiply, screen, replace and erase, on premultiplied
// colours. Clipping draws the stencil's coverage and the clipped drawing into
// two offscreen pictures over the stencil's bounds only, multiplies the second
// by the first and lays the result over the frame.
//
// Needs a renderer that draws into textures and takes composed blend modes
// (isSupported); without one the window shows the software renderer's frame.
#pragma once

#include <SDL.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/nodes/Texture2D.h"
#include "engine/render/Renderer.h"

namespace desktop {

class SdlFrameRenderer : public engine::DrawingSink {
public:
    // Draws frames of width x height pixels with `renderer` (which stays the
    // caller's), into its current target.
    SdlFrameRenderer(SDL_Renderer* renderer, int width, int height);
    ~SdlFrameRenderer() override;
    SdlFrameRenderer(const SdlFrameRenderer&) = delete;
    SdlFrameRenderer& operator=(const SdlFrameRenderer&) = delete;

    // The renderer draws into textures and takes the composed blend modes.
    static bool isSupported(SDL_Renderer* renderer);

    // Ends a frame: what is batched is drawn, and pictures that only this
    // renderer still holds are dropped.
    void endFrame();

    int width() const override { return _width; }
    int height() const override { return _height; }
    void clear(const engine::Color4B& color) override;
    void drawTexture(const engine::Renderer::TextureQuad& quad, const engine::AffineTransform& t) override;
    void fillPolygon(const engine::Vec2* points, int count, const engine::AffineTransform& t,
                     const engine::Color4B& color, const engine::BlendFunc& blend) override;
    void fillLinearGradient(const engine::Rect& rect, const engine::AffineTransform& t, const engine::Vec2& direction,
                            float start, float end, const engine::Color4B& from, const engine::Color4B& to,
                            const engine::BlendFunc& blend) override;
    void fillSoftDot(const engine::Vec2& centre, float radius, const engine::AffineTransform& t,
                     const engine::Color4B& color, const engine::BlendFunc& blend) override;
    void beginStencil(float alphaThreshold) override;
    void endStencil(bool inverted) override;
    void popStencil() override;

private:
    struct Uploaded {
        engine::RefPtr<engine::Texture2D> owner;  // keeps the key alive
        SDL_Texture* colour = nullptr;             // premultiplied texels
        SDL_Texture* coverage = nullptr;           // white with the texels' alpha (glyph masks)
        bool opaque = false;                       // every texel is opaque
    };
    // One clipping level: the stencil's coverage and the drawing it clips.
    struct Clip {
        SDL_Texture* mask = nullptr;
        SDL_Texture* content = nullptr;
        SDL_Texture* below = nullptr;  // the target drawn into before
        SDL_Rect box{};
        bool inverted = false;
    };
    using Triangles = std::vector<SDL_Vertex>;

    SDL_Texture* upload(engine::Texture2D* texture, bool coverage);
    // Draws what has been batched.
    void flush();
    void draw(SDL_Texture* texture, const Triangles& triangles, const engine::BlendFunc& blend, bool opaque = false);
    SDL_Texture* offscreen();
    void fillBox(SDL_Texture* target, const SDL_Rect& box);
    void grow(const Triangles& triangles);

    SDL_Renderer* _renderer;
    int _width;
    int _height;
    std::unordered_map<const engine::Texture2D*, Uploaded> _uploads;
    std::vector<Clip> _clips;
    std::vector<SDL_Texture*> _spare;
    // While a stencil is drawn: its calls wait here until its bounds are known.
    bool _inStencil = false;
    struct Pending {
        SDL_Texture* texture;
        Triangles triangles;
    };
    std::vector<Pending> _stencil;
    // Triangles of one picture in one blend, drawn together.
    SDL_Texture* _batchTexture = nullptr;
    SDL_BlendMode _batchMode = SDL_BLENDMODE_INVALID;
    Triangles _batch;
    float _minX = 0.f, _minY = 0.f, _maxX = 0.f, _maxY = 0.f;
};

}  // namespace desktop
