/*
 * Turns colours and coverage values into pixels of a float RGBA array and saves that array as PNG
 * or JPEG. Shapes, glows, gradients and masks each work out a coverage per pixel and hand it to
 * blend, which clips and composites, so the order of calls is the stacking order. blit is the
 * exception: it overwrites pixels. Both writers round the floats to bytes, fill a ".part" file and
 * rename it to the final path last.
 */
#include "Canvas.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace art {

namespace {

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Assigns `out` only once the whole text has parsed, so a failed call leaves the caller's colour
// as it was.
bool parseColour(const std::string& text, Rgba& out) {
    if (text.size() < 7 || text[0] != '#') return false;
    // The hex digits end at the first "~": in "#336699~d" it is at index 7, so six digits are
    // taken from index 1.
    std::size_t end = text.find('~');
    std::string hex = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    float v[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[i] = float(hi * 16 + lo) / 255.f;
    }
    Rgba c{v[0], v[1], v[2], v[3]};
    // Modifiers apply left to right on the running colour, so their order matters: white with
    // "~d~l" ends at 0.62 + 0.38 * 0.45 = 0.791, with "~l~d" at 0.62.
    while (end != std::string::npos) {
        std::size_t next = text.find('~', end + 1);
        std::string mod = text.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
        if (mod == "d") {
            c.r *= 0.62f, c.g *= 0.62f, c.b *= 0.62f;
        } else if (mod == "l") {
            c.r += (1 - c.r) * 0.45f, c.g += (1 - c.g) * 0.45f, c.b += (1 - c.b) * 0.45f;
        } else if (mod == "g") {
            // Each channel keeps 30% of its distance from the weighted grey. Pure red has grey 0.3
            // and becomes 0.51, 0.21, 0.21.
            float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            c.r = grey + (c.r - grey) * 0.3f, c.g = grey + (c.g - grey) * 0.3f, c.b = grey + (c.b - grey) * 0.3f;
        } else if (mod.size() > 1 && mod[0] == 'a') {
            // Multiplies the alpha already there instead of replacing it: "#ffffff80~a50" gives
            // about 0.25.
            c.a *= clamp01(std::strtof(mod.c_str() + 1, nullptr) / 100.f);
        } else {
            // An empty modifier, as left by a trailing "~", also ends here.
            return false;
        }
        end = next;
    }
    out = c;
    return true;
}

// Sizes below 1 are raised to 1, so pixel (0, 0) exists in every canvas. Pixels start fully
// transparent. _px is sized from _w and _h, which must stay declared before it.
Canvas::Canvas(int width, int height)
    : _w(std::max(1, width)), _h(std::max(1, height)), _px(std::size_t(_w) * std::size_t(_h)) {}

void Canvas::blend(int x, int y, const Rgba& c, float coverage) {
    // Clipping happens here, so callers may pass positions outside the canvas.
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    float a = clamp01(c.a * coverage);
    if (a <= 0) return;
    Rgba& d = at(x, y);
    // Half-opaque paint over a half-opaque pixel gives 0.5 + 0.5 * 0.5 = 0.75.
    float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    // Colours are stored unmultiplied, so the weighted sum is divided by the new alpha. d.a is
    // still the old alpha in these three lines and must be updated after them.
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

void Canvas::fillShape(const std::function<float(float, float)>& sdf, float x0, float y0, float x1, float y1,
                       const Rgba& colour, bool shade, float outlineWidth, const Rgba& outline) {
    // The 2 extra pixels leave room for the soft edge, which reaches half a pixel past the
    // outline.
    const float pad = outlineWidth + 2;
    const int ix0 = std::max(0, int(std::floor(x0 - pad))), iy0 = std::max(0, int(std::floor(y0 - pad)));
    const int ix1 = std::min(_w - 1, int(std::ceil(x1 + pad))), iy1 = std::min(_h - 1, int(std::ceil(y1 + pad)));
    // At least 1, so that shading a flat box does not divide by zero.
    const float spanY = std::max(1.f, y1 - y0);
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            // Sampled at the pixel centre. Coverage falls from 1 at distance -0.5 to 0 at +0.5,
            // which makes a one-pixel soft edge; a centre exactly on the edge gets 0.5.
            const float d = sdf(float(x) + 0.5f, float(y) + 0.5f);
            // The outline covers the inside of the shape too, so a translucent fill lets it show
            // through. It must come before the fill and before the `continue`, since outline
            // pixels outside the shape have no fill coverage.
            if (outlineWidth > 0) blend(x, y, outline, clamp01(0.5f - (d - outlineWidth)));
            const float cover = clamp01(0.5f - d);
            if (cover <= 0) continue;
            Rgba c = colour;
            if (shade) {
                float t = clamp01((float(y) + 0.5f - y0) / spanY);
                // Brightness runs from 1.22 at the top of the box to 0.80 at the bottom, and is
                // neutral just below the middle.
                float k = 1.22f - 0.42f * t;
                c.r = clamp01(c.r * k), c.g = clamp01(c.g * k), c.b = clamp01(c.b * k);
            }
            blend(x, y, c, cover);
        }
    }
}

void Canvas::glow(float cx, float cy, float radius, const Rgba& colour) {
    if (radius <= 0) return;
    const int ix0 = std::max(0, int(cx - radius)), iy0 = std::max(0, int(cy - radius));
    const int ix1 = std::min(_w - 1, int(cx + radius)), iy1 = std::min(_h - 1, int(cy + radius));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / radius;
            if (d >= 1) continue;
            // Squared fall-off: halfway to the radius a quarter of the colour is left.
            float k = (1 - d) * (1 - d);
            blend(x, y, colour, k);
        }
}

void Canvas::verticalGradient(const Rgba& top, const Rgba& bottom) {
    for (int y = 0; y < _h; ++y) {
        // The last row gets exactly the bottom colour; a canvas one row high gets the top colour.
        float t = _h > 1 ? float(y) / float(_h - 1) : 0.f;
        Rgba c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
               top.a + (bottom.a - top.a) * t};
        for (int x = 0; x < _w; ++x) blend(x, y, c, 1);
    }
}

// `mask` holds one value per pixel, row by row, and must have width times height entries.
void Canvas::fillMask(const std::vector<float>& mask, const Rgba& colour) {
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x) {
            float m = mask[std::size_t(y) * std::size_t(_w) + std::size_t(x)];
            if (m > 0) blend(x, y, colour, m);
        }
}

std::vector<uint8_t> Canvas::rgba8() const {
    std::vector<uint8_t> out(_px.size() * 4);
    for (std::size_t i = 0; i < _px.size(); ++i) {
        const Rgba& p = _px[i];
        out[4 * i + 0] = uint8_t(std::lround(clamp01(p.r) * 255));
        out[4 * i + 1] = uint8_t(std::lround(clamp01(p.g) * 255));
        out[4 * i + 2] = uint8_t(std::lround(clamp01(p.b) * 255));
        out[4 * i + 3] = uint8_t(std::lround(clamp01(p.a) * 255));
    }
    return out;
}

// Copies pixels, alpha included, without blending, so transparent source pixels erase what was
// there. Parts outside this canvas are dropped.
void Canvas::blit(const Canvas& src, int dx, int dy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            int tx = dx + x, ty = dy + y;
            if (tx >= 0 && ty >= 0 && tx < _w && ty < _h) at(tx, ty) = src.at(x, y);
        }
}

std::vector<float> dilate(const std::vector<float>& mask, int width, int height, int radius) {
    if (radius <= 0) return mask;
    // Offsets within the disc: 5 of them for radius 1, 13 for radius 2.
    std::vector<std::pair<int, int>> offsets;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius) offsets.emplace_back(dx, dy);
    // Only the box around the ink, grown by the radius, can change.
    int bx0 = width, by0 = height, bx1 = -1, by1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] > 0)
                bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
    std::vector<float> out(mask.size(), 0.f);
    // bx1 is still -1 when no pixel has ink, and the result is then all zero.
    if (bx1 < 0) return out;
    for (int y = std::max(0, by0 - radius); y <= std::min(height - 1, by1 + radius); ++y)
        for (int x = std::max(0, bx0 - radius); x <= std::min(width - 1, bx1 + radius); ++x) {
            float m = 0;
            for (auto [dx, dy] : offsets) {
                int sx = x + dx, sy = y + dy;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                m = std::max(m, mask[std::size_t(sy) * std::size_t(width) + std::size_t(sx)]);
                // Coverage does not go above 1, so the search can stop at a full pixel.
                if (m >= 1) break;
            }
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = m;
        }
    return out;
}

bool writePng(const std::string& path, const Canvas& canvas) {
    std::vector<uint8_t> pixels = canvas.rgba8();
    png_image image;
    // libpng's simplified API expects a zeroed struct with the version filled in before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(canvas.width());
    image.height = png_uint_32(canvas.height());
    image.format = PNG_FORMAT_RGBA;
    const std::string temp = path + ".part";
    // The second 0 is the row stride and means tightly packed rows, as rgba8 makes them.
    if (!png_image_write_to_file(&image, temp.c_str(), 0, pixels.data(), 0, nullptr)) return false;
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool writeJpeg(const std::string& path, const Canvas& canvas, int quality) {
    const std::string temp = path + ".part";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(canvas.width());
    info.image_height = JDIMENSION(canvas.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they include a quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(std::size_t(canvas.width()) * 3);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba& p = canvas.at(x, y);  // over black
            // Multiplying by alpha flattens the pixel, as JPEG has no alpha channel; a fully
            // transparent one becomes black.
            row[std::size_t(x) * 3 + 0] = uint8_t(std::lround(clamp01(p.r * p.a) * 255));
            row[std::size_t(x) * 3 + 1] = uint8_t(std::lround(clamp01(p.g * p.a) * 255));
            row[std::size_t(x) * 3 + 2] = uint8_t(std::lround(clamp01(p.b * p.a) * 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes the last buffered data through `file`, so it must come before fclose, and
    // the rename after both.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace art
