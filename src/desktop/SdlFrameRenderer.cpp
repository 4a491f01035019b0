/*
 * Draws textures, polygons, gradients and soft dots as SDL triangles with premultiplied colours.
 * Each drawing call cuts its shape into triangles and passes them to draw, which batches them
 * while texture and blend mode stay the same; flush sends the batch. Between beginStencil and
 * endStencil the triangles are held back, then drawn into a mask, and later drawing goes to an
 * offscreen texture until popStencil cuts it by that mask and lays it over the target below.
 * Changing the render target needs a flush first, or waiting triangles land in the wrong texture.
 * endFrame sends the last batch and drops textures no longer used elsewhere.
 */
#include "desktop/SdlFrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace desktop {

using engine::AffineTransform;
using engine::BlendFunc;
using engine::Color4B;
using engine::Renderer;
using engine::Vec2;

namespace {

// Adding 127 rounds to the nearest value: 101 at alpha 128 is 50.7 and gives 51, where plain
// division would give 50.
uint8_t premul(uint8_t c, uint8_t a) { return uint8_t((int(c) * int(a) + 127) / 255); }

// SDL multiplies this colour with the texel. Both are premultiplied, so the product is too, as the
// factors in modeOf expect.
SDL_Color premultiplied(const Color4B& c) { return {premul(c.r, c.a), premul(c.g, c.a), premul(c.b, c.a), c.a}; }

SDL_BlendMode compose(SDL_BlendFactor srcColour, SDL_BlendFactor dstColour, SDL_BlendFactor srcAlpha,
                      SDL_BlendFactor dstAlpha) {
    return SDL_ComposeCustomBlendMode(srcColour, dstColour, SDL_BLENDOPERATION_ADD, srcAlpha, dstAlpha,
                                      SDL_BLENDOPERATION_ADD);
}

// The software renderer's blends, on premultiplied sources.
SDL_BlendMode modeOf(const BlendFunc& blend) {
    // Normal leaves the switch and takes the source-over mode at the end.
    switch (Renderer::blendKind(blend)) {
        case Renderer::BlendKind::Additive:
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE);
        // The second term keeps the target where the source is transparent: white at half alpha
        // gives half the target from each term, so nothing changes.
        case Renderer::BlendKind::Multiply:
            return compose(SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        // Colour is source + target * (1 - source), which brightens without passing full white.
        case Renderer::BlendKind::Screen:
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDFACTOR_ONE,
                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        case Renderer::BlendKind::Replace:
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO);
        // The source colour is ignored; its alpha alone scales down what is already there, colour
        // and alpha alike.
        case Renderer::BlendKind::Erase:
            return compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ZERO,
                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        case Renderer::BlendKind::Normal:
            break;
    }
    return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                   SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
}

// Twice the signed area of o, a, b. The sign gives the direction of the turn, and 0 means the
// points lie on one line.
float cross(const SDL_FPoint& o, const SDL_FPoint& a, const SDL_FPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Works for either winding, since it only asks whether the signs disagree. A point on an edge
// gives a zero and counts as inside.
bool inside(const SDL_FPoint& p, const SDL_FPoint& a, const SDL_FPoint& b, const SDL_FPoint& c) {
    const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Triangles of a simple polygon, as index triples (ear clipping; a convex
// polygon is a fan).
std::vector<int> triangulate(const std::vector<SDL_Vertex>& v) {
    // Only positions are looked at; the indices let the caller carry colour and texture
    // coordinates along. Fewer than three points give no triangles.
    const int n = int(v.size());
    std::vector<int> out;
    if (n < 3) return out;
    float area = 0.f;
    bool convex = true;
    int turn = 0;
    for (int i = 0; i < n; ++i) {
        const SDL_FPoint& a = v[std::size_t(i)].position;
        const SDL_FPoint& b = v[std::size_t((i + 1) % n)].position;
        const SDL_FPoint& c = v[std::size_t((i + 2) % n)].position;
        // The sum ends as twice the signed area, and its sign gives the winding.
        area += a.x * b.y - b.x * a.y;
        const float k = cross(a, b, c);
        const int sign = k > 0 ? 1 : k < 0 ? -1 : 0;
        // Straight corners have no turn and are skipped, so extra points along an edge do not make
        // a polygon count as concave.
        if (sign != 0) {
            if (turn != 0 && sign != turn) convex = false;
            turn = sign;
        }
    }
    if (convex) {
        // Four corners give 0,1,2 and 0,2,3.
        for (int i = 1; i + 1 < n; ++i) out.insert(out.end(), {0, i, i + 1});
        return out;
    }
    // Indices of the corners not yet cut off, in their order around the polygon.
    std::vector<int> left(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) left[std::size_t(i)] = i;
    // Multiplying by this makes an outward corner positive in both windings.
    const float orientation = area >= 0 ? 1.f : -1.f;
    int guard = 0;
    while (left.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        const int m = int(left.size());
        for (int i = 0; i < m; ++i) {
            const int ia = left[std::size_t((i + m - 1) % m)], ib = left[std::size_t(i)], ic = left[std::size_t((i + 1) % m)];
            const SDL_FPoint &a = v[std::size_t(ia)].position, &b = v[std::size_t(ib)].position, &c = v[std::size_t(ic)].position;
            // A corner that bends inward or lies straight cannot be an ear.
            if (cross(a, b, c) * orientation <= 0) continue;
            // Another remaining corner inside the triangle means that cutting here would cover
            // ground outside the polygon.
            bool empty = true;
            for (int j : left)
                if (j != ia && j != ib && j != ic && inside(v[std::size_t(j)].position, a, b, c)) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Removing the corner changes its neighbours and makes m stale, so the search starts
            // over after each cut.
            left.erase(left.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped) break;  // not simple: the rest goes as a fan
    }
    // After a full clipping three corners are left, which makes one last triangle.
    for (std::size_t i = 1; i + 1 < left.size(); ++i) out.insert(out.end(), {left[0], left[i], left[i + 1]});
    return out;
}

// Writes the vertices out instead of indices, so that shapes can be joined into one batch without
// renumbering.
void appendPolygon(const std::vector<SDL_Vertex>& polygon, std::vector<SDL_Vertex>& triangles) {
    for (int index : triangulate(polygon)) triangles.push_back(polygon[std::size_t(index)]);
}

SDL_Vertex vertex(const Vec2& p, const SDL_Color& colour, float u = 0.f, float v = 0.f) {
    return SDL_Vertex{SDL_FPoint{p.x, p.y}, colour, SDL_FPoint{u, v}};
}

}  // namespace

// The SDL renderer is borrowed and not destroyed here. Width and height size the offscreen
// textures and bound the stencil boxes.
SdlFrameRenderer::SdlFrameRenderer(SDL_Renderer* renderer, int width, int height)
    : _renderer(renderer), _width(width), _height(height) {}

// Must run while the SDL renderer still exists, because SDL frees a renderer's textures along with
// it. Clips still open hold textures that are not among the spares.
SdlFrameRenderer::~SdlFrameRenderer() {
    for (auto& [key, uploaded] : _uploads) {
        if (uploaded.colour) SDL_DestroyTexture(uploaded.colour);
        if (uploaded.coverage) SDL_DestroyTexture(uploaded.coverage);
    }
    for (SDL_Texture* texture : _spare) SDL_DestroyTexture(texture);
    for (const Clip& clip : _clips) {
        SDL_DestroyTexture(clip.mask);
        SDL_DestroyTexture(clip.content);
    }
}

bool SdlFrameRenderer::isSupported(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) return false;
    // SDL composes a custom blend mode without asking the renderer; support only shows when the
    // mode is set on a texture, hence this small probe.
    SDL_Texture* probe = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 4, 4);
    if (!probe) return false;
    bool ok = true;
    // One blend function of each kind, and the stencil's own mode.
    const BlendFunc funcs[] = {BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ADDITIVE,
                               {BlendFunc::Factor::DstColor, BlendFunc::Factor::OneMinusSrcAlpha},
                               {BlendFunc::Factor::One, BlendFunc::Factor::OneMinusSrcColor},
                               {BlendFunc::Factor::One, BlendFunc::Factor::Zero},
                               {BlendFunc::Factor::Zero, BlendFunc::Factor::OneMinusSrcAlpha}};
    for (const BlendFunc& f : funcs) ok = ok && SDL_SetTextureBlendMode(probe, modeOf(f)) == 0;
    // This is popStencil's mode for a normal mask; the inverted one has the same factors as Erase,
    // tested above.
    ok = ok && SDL_SetTextureBlendMode(probe, compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA,
                                                      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA)) == 0;
    SDL_DestroyTexture(probe);
    return ok;
}

// The flush comes first because the waiting batch may use a texture that is destroyed below. A
// reference count of one or less is taken to mean that only this cache still knows the picture.
void SdlFrameRenderer::endFrame() {
    flush();
    for (auto it = _uploads.begin(); it != _uploads.end();) {
        if (it->second.owner->getReferenceCount() <= 1) {
            if (it->second.colour) SDL_DestroyTexture(it->second.colour);
            if (it->second.coverage) SDL_DestroyTexture(it->second.coverage);
            it = _uploads.erase(it);
        } else {
            ++it;
        }
    }
}

// A picture can have two SDL copies, one with its colours and one with only its alpha, each made
// on first use and then reused. Null comes back for a missing texture, too few pixels or a failed
// creation.
SDL_Texture* SdlFrameRenderer::upload(engine::Texture2D* texture, bool coverage) {
    if (!texture) return nullptr;
    Uploaded& entry = _uploads[texture];
    if (!entry.owner) entry.owner = texture;
    SDL_Texture*& slot = coverage ? entry.coverage : entry.colour;
    if (slot) return slot;
    const std::vector<uint8_t>& pixels = texture->getPixels();
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    if (w <= 0 || h <= 0 || pixels.size() < std::size_t(w) * std::size_t(h) * 4) return nullptr;
    std::vector<uint8_t> texels(pixels.size());
    // Worked out along with the texels, so drawTexture may read it only after upload has
    // succeeded.
    entry.opaque = true;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const uint8_t a = pixels[i + 3];
        if (a != 255) entry.opaque = false;
        if (coverage) {
            // Alpha in all four channels is premultiplied white, which the vertex colour can then
            // tint.
            texels[i] = texels[i + 1] = texels[i + 2] = texels[i + 3] = a;
        } else {
            // Multiplying before the linear filter runs keeps the hidden colour of transparent
            // texels from bleeding into the edges.
            texels[i] = premul(pixels[i], a);
            texels[i + 1] = premul(pixels[i + 1], a);
            texels[i + 2] = premul(pixels[i + 2], a);
            texels[i + 3] = a;
        }
    }
    slot = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!slot) return nullptr;
    SDL_UpdateTexture(slot, nullptr, texels.data(), w * 4);
    SDL_SetTextureScaleMode(slot, SDL_ScaleModeLinear);
    return slot;
}

// endStencil turns these bounds into the box of the mask.
void SdlFrameRenderer::grow(const Triangles& triangles) {
    for (const SDL_Vertex& v : triangles) {
        _minX = std::min(_minX, v.position.x);
        _minY = std::min(_minY, v.position.y);
        _maxX = std::max(_maxX, v.position.x);
        _maxY = std::max(_maxY, v.position.y);
    }
}

// A null texture stands for plain coloured triangles. Order is kept because only consecutive calls
// with equal state are joined.
void SdlFrameRenderer::draw(SDL_Texture* texture, const Triangles& triangles, const BlendFunc& blend, bool opaque) {
    if (triangles.empty()) return;
    if (_inStencil) {
        // Coverage only: drawn once the stencil's bounds are known.
        grow(triangles);
        _stencil.push_back({texture, triangles});
        return;
    }
    // An opaque picture laid over the frame replaces what it covers: no blending needed.
    const SDL_BlendMode mode =
        opaque && Renderer::blendKind(blend) == Renderer::BlendKind::Normal ? SDL_BLENDMODE_NONE : modeOf(blend);
    if (texture != _batchTexture || mode != _batchMode) {
        // Must come before the new state is stored, since flush draws with _batchTexture and
        // _batchMode.
        flush();
        _batchTexture = texture;
        _batchMode = mode;
    }
    _batch.insert(_batch.end(), triangles.begin(), triangles.end());
}

void SdlFrameRenderer::flush() {
    if (_batch.empty()) return;
    // SDL takes the blend mode from the texture if there is one, otherwise from the renderer's
    // draw state.
    if (_batchTexture) SDL_SetTextureBlendMode(_batchTexture, _batchMode);
    else SDL_SetRenderDrawBlendMode(_renderer, _batchMode);
    SDL_RenderGeometry(_renderer, _batchTexture, _batch.data(), int(_batch.size()), nullptr, 0);
    _batch.clear();
}

void SdlFrameRenderer::clear(const Color4B& color) {
    // Triangles still waiting belong under the clear; sent later they would show on top of it.
    flush();
    SDL_SetRenderDrawColor(_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(_renderer);
}

void SdlFrameRenderer::drawTexture(const Renderer::TextureQuad& q, const AffineTransform& t) {
    if (q.quad.size.width == 0.f || q.quad.size.height == 0.f) return;
    if (!_inStencil && q.color.a == 0) return;
    SDL_Texture* texture = upload(q.texture, q.alphaOnly);
    if (!texture) return;
    const float tw = float(q.texture->getPixelsWide()), th = float(q.texture->getPixelsHigh());
    // The mapping comes from the whole quad, so a clip polygon cuts the picture without rescaling
    // it. Dividing by the texture size gives SDL's 0 to 1 range: texel 32 of 128 is 0.25.
    const AffineTransform toTexel = Renderer::quadToTexel(q);
    const SDL_Color colour = premultiplied(q.color);

    std::vector<Vec2> corners;
    // The clip polygon takes the place of the rectangle's corners; with fewer than three points
    // the whole rectangle is drawn.
    if (q.clip && q.clipCount >= 3) {
        corners.assign(q.clip, q.clip + q.clipCount);
    } else {
        const engine::Rect& r = q.quad;
        corners = {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()}, {r.getMaxX(), r.getMaxY()},
                   {r.getMinX(), r.getMaxY()}};
    }
    std::vector<SDL_Vertex> polygon;
    polygon.reserve(corners.size());
    for (const Vec2& p : corners) {
        const Vec2 texel = toTexel.apply(p);
        polygon.push_back(vertex(t.apply(p), colour, texel.x / tw, texel.y / th));
    }
    Triangles triangles;
    appendPolygon(polygon, triangles);
    // Blending can be skipped only if neither the texels nor the tint let anything through.
    const bool opaque = !q.alphaOnly && q.color.a == 255 && _uploads[q.texture].opaque;
    draw(texture, triangles, q.blend, opaque);
}

void SdlFrameRenderer::fillPolygon(const Vec2* points, int count, const AffineTransform& t, const Color4B& color,
                                   const BlendFunc& blend) {
    // A fully transparent fill changes nothing in the other blends, but Replace must still write
    // its transparent pixels.
    if (count < 3 || (!_inStencil && color.a == 0 && Renderer::blendKind(blend) != Renderer::BlendKind::Replace))
        return;
    const SDL_Color colour = premultiplied(color);
    std::vector<SDL_Vertex> polygon;
    polygon.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) polygon.push_back(vertex(t.apply(points[i]), colour));
    Triangles triangles;
    appendPolygon(polygon, triangles);
    draw(nullptr, triangles, blend);
}

void SdlFrameRenderer::fillLinearGradient(const engine::Rect& r, const AffineTransform& t, const Vec2& direction,
                                          float start, float end, const Color4B& from, const Color4B& to,
                                          const BlendFunc& blend) {
    // The rectangle cut where the colour starts and stops running, so that
    // it stays clamped beyond both ends; in between the colours interpolate.
    struct Point {
        Vec2 p;
        float s;  // share of the way from `start` to `end`
    };
    // With start 10 and end 30, a point at 15 along the direction has share 0.25. A zero span
    // gives share 0, which avoids the division and takes the `from` colour.
    const float span = end - start;
    auto shareAt = [&](const Vec2& p) {
        return span != 0.f ? (direction.x * p.x + direction.y * p.y - start) / span : 0.f;
    };
    std::vector<Point> polygon;
    for (Vec2 p : {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()), Vec2(r.getMaxX(), r.getMaxY()),
                   Vec2(r.getMinX(), r.getMaxY())})
        polygon.push_back({p, shareAt(p)});
    // The part of the polygon where keep(s) holds, cut at s == edge.
    auto cut = [](const std::vector<Point>& in, float edge, bool below) {
        // Walks the edges, keeping the corners on the wanted side and adding a point wherever an
        // edge crosses the cut.
        std::vector<Point> out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Point& a = in[i];
            const Point& b = in[(i + 1) % in.size()];
            const bool ina = below ? a.s <= edge : a.s >= edge;
            const bool inb = below ? b.s <= edge : b.s >= edge;
            if (ina) out.push_back(a);
            if (ina != inb) {
                // The ends lie on different sides, so their shares differ and the divisor is not
                // zero. From -0.5 to 1.5 cut at 0, k is 0.25.
                const float k = (edge - a.s) / (b.s - a.s);
                out.push_back({a.p + (b.p - a.p) * k, edge});
            }
        }
        return out;
    };
    auto colourAt = [&](float s) {
        // Clamping holds the outer pieces at one end colour. Mixing is done on the plain colours
        // and premultiplied last.
        const float k = std::clamp(s, 0.f, 1.f);
        auto mix = [k](uint8_t a, uint8_t b) { return uint8_t(std::lround(float(a) + (float(b) - float(a)) * k)); };
        return premultiplied(Color4B(mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)));
    };
    Triangles triangles;
    // The pieces are before the start, the run itself and past the end. If the shares only span
    // 0.2 to 0.8, the outer two come out empty.
    for (const std::vector<Point>& piece :
         {cut(polygon, 0.f, true), cut(cut(polygon, 0.f, false), 1.f, true), cut(polygon, 1.f, false)}) {
        if (piece.size() < 3) continue;
        std::vector<SDL_Vertex> vertices;
        for (const Point& p : piece) vertices.push_back(vertex(t.apply(p.p), colourAt(p.s)));
        appendPolygon(vertices, triangles);
    }
    draw(nullptr, triangles, blend);
}

void SdlFrameRenderer::fillSoftDot(const Vec2& centre, float radius, const AffineTransform& t, const Color4B& color,
                                   const BlendFunc& blend) {
    if (radius <= 0.f || (!_inStencil && color.a == 0)) return;
    // Rings of falling alpha, (1 - d^2)^2 from the centre out.
    constexpr int kRings = 6;
    // One fan of 32 triangles and five rings of 64 make 352 triangles per dot.
    constexpr int kSegments = 32;
    constexpr float kPi = 3.14159265358979f;
    auto colourAt = [&](float d) {
        // Halfway out, k is 0.75 squared or 0.5625, so alpha 160 falls to 90. It reaches 0 at the
        // rim, which leaves no hard edge.
        const float k = (1.f - d * d) * (1.f - d * d);
        return premultiplied(Color4B(color.r, color.g, color.b, uint8_t(std::lround(float(color.a) * k))));
    };
    auto at = [&](float d, int segment) {
        const float a = 2.f * kPi * float(segment) / float(kSegments);
        // The circle is built before the transform, so uneven scaling turns it into an ellipse.
        return vertex(t.apply(centre + Vec2(std::cos(a), std::sin(a)) * (radius * d)), colourAt(d));
    };
    Triangles triangles;
    const SDL_Vertex middle = vertex(t.apply(centre), colourAt(0.f));
    const float first = 1.f / float(kRings);
    // The innermost ring closes on the centre, so it takes one triangle per segment instead of
    // two.
    for (int s = 0; s < kSegments; ++s) triangles.insert(triangles.end(), {middle, at(first, s), at(first, s + 1)});
    for (int ring = 1; ring < kRings; ++ring) {
        const float d0 = float(ring) / float(kRings), d1 = float(ring + 1) / float(kRings);
        for (int s = 0; s < kSegments; ++s) {
            // a and b lie on the inner circle, c and d on the outer; the two triangles share the
            // diagonal from a to d.
            const SDL_Vertex a = at(d0, s), b = at(d0, s + 1), c = at(d1, s), d = at(d1, s + 1);
            triangles.insert(triangles.end(), {a, c, d, a, d, b});
        }
    }
    draw(nullptr, triangles, blend);
}

// Textures have the frame's size, so drawing needs no offset. A reused one still holds old pixels,
// so the caller has to empty the box it will use. Null means that creation failed.
SDL_Texture* SdlFrameRenderer::offscreen() {
    SDL_Texture* texture = nullptr;
    if (!_spare.empty()) {
        texture = _spare.back();
        _spare.pop_back();
        return texture;
    }
    texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, _width, _height);
    if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

// The flush sends waiting triangles to the old target. The new target stays selected afterwards,
// and endStencil draws its mask on the strength of that.
void SdlFrameRenderer::fillBox(SDL_Texture* target, const SDL_Rect& box) {
    flush();
    SDL_SetRenderTarget(_renderer, target);
    // With blending on, a transparent fill would leave the old pixels in place.
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 0);
    SDL_RenderFillRect(_renderer, &box);
}

void SdlFrameRenderer::beginStencil(float) {
    flush();
    _inStencil = true;
    _stencil.clear();
    // The bounds start inside out, so the first vertex sets all four.
    _minX = _minY = std::numeric_limits<float>::max();
    _maxX = _maxY = std::numeric_limits<float>::lowest();
}

// Builds the mask from the held-back triangles and redirects later drawing into the clip's content
// texture.
void SdlFrameRenderer::endStencil(bool inverted) {
    // Has to be off before the mask is drawn, or draw would put the triangles back into _stencil
    // during the loop over it.
    _inStencil = false;
    flush();
    Clip clip;
    clip.inverted = inverted;
    // Where popStencil returns to; inside another clip this is that clip's content texture.
    clip.below = SDL_GetRenderTarget(_renderer);
    SDL_Rect box{0, 0, _width, _height};
    // An inverted clip shows what lies outside the stencil, so it keeps the whole frame as its
    // box.
    if (!inverted) {
        // Rounding outward keeps partly covered pixels: 10.2 to 20.6 becomes 10 to 21, a width of
        // 11.
        const int x0 = std::max(0, int(std::floor(_minX))), y0 = std::max(0, int(std::floor(_minY)));
        const int x1 = std::min(_width, int(std::ceil(_maxX))), y1 = std::min(_height, int(std::ceil(_maxY)));
        box = SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    // An inner clip stays within the outer box, the only area the outer clip copies back.
    if (!_clips.empty()) SDL_IntersectRect(&box, &_clips.back().box, &box);
    clip.box = box;
    clip.mask = offscreen();
    clip.content = offscreen();
    // popStencil tests the same conditions, so a clip whose mask was not drawn is not copied
    // either.
    if (clip.mask && clip.content && box.w > 0 && box.h > 0) {
        fillBox(clip.mask, box);
        for (const Pending& pending : _stencil) draw(pending.texture, pending.triangles, BlendFunc::ALPHA_PREMULTIPLIED);
        fillBox(clip.content, box);  // draws the stencil's batch first
    }
    _stencil.clear();
    if (clip.content) SDL_SetRenderTarget(_renderer, clip.content);
    // Pushed even when nothing could be prepared, so that each popStencil still meets its own
    // clip.
    _clips.push_back(clip);
}

void SdlFrameRenderer::popStencil() {
    if (_clips.empty()) return;
    // The waiting triangles belong to this clip's content and must reach it before the mask is
    // applied.
    flush();
    const Clip clip = _clips.back();
    _clips.pop_back();
    if (clip.mask && clip.content && clip.box.w > 0 && clip.box.h > 0) {
        // The clipped drawing keeps only what the stencil covers (or, inverted, what it leaves).
        SDL_SetRenderTarget(_renderer, clip.content);
        const SDL_BlendFactor keep = clip.inverted ? SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA : SDL_BLENDFACTOR_SRC_ALPHA;
        // The mask adds no colour and only scales the content: alpha 128 keeps about half of it,
        // and alpha 0 removes it, or keeps it whole when inverted.
        SDL_SetTextureBlendMode(clip.mask, compose(SDL_BLENDFACTOR_ZERO, keep, SDL_BLENDFACTOR_ZERO, keep));
        SDL_RenderCopy(_renderer, clip.mask, &clip.box, &clip.box);
        SDL_SetRenderTarget(_renderer, clip.below);
        // The content has been built up premultiplied, so it goes over the target below with the
        // premultiplied source-over mode.
        SDL_SetTextureBlendMode(clip.content, modeOf(BlendFunc::ALPHA_PREMULTIPLIED));
        SDL_RenderCopy(_renderer, clip.content, &clip.box, &clip.box);
    } else {
        SDL_SetRenderTarget(_renderer, clip.below);
    }
    // All offscreen textures have the same size, so any later clip can take these for either role.
    if (clip.mask) _spare.push_back(clip.mask);
    if (clip.content) _spare.push_back(clip.content);
}

}  // namespace desktop
