// How each node type draws itself with the software renderer.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SystemFont.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Multiplies two channels as fractions of 255, rounding to nearest: 255 leaves the other value
// unchanged, and 128 by 128 gives (16384 + 127) / 255 = 64. The product is formed in int, so it
// cannot overflow a byte.
uint8_t scaled(uint8_t value, uint8_t by) { return uint8_t((int(value) * int(by) + 127) / 255); }

// The node's colour and opacity as shown (cascades applied).
Color4B shownColor(const Node& node) { return Color4B(node.getDisplayedColor(), node.getDisplayedOpacity()); }

Color4B times(const Color4B& a, const Color4B& b) {
    return Color4B(scaled(a.r, b.r), scaled(a.g, b.g), scaled(a.b, b.b), scaled(a.a, b.a));
}

// Clamps before rounding, so channels outside 0 to 1 cannot wrap around in a byte; 0.5 becomes
// 128. The opacity goes into the alpha alone, because the renderer takes straight colours.
Color4B toBytes(const Color4F& c, uint8_t opacity) {
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return Color4B(byte(c.r), byte(c.g), byte(c.b), scaled(byte(c.a), opacity));
}

// Target pixels per node unit (the transform's mean scale).
float pixelScale(const AffineTransform& t) { return std::sqrt(std::fabs(t.a * t.d - t.b * t.c)); }

// Starts a quad that shows the whole frame. Flips, colour and blend keep the struct's defaults
// until the caller sets them; the labels below rely on that for their blend function.
Renderer::TextureQuad frameQuad(Texture2D* texture, const Rect& frame, bool rotated, const Rect& quad) {
    Renderer::TextureQuad q;
    q.texture = texture;
    q.frame = frame;
    q.rotated = rotated;
    q.shown = Rect(0.f, 0.f, frame.size.width, frame.size.height);
    q.quad = quad;
    return q;
}

std::vector<Vec2> rectPoints(const Rect& r) {
    return {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()}, {r.getMaxX(), r.getMaxY()},
            {r.getMinX(), r.getMaxY()}};
}

// Returns the corners anticlockwise, beginning at `angle`. Fewer than three segments are raised to
// three, so the result is never empty and callers may use its first point.
std::vector<Vec2> circlePoints(const Vec2& centre, float radius, float angle, unsigned segments) {
    const unsigned n = std::max(3u, segments);
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        const float a = angle + 2.f * kPi * float(i) / float(n);
        pts.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
    return pts;
}

// The part of `box` swept from twelve o'clock around `mid` by `sweep` radians,
// clockwise (anticlockwise when reversed).
std::vector<Vec2> sweptPolygon(const Rect& box, Vec2 mid, float sweep, bool reverse) {
    // The centre must lie within the box: otherwise an edge could be behind a ray and the distance
    // to it would be negative.
    mid.x = std::clamp(mid.x, box.getMinX(), box.getMaxX());
    mid.y = std::clamp(mid.y, box.getMinY(), box.getMaxY());
    // Angles start at straight up, so zero gives (0, 1) and a quarter turn gives (1, 0), or (-1,
    // 0) when reversed.
    auto direction = [reverse](float theta) {
        return Vec2(reverse ? -std::sin(theta) : std::sin(theta), std::cos(theta));
    };
    // Follows a ray from the centre to the box's border. The nearest edge ahead wins; an axis
    // along which the ray hardly moves is left out, which avoids dividing by almost zero. In a 100
    // by 100 box with the centre at (50, 50), the direction (1, 0) has a distance of 50 and ends
    // at (100, 50).
    auto hit = [&](const Vec2& d) {
        float t = 1e30f;
        if (d.x > 1e-6f) t = std::min(t, (box.getMaxX() - mid.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, (box.getMinX() - mid.x) / d.x);
        if (d.y > 1e-6f) t = std::min(t, (box.getMaxY() - mid.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, (box.getMinY() - mid.y) / d.y);
        return mid + d * (t < 1e29f ? t : 0.f);
    };
    struct Corner {
        float theta;
        Vec2 point;
    };
    std::vector<Corner> corners;
    for (const Vec2& c : rectPoints(box)) {
        const float dx = c.x - mid.x;
        const float dy = c.y - mid.y;
        // A corner that coincides with the centre has no angle, and the polygon already contains
        // that point.
        if (dx == 0.f && dy == 0.f) continue;
        // The arguments are x before y, which measures the angle from straight up rather than from
        // the right. Negative results move up by a full turn: with the centre in the middle of a
        // square, the top-right corner is at 45 degrees and the top-left one at 315, not -45.
        float theta = std::atan2(reverse ? -dx : dx, dy);
        if (theta < 0.f) theta += 2.f * kPi;
        if (theta > 0.f && theta < sweep) corners.push_back({theta, c});
    }
    // The corners come in rectangle order, but the polygon's outline must follow the sweep or it
    // would cross itself.
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.theta < b.theta; });
    // The outline runs from the centre to the border at twelve o'clock, through the corners
    // passed, to the border at the end of the sweep. A quarter turn in a 100 by 100 box around
    // (50, 50) gives (50, 50), (50, 100), (100, 100), (100, 50).
    std::vector<Vec2> pts{mid, hit(direction(0.f))};
    for (const Corner& c : corners) pts.push_back(c.point);
    pts.push_back(hit(direction(sweep)));
    return pts;
}

}  // namespace

// ---- sprites ----------------------------------------------------------------------

void Sprite::draw(Renderer& renderer, const AffineTransform& t) {
    if (!_texture || _rect.size.width <= 0.f || _rect.size.height <= 0.f) return;
    Renderer::TextureQuad q = frameQuad(_texture.get(), _rect, _rectRotated, getQuadRect());
    q.flipX = _flippedX;
    q.flipY = _flippedY;
    q.color = shownColor(*this);
    q.blend = _blendFunc;
    renderer.drawTexture(q, t);
}

// Draws the frame either stretched as a whole or cut into a three by three grid, where corners
// keep their size, edges stretch along one axis and the middle along both. One quad is reused for
// the cells; only its source and target rectangles change.
void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& t) {
    if (!_spriteFrame || !_spriteFrame->getTexture()) return;
    const Rect& frame = _spriteFrame->getRect();
    const float fw = frame.size.width;
    const float fh = frame.size.height;
    const float cw = _contentSize.width;
    const float ch = _contentSize.height;
    if (fw <= 0.f || fh <= 0.f || cw <= 0.f || ch <= 0.f) return;

    Renderer::TextureQuad q = frameQuad(_spriteFrame->getTexture(), frame, _spriteFrame->isRotated(), Rect());
    q.color = shownColor(*this);
    q.blend = _blendFunc;
    if (_renderingType == RenderingType::SIMPLE) {
        q.quad = Rect(0.f, 0.f, cw, ch);
        renderer.drawTexture(q, t);
        return;
    }

    // Borders in frame pixels, then in node units (shrunk together when the
    // size is smaller than the two borders).
    const float l = std::min(getInsetLeft(), fw), r = std::min(getInsetRight(), fw - l);
    // On both axes the second border gets at most what the first leaves, so the cuts stay in
    // order: insets of 20 and 20 in a frame 30 high become 20 and 10.
    const float top = std::min(getInsetTop(), fh), bottom = std::min(getInsetBottom(), fh - top);
    // Two borders of 20 in a width of 30 give a factor of 0.75, so both are drawn 15 wide and
    // nothing remains for the middle column.
    const float kx = l + r > cw ? cw / (l + r) : 1.f;
    const float ky = top + bottom > ch ? ch / (top + bottom) : 1.f;
    const float dl = l * kx, dr = r * kx, dt = top * ky, db = bottom * ky;

    // The same index names the same cut in source and target. A frame 30 wide with borders of 10,
    // shown 100 wide, is cut at 0, 10, 20, 30 and placed at 0, 10, 90, 100, so its middle 10
    // pixels cover 80 units.
    const float srcX[4] = {0.f, l, fw - r, fw};
    const float dstX[4] = {0.f, dl, cw - dr, cw};
    const float srcY[4] = {0.f, top, fh - bottom, fh};     // from the frame's top
    const float dstY[4] = {ch, ch - dt, db, 0.f};          // node space, from the top down
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
            // The target's y values fall as the rows advance, so the height is the earlier cut
            // minus the later one.
            const float qw = dstX[col + 1] - dstX[col], qh = dstY[row] - dstY[row + 1];
            // Zero borders and squeezed-out middles give cells without area, which are passed
            // over.
            if (sw <= 0.f || sh <= 0.f || qw <= 0.f || qh <= 0.f) continue;
            q.shown = Rect(srcX[col], srcY[row], sw, sh);
            q.quad = Rect(dstX[col], dstY[row + 1], qw, qh);
            renderer.drawTexture(q, t);
        }
    }
}

// Draws the timer's sprite once, restricted to a polygon that stands for the percentage: a
// rectangle for a bar, a swept sector otherwise.
void ProgressTimer::draw(Renderer& renderer, const AffineTransform& t) {
    if (!_sprite || !_sprite->getTexture() || _percentage <= 0.f) return;
    const Rect& frame = _sprite->getTextureRect();
    if (frame.size.width <= 0.f || frame.size.height <= 0.f) return;
    const Rect box = _sprite->getQuadRect();
    Renderer::TextureQuad q = frameQuad(_sprite->getTexture(), frame, _sprite->isTextureRectRotated(), box);
    q.flipX = _sprite->isFlippedX();
    q.flipY = _sprite->isFlippedY();
    // The sprite's own colour and opacity are multiplied by those the timer is shown with, so
    // fading the timer fades its picture.
    q.color = times(shownColor(*this), Color4B(_sprite->getColor(), _sprite->getOpacity()));
    q.blend = _sprite->getBlendFunc();

    // The quad only points at these points, so the vector has to live until drawTexture returns.
    std::vector<Vec2> clip;
    if (_type == Type::BAR) {
        const Rect bar = getBarRect();
        const float x0 = std::max(bar.getMinX(), box.getMinX()), x1 = std::min(bar.getMaxX(), box.getMaxX());
        const float y0 = std::max(bar.getMinY(), box.getMinY()), y1 = std::min(bar.getMaxY(), box.getMaxY());
        // Leaving here matters because an empty clip means an unrestricted quad: without the
        // return, a bar of no width would show the whole picture.
        if (x0 >= x1 || y0 >= y1) return;
        clip = rectPoints(Rect(x0, y0, x1 - x0, y1 - y0));
    } else if (_percentage < 100.f) {
        // The midpoint is a fraction of the content size: (0.5, 0.5) in a size of 80 by 40 is (40,
        // 20).
        const Vec2 mid(_midpoint.x * _contentSize.width, _midpoint.y * _contentSize.height);
        clip = sweptPolygon(box, mid, _percentage / 100.f * 2.f * kPi, _reverseDirection);
    }
    // A radial timer at 100 percent or more builds no polygon, and the null clip shows the whole
    // sprite.
    q.clip = clip.empty() ? nullptr : clip.data();
    q.clipCount = int(clip.size());
    renderer.drawTexture(q, t);
}

// ---- layers -------------------------------------------------------------------------

void LayerColor::draw(Renderer& renderer, const AffineTransform& t) {
    renderer.fillRect(Rect(0.f, 0.f, _contentSize.width, _contentSize.height), t, shownColor(*this), _blendFunc);
}

void LayerGradient::draw(Renderer& renderer, const AffineTransform& t) {
    const float w = _contentSize.width, h = _contentSize.height;
    Vec2 u = _vector;
    const float len = u.length();
    // A zero vector has no direction to normalise, so the gradient then runs straight down.
    u = len > 0.f ? u / len : Vec2(0.f, -1.f);
    // The colour runs along u across the layer; compressed, the extreme corners
    // get exactly the two colours.
    const float extent = _compressedInterpolation ? std::fabs(u.x) * w + std::fabs(u.y) * h : std::sqrt(w * w + h * h);
    // The middle of the layer projected onto the direction; the colour range extends half the
    // extent to either side. For 100 by 50 pointing down this is -25, and the compressed extent of
    // 50 gives a range of -50 to 0, which puts the start colour at the top edge. Uncompressed, the
    // extent is the diagonal, about 112, so the edges show colours from inside the range.
    const float centre = u.x * w * 0.5f + u.y * h * 0.5f;
    const uint8_t opacity = getDisplayedOpacity();
    const Color4B from(_startColor, scaled(_startOpacity, opacity));
    const Color4B to(_endColor, scaled(_endOpacity, opacity));
    renderer.fillLinearGradient(Rect(0.f, 0.f, w, h), t, u, centre - extent * 0.5f, centre + extent * 0.5f, from, to,
                                _blendFunc);
}

// ---- shapes -------------------------------------------------------------------------

void DrawNode::draw(Renderer& renderer, const AffineTransform& t) {
    const uint8_t opacity = getDisplayedOpacity();
    const float scale = pixelScale(t);
    // Half a target pixel in node units, which keeps thin lines equally thin at any zoom: at a
    // scale of 2 it is 0.25. A collapsed transform has a scale of zero and must not be divided by.
    const float hairline = scale > 0.f ? 0.5f / scale : 0.5f;
    auto outline = [&](const std::vector<Vec2>& pts, float radius, const Color4B& color, bool closed) {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) renderer.fillSegment(pts[i], pts[i + 1], radius, t, color, _blendFunc);
        // Two points are already joined by the loop above; closing them would draw the same
        // segment twice and darken a translucent line.
        if (closed && pts.size() > 2) renderer.fillSegment(pts.back(), pts.front(), radius, t, color, _blendFunc);
    };
    // The primitives are drawn in stored order, so later ones cover earlier ones.
    for (const Primitive& p : _primitives) {
        const Color4B fill = toBytes(p.fillColor, opacity);
        const Color4B border = toBytes(p.borderColor, opacity);
        switch (p.kind) {
            case Primitive::Kind::Dot: {
                if (p.points.empty()) break;
                // The number of sides follows the dot's radius in target pixels, from 8 to 64: a
                // radius of 20 at a scale of 2 gives 40 sides, and a radius of 3 at the same scale
                // gives 8.
                const unsigned n = unsigned(std::clamp(p.radius * scale, 8.f, 64.f));
                const std::vector<Vec2> pts = circlePoints(p.points[0], p.radius, 0.f, n);
                renderer.fillPolygon(pts.data(), int(pts.size()), t, fill, _blendFunc);
                break;
            }
            case Primitive::Kind::Segment:
                if (p.points.size() >= 2) renderer.fillSegment(p.points[0], p.points[1], p.radius, t, fill, _blendFunc);
                break;
            case Primitive::Kind::Line:
                // Lines and outlines take the border colour, while segments and solid shapes take
                // the fill colour.
                if (p.points.size() >= 2) renderer.fillSegment(p.points[0], p.points[1], hairline, t, border, _blendFunc);
                break;
            case Primitive::Kind::Rect:
                outline(p.points, hairline, border, true);
                break;
            case Primitive::Kind::SolidRect:
            case Primitive::Kind::Polygon:
                renderer.fillPolygon(p.points.data(), int(p.points.size()), t, fill, _blendFunc);
                // The border is drawn after the fill and so lies over it. Its width is passed as
                // the segment radius in node units, so unlike a hairline it grows with the scale.
                if (p.kind == Primitive::Kind::Polygon && p.borderWidth > 0.f)
                    outline(p.points, p.borderWidth, border, true);
                break;
            case Primitive::Kind::Circle: {
                if (p.points.empty()) break;
                const std::vector<Vec2> pts = circlePoints(p.points[0], p.radius, p.angle, p.segments);
                outline(pts, hairline, border, true);
                // The first point is the one at the primitive's angle, so the spoke shows the
                // circle's rotation.
                if (p.lineToCenter) renderer.fillSegment(p.points[0], pts[0], hairline, t, border, _blendFunc);
                break;
            }
            case Primitive::Kind::SolidCircle: {
                if (p.points.empty()) break;
                const std::vector<Vec2> pts = circlePoints(p.points[0], p.radius, p.angle, p.segments);
                renderer.fillPolygon(pts.data(), int(pts.size()), t, fill, _blendFunc);
                break;
            }
        }
    }
}

// ---- text ---------------------------------------------------------------------------

void Label::draw(Renderer& renderer, const AffineTransform& t) {
    if (_glyphs.empty()) return;
    const Color4B shown = shownColor(*this);

    // Bitmap fonts draw their glyphs straight from the page textures. The shadow goes first,
    // beneath the text, and uses only the texels' alpha so that it has a single colour; the text
    // itself keeps the texels' colours, multiplied by the node's.
    if (_type == Type::BMFONT) {
        auto drawGlyphs = [&](const Vec2& offset, const Color4B& color, bool alphaOnly) {
            for (const Glyph& g : _glyphs) {
                Texture2D* page = getPageTexture(g.page);
                // Glyphs without a page or without area have nothing to draw.
                if (!page || g.textureRect.size.width <= 0.f || g.textureRect.size.height <= 0.f) continue;
                Rect quad = g.rect;
                quad.origin += offset;
                Renderer::TextureQuad q = frameQuad(page, g.textureRect, false, quad);
                q.color = color;
                q.alphaOnly = alphaOnly;
                renderer.drawTexture(q, t);
            }
        };
        if (_shadowEnabled)
            drawGlyphs(Vec2(_shadowOffset.width, _shadowOffset.height),
                       Color4B(_shadowColor.r, _shadowColor.g, _shadowColor.b, scaled(_shadowColor.a, shown.a)), true);
        drawGlyphs(Vec2::ZERO, shown, false);
        return;
    }

    // System fonts: each glyph's picture stands at the pen on the baseline
    // that the layout gave it.
    SystemFont& font = renderer.systemFont();
    const float scale = pixelScale(t);
    if (!font.isAvailable() || scale <= 0.f) return;
    // Glyphs are requested at their size in target pixels and scaled back below, so a picture
    // pixel covers about one target pixel: font size 20 at a scale of 1.5 asks for 30. The minimum
    // of 1 keeps tiny text from asking for size zero.
    const int pixelSize = std::max(1, int(std::lround(_renderFontSize * scale)));
    auto drawGlyphs = [&](const Vec2& offset, const Color4B& color, int outline) {
        for (const Glyph& g : _glyphs) {
            const SystemFont::Glyph* picture = font.glyph(g.code, pixelSize, outline);
            if (!picture || !picture->picture) continue;
            // The picture's measures are in target pixels and are divided by the scale to reach
            // node units. `top` counts upwards from the baseline, so top minus height is the lower
            // edge: a top of 20 and a height of 26 at a scale of 2 put it 3 units below the pen.
            const Rect quad(g.origin.x + float(picture->left) / scale + offset.x,
                            g.origin.y + float(picture->top - picture->height) / scale + offset.y,
                            float(picture->width) / scale, float(picture->height) / scale);
            Renderer::TextureQuad q =
                frameQuad(picture->picture.get(), Rect(0.f, 0.f, float(picture->width), float(picture->height)), false, quad);
            q.color = color;
            q.alphaOnly = true;
            renderer.drawTexture(q, t);
        }
    };
    // The text colour is tinted by the node's colour, whereas shadow and outline keep their own
    // colour and take over only the opacity.
    const Color4B text = times(_textColor, shown);
    // Shadow, outline and text are drawn in this order, from back to front. The shadow asks for
    // the same outline width as the outline pass, so it has the shape of the outlined text.
    if (_shadowEnabled)
        drawGlyphs(Vec2(_shadowOffset.width, _shadowOffset.height),
                   Color4B(_shadowColor.r, _shadowColor.g, _shadowColor.b, scaled(_shadowColor.a, shown.a)),
                   _outlineSize > 0 ? std::max(1, int(std::lround(float(_outlineSize) * scale))) : 0);
    if (_outlineSize > 0)
        drawGlyphs(Vec2::ZERO, Color4B(_outlineColor.r, _outlineColor.g, _outlineColor.b, scaled(_outlineColor.a, shown.a)),
                   std::max(1, int(std::lround(float(_outlineSize) * scale))));
    drawGlyphs(Vec2::ZERO, text, 0);
}

// ---- particles ------------------------------------------------------------------------

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& t) {
    if (_particles.empty()) return;
    // Has to come before the loop, which reads the particles' positions, sizes and colours.
    applyPendingSteps();
    const uint8_t opacity = getDisplayedOpacity();
    // A sprite frame takes precedence over a plain texture, which is used over its full size.
    Texture2D* texture = _spriteFrame ? _spriteFrame->getTexture() : _texture.get();
    Rect frame;
    bool rotated = false;
    if (_spriteFrame) {
        frame = _spriteFrame->getRect();
        rotated = _spriteFrame->isRotated();
    } else if (texture) {
        frame = Rect(0.f, 0.f, float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
    }
    // Without a texture or a frame with area, the particles are drawn as soft dots of the same
    // diameter.
    const bool textured = texture && frame.size.width > 0.f && frame.size.height > 0.f;
    for (const Particle& p : _particles) {
        if (p.size <= 0.f) continue;
        const Vec2 pos = getParticlePosition(p);
        const Color4B color = toBytes(p.color, opacity);
        if (!textured) {
            renderer.fillSoftDot(pos, p.size * 0.5f, t, color, getBlendFunc());
            continue;
        }
        // The particle's square, turned clockwise by its rotation.
        const float a = -p.rotation * kPi / 180.f;
        // Turns the square around its own middle and then moves it to the particle's position. A
        // rotation of 90 makes the angle -90 degrees, which sends the square's right side (1, 0)
        // to (0, -1), a clockwise turn.
        const AffineTransform local{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), pos.x, pos.y};
        Renderer::TextureQuad q = frameQuad(texture, frame, rotated, Rect(-p.size * 0.5f, -p.size * 0.5f, p.size, p.size));
        q.color = color;
        q.blend = getBlendFunc();
        // The particle's local transform applies first, then the node's.
        renderer.drawTexture(q, t * local);
    }
}

}  // namespace engine
