/*
 * Measures glyphs and rasterises them with FreeType, picking one of two faces for a character by
 * asking which has it. Pictures and outline metrics take separate paths: glyph sets a pixel size,
 * renders and caches by code, size and outline, while shape loads unscaled metrics once per
 * character, which advance and ink multiply by the wanted size. Both paths load into the face's
 * one glyph slot, so results are copied out before the next load. With no face open the calls
 * answer null or zeros.
 */
#include "engine/render/SystemFont.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace engine {


namespace {

constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Grows a coverage picture by `radius` pixels (the largest coverage within a disc).
std::vector<uint8_t> grow(const std::vector<uint8_t>& alpha, int w, int h, int radius, int* outW, int* outH) {
    const int ow = w + 2 * radius;
    const int oh = h + 2 * radius;
    std::vector<uint8_t> out(std::size_t(ow) * std::size_t(oh), 0);
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            uint8_t best = 0;
            for (int dy = -radius; dy <= radius && best < 255; ++dy) {
                // Output pixel (x, y) lies over source pixel (x - radius, y - radius); positions
                // outside the source count as empty.
                const int sy = y - radius + dy;
                if (sy < 0 || sy >= h) continue;
                for (int dx = -radius; dx <= radius; ++dx) {
                    // With radius 2 the offset (2, 1) is skipped, since 4 + 1 > 4, which rounds
                    // the outline's corners.
                    if (dx * dx + dy * dy > radius * radius) continue;
                    const int sx = x - radius + dx;
                    if (sx < 0 || sx >= w) continue;
                    best = std::max(best, alpha[std::size_t(sy) * std::size_t(w) + std::size_t(sx)]);
                }
            }
            out[std::size_t(y) * std::size_t(ow) + std::size_t(x)] = best;
        }
    }
    *outW = ow;
    *outH = oh;
    return out;
}

RefPtr<Texture2D> pictureOf(const std::vector<uint8_t>& alpha, int w, int h) {
    std::vector<uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 255);
    for (std::size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
    return RefPtr<Texture2D>(Texture2D::createWithPixels(std::move(rgba), w, h));
}

}  // namespace

struct SystemFont::Faces {
    FT_Library library = nullptr;
    FT_Face latin = nullptr;
    FT_Face cjk = nullptr;
    Faces() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        if (FT_New_Face(library, kLatinFont, 0, &latin) != 0) latin = nullptr;
        if (FT_New_Face(library, kCjkFont, 0, &cjk) != 0) cjk = nullptr;
        measureLines();
    }
    // Faces go before the library, because closing the library frees the faces still open in it.
    ~Faces() {
        if (latin) FT_Done_Face(latin);
        if (cjk) FT_Done_Face(cjk);
        if (library) FT_Done_FreeType(library);
    }
    // The line box of both faces in ems: the higher ascent and the deeper descent.
    float ascent = 0.f, descent = 0.f;
    void measureLines() {
        for (FT_Face face : {latin, cjk}) {
            if (!face || face->units_per_EM == 0) continue;
            ascent = std::max(ascent, float(face->ascender) / float(face->units_per_EM));
            // FreeType gives the descender as a negative number: -250 in an em of 1000 makes a
            // descent of 0.25.
            descent = std::max(descent, -float(face->descender) / float(face->units_per_EM));
        }
    }
    // Index 0 means the face lacks the character. When both lack it, the first open face draws its
    // missing-glyph sign; null comes back only with no face open.
    FT_Face faceFor(char32_t code) const {
        if (latin && FT_Get_Char_Index(latin, FT_ULong(code)) != 0) return latin;
        if (cjk && FT_Get_Char_Index(cjk, FT_ULong(code)) != 0) return cjk;
        return latin ? latin : cjk;
    }
};

SystemFont& SystemFont::shared() {
    static SystemFont font;
    return font;
}

SystemFont::SystemFont() : _faces(std::make_unique<Faces>()) {}
SystemFont::~SystemFont() = default;

bool SystemFont::isAvailable() const { return _faces->latin || _faces->cjk; }

// Failed loads are cached too, as a glyph without a picture. The pointer stays valid while the
// font lives, since map entries do not move and are not erased here.
const SystemFont::Glyph* SystemFont::glyph(char32_t code, int pixelSize, int outline) {
    if (!isAvailable() || pixelSize <= 0) return nullptr;
    const auto key = std::make_tuple(code, pixelSize, outline);
    if (auto it = _cache.find(key); it != _cache.end()) return &it->second;

    FT_Face face = _faces->faceFor(code);
    Glyph g;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) == 0 &&
        FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // FreeType counts advances in 64ths of a pixel, so 640 is 10 pixels.
        g.advance = float(slot->advance.x) / 64.f;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        int w = int(bm.width);
        int h = int(bm.rows);
        if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::vector<uint8_t> alpha(std::size_t(w) * std::size_t(h));
            for (int y = 0; y < h; ++y) {
                // Source rows are pitch bytes apart, which can exceed the width.
                const unsigned char* src = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
                std::copy(src, src + w, alpha.begin() + std::ptrdiff_t(y) * w);
            }
            if (outline > 0) {
                alpha = grow(alpha, w, h, outline, &w, &h);
                // With outline 2, a picture at left 1, top 10 moves to left -1, top 12 and stays
                // centred on the glyph; the advance is unchanged.
                g.left -= outline;
                g.top += outline;
            }
            g.width = w;
            g.height = h;
            g.picture = pictureOf(alpha, w, h);
        }
    }
    return &_cache.emplace(key, std::move(g)).first->second;
}

float SystemFont::ascender(int pixelSize) {
    if (!isAvailable() || pixelSize <= 0) return 0.f;
    FT_Face face = _faces->latin ? _faces->latin : _faces->cjk;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) return float(pixelSize) * 0.8f;
    return float(face->size->metrics.ascender) / 64.f;
}

const SystemFont::Shape& SystemFont::shape(char32_t code) {
    if (auto it = _shapes.find(code); it != _shapes.end()) return it->second;
    Shape s;
    FT_Face face = isAvailable() ? _faces->faceFor(code) : nullptr;
    // Unscaled loading gives font units and ignores the pixel size that glyph last set on the
    // face.
    if (face && face->units_per_EM > 0 && FT_Load_Char(face, FT_ULong(code), FT_LOAD_NO_SCALE) == 0) {
        const float em = float(face->units_per_EM);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        s.advance = float(m.horiAdvance) / em;
        // A bearing of 700 with height 900 in an em of 1000 puts the ink's bottom at -0.2, below
        // the baseline.
        if (m.width > 0 && m.height > 0)
            s.ink = Ink{float(m.horiBearingX) / em, float(m.horiBearingY - m.height) / em, float(m.width) / em,
                        float(m.height) / em};
    }
    return _shapes.emplace(code, s).first->second;
}

float SystemFont::advance(char32_t code, float size) { return shape(code).advance * size; }

float SystemFont::kerning(char32_t left, char32_t right, float size) {
    if (!isAvailable()) return 0.f;
    FT_Face face = _faces->faceFor(left);
    if (face != _faces->faceFor(right) || !FT_HAS_KERNING(face) || face->units_per_EM == 0) return 0.f;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(left)), FT_Get_Char_Index(face, FT_ULong(right)),
                       FT_KERNING_UNSCALED, &delta) != 0)
        return 0.f;
    // A delta of -100 units in an em of 1000 tightens the pair by 2 at size 20.
    return float(delta.x) / float(face->units_per_EM) * size;
}

SystemFont::Ink SystemFont::ink(char32_t code, float size) {
    const Ink& e = shape(code).ink;
    return Ink{e.left * size, e.bottom * size, e.width * size, e.height * size};
}

float SystemFont::lineAscent(float size) { return _faces->ascent * size; }

float SystemFont::lineHeight(float size) { return (_faces->ascent + _faces->descent) * size; }

}  // namespace engine
