// Glyph pictures for system-font labels, rasterised with FreeType from the
// Debian fonts: DejaVu Sans for Latin text, WenQuanYi Micro Hei for what DejaVu
// lacks (CJK). Pictures are white with the glyph's coverage as alpha, cached
// per code point, pixel size and outline width.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "engine/base/Ref.h"
#include "engine/nodes/Texture2D.h"

namespace engine {

class SystemFont {
public:
    struct Glyph {
        RefPtr<Texture2D> picture;  // null for a glyph without ink (a space)
        int left = 0;   // picture's left edge from the pen, pixels
        int top = 0;    // picture's top edge above the baseline, pixels
        int width = 0;
        int height = 0;
        float advance = 0.f;  // pixels
    };

    SystemFont();
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    // False when neither font could be opened (glyph then returns null).
    bool isAvailable() const;
    // The glyph at a pixel size; with `outline` > 0 its picture is the glyph
    // grown by that many pixels all round (for outlined text).
    const Glyph* glyph(char32_t code, int pixelSize, int outline = 0);
    // Height of the tallest glyphs above the baseline, pixels.
    float ascender(int pixelSize);

private:
    struct Faces;
    std::unique_ptr<Faces> _faces;
    std::map<std::tuple<char32_t, int, int>, Glyph> _cache;
};

}  // namespace engine
