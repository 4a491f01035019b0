/*
 * Loads two FreeType faces and turns characters into coverage bitmaps and centred lines of text.
 * open must succeed before the other methods are used, since they take the faces unchecked. render
 * picks a face and returns a copy of the glyph, and drawCentred builds on it to lay a string into
 * the caller's mask. The pixel size is state held by the faces, so it is set again before each
 * use.
 */
#include "Text.h"

#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include FT_FREETYPE_H

namespace art {

namespace {

FT_Face face(void* p) {
    return static_cast<FT_Face>(p);
}

}  // namespace

bool Typeface::open(const std::string& latinPath, const std::string& cjkPath) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    // Each handle is stored as soon as it exists, so after a failure further down the destructor
    // still releases what was opened.
    _library = library;
    FT_Face latin = nullptr, cjk = nullptr;
    if (FT_New_Face(library, latinPath.c_str(), 0, &latin) != 0) return false;
    _latin = latin;
    if (FT_New_Face(library, cjkPath.c_str(), 0, &cjk) != 0) return false;
    _cjk = cjk;
    return true;
}

Typeface::~Typeface() {
    if (_latin) FT_Done_Face(face(_latin));
    if (_cjk) FT_Done_Face(face(_cjk));
    if (_library) FT_Done_FreeType(static_cast<FT_Library>(_library));
}

GlyphBitmap Typeface::render(char32_t code, int pixelSize) const {
    GlyphBitmap out;
    FT_Face f = face(_latin);
    FT_UInt index = FT_Get_Char_Index(f, FT_ULong(code));
    // Index 0 means the face has no glyph for the character; only then is the CJK face tried.
    if (index == 0) {
        f = face(_cjk);
        index = FT_Get_Char_Index(f, FT_ULong(code));
    }
    if (index == 0) return out;
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER) != 0) return out;
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.found = true;
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = int(std::lround(double(slot->advance.x) / 64.0));
    // Rows are copied one by one because pitch, the byte step between stored rows, may differ from
    // the width; the slot itself is overwritten by the face's next load.
    out.coverage.resize(std::size_t(out.width) * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] =
                float(bitmap.buffer[y * bitmap.pitch + x]) / 255.f;
    return out;
}

int Typeface::ascender(int pixelSize) const {
    FT_Set_Pixel_Sizes(face(_latin), 0, FT_UInt(pixelSize));
    return int(face(_latin)->size->metrics.ascender >> 6);
}

int Typeface::lineHeight(int pixelSize) const {
    FT_Set_Pixel_Sizes(face(_latin), 0, FT_UInt(pixelSize));
    return int(face(_latin)->size->metrics.height >> 6);
}

void Typeface::drawCentred(const std::u32string& text, int pixelSize, float cx, float cy, int width, int height,
                           std::vector<float>& mask) const {
    std::vector<GlyphBitmap> glyphs;
    // Ink bounds relative to the baseline, with y pointing down. They start inverted, so a text
    // without ink keeps inkTop > inkBottom and draws nothing.
    int pen = 0, inkTop = 1 << 20, inkBottom = -(1 << 20);
    for (char32_t c : text) {
        glyphs.push_back(render(c, pixelSize));
        const GlyphBitmap& g = glyphs.back();
        if (g.width > 0) {
            inkTop = std::min(inkTop, -g.top);
            inkBottom = std::max(inkBottom, g.height - g.top);
        }
        pen += g.advance;
    }
    if (inkTop > inkBottom) return;
    const int originX = int(std::lround(cx - pen / 2.0));
    // A glyph with top 20 and height 25 spans -20..5, so for cy 50 the baseline falls at 57.5 and
    // rounds to 58.
    const int baseline = int(std::lround(cy - (inkTop + inkBottom) / 2.0));
    pen = originX;
    for (const GlyphBitmap& g : glyphs) {
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                int tx = pen + g.left + x, ty = baseline - g.top + y;
                if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
                float& m = mask[std::size_t(ty) * std::size_t(width) + std::size_t(tx)];
                m = std::max(m, g.coverage[std::size_t(y) * std::size_t(g.width) + std::size_t(x)]);
            }
        pen += g.advance;
    }
}

std::u32string utf8ToUtf32(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A byte that cannot start a sequence, or a sequence cut off by the end of the text,
        // yields one U+FFFD and skips just that byte.
        if (extra < 0 || i + std::size_t(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the first byte; each later byte adds six, so E4 B8 AD goes
        // through 4 and 0x138 to 0x4E2D.
        char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
        out.push_back(code);
        i += std::size_t(extra) + 1;
    }
    return out;
}

}  // namespace art
