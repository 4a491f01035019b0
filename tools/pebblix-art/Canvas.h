// A small RGBA raster for drawing placeholder art: anti-aliased shapes given as
// signed distances, soft glows, gradients and FreeType text, composited
// "source over" in straight (not premultiplied) alpha.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1
};

// "#rrggbb" or "#rrggbbaa", optionally followed by modifiers: "~d" darker,
// "~l" lighter, "~g" greyer, "~aNN" alpha NN percent. False on bad text.
bool parseColour(const std::string& text, Rgba& out);

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return _w; }
    int height() const { return _h; }
    Rgba& at(int x, int y) { return _px[std::size_t(y) * std::size_t(_w) + std::size_t(x)]; }
    const Rgba& at(int x, int y) const { return _px[std::size_t(y) * std::size_t(_w) + std::size_t(x)]; }

    // Blends `c` with extra coverage 0..1 over the pixel.
    void blend(int x, int y, const Rgba& c, float coverage);

    // Fills the shape whose signed distance (pixels, negative inside) is given,
    // within the bounding box. `shade` lightens the top and darkens the bottom
    // of the box; an outline of `outlineWidth` pixels is drawn under the fill.
    void fillShape(const std::function<float(float, float)>& sdf, float x0, float y0, float x1, float y1,
                   const Rgba& colour, bool shade, float outlineWidth, const Rgba& outline);
    // A radial glow: full colour at the centre fading to nothing at `radius`.
    void glow(float cx, float cy, float radius, const Rgba& colour);
    // Vertical gradient over the whole canvas (top colour to bottom colour).
    void verticalGradient(const Rgba& top, const Rgba& bottom);
    // Draws a coverage mask (same size as the canvas) in a colour.
    void fillMask(const std::vector<float>& mask, const Rgba& colour);

    // 8-bit straight-alpha RGBA rows, top row first.
    std::vector<uint8_t> rgba8() const;
    void blit(const Canvas& src, int dx, int dy);

private:
    int _w, _h;
    std::vector<Rgba> _px;
};

// Grows a coverage mask by `radius` pixels (a disc-shaped maximum filter).
std::vector<float> dilate(const std::vector<float>& mask, int width, int height, int radius);

bool writePng(const std::string& path, const Canvas& canvas);
bool writeJpeg(const std::string& path, const Canvas& canvas, int quality);

}  // namespace art
