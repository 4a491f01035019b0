/*
 * Holds the pixel buffer with premultiplied colours and converts at its edges: clear multiplies a
 * straight colour by its alpha, while pixel and straightPixels divide it out again.
 */
#include "engine/render/Canvas.h"

#include <algorithm>

namespace engine {

namespace {

uint8_t unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    if (a == 255) return c;
    // Adding a / 2 rounds to nearest: 100 at alpha 128 gives 199. The cap matters when a stored
    // colour exceeds its alpha, as 200 at alpha 100 would give 510.
    return uint8_t(std::min(255, (int(c) * 255 + a / 2) / int(a)));
}

}  // namespace

void Canvas::resize(int width, int height) {
    _width = std::max(0, width);
    _height = std::max(0, height);
    // Overwrites old pixels too, so nothing survives a resize; negative sizes count as 0.
    _pixels.assign(std::size_t(_width) * std::size_t(_height) * 4, 0);
}

void Canvas::clear(const Color4B& color) {
    const uint8_t a = color.a;
    const uint8_t px[4] = {uint8_t((color.r * a + 127) / 255), uint8_t((color.g * a + 127) / 255),
                           uint8_t((color.b * a + 127) / 255), a};
    // Four equal bytes, as for white at any alpha or full transparency, allow one plain fill.
    if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3]) {
        std::fill(_pixels.begin(), _pixels.end(), px[0]);
        return;
    }
    for (std::size_t i = 0; i < _pixels.size(); i += 4) std::copy(px, px + 4, _pixels.begin() + long(i));
}

Color4B Canvas::pixel(int x, int y) const {
    // Outside the picture reads as transparent, and row itself checks nothing.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color4B(0, 0, 0, 0);
    const uint8_t* p = row(y) + std::size_t(x) * 4;
    return Color4B(unpremultiply(p[0], p[3]), unpremultiply(p[1], p[3]), unpremultiply(p[2], p[3]), p[3]);
}

std::vector<uint8_t> Canvas::straightPixels() const {
    std::vector<uint8_t> out(_pixels.size());
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        const uint8_t a = _pixels[i + 3];
        out[i] = unpremultiply(_pixels[i], a);
        out[i + 1] = unpremultiply(_pixels[i + 1], a);
        out[i + 2] = unpremultiply(_pixels[i + 2], a);
        out[i + 3] = a;
    }
    return out;
}

}  // namespace engine
