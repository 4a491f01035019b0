// The system font of labels, read with FreeType from the Debian fonts: DejaVu
// Sans for Latin text, WenQuanYi Micro Hei for what DejaVu lacks (CJK), chosen
// per character.
//
// Two sides: the metrics (advances, kerning, ink boxes and line metrics in
// units of any size, taken unhinted from the outlines so that a layout is the
// same at every drawing scale), which the label layout uses; and the glyph
// pictures, which the renderers draw at the pen positions that layout gave.
// Pictures are white with the glyph's coverage as alpha, cached per code
// point, pixel size and outline width.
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

    // Where a glyph's ink lies, relative to the pen on the baseline (y up).
    struct Ink {
        float left = 0.f, bottom = 0.f, width = 0.f, height = 0.f;
    };

    // The instance the label layout measures with.
    static SystemFont& shared();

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

    // ---- metrics at a font size, in the units of that size ---------------
    float advance(char32_t code, float size);
    // The pair kerning of two neighbours drawn from the same font (0 across fonts).
    float kerning(char32_t left, char32_t right, float size);
    Ink ink(char32_t code, float size);
    // Line box: the baseline stands `lineAscent` below the line's top, and the
    // next line's top `lineHeight` below this one's, for both fonts alike.
    float lineAscent(float size);
    float lineHeight(float size);

private:
    // A glyph's outline metrics in ems.
    struct Shape {
        float advance = 0.f;
        Ink ink;
    };
    const Shape& shape(char32_t code);

    struct Faces;
    std::unique_ptr<Faces> _faces;
    std::map<std::tuple<char32_t, int, int>, Glyph> _cache;
    std::map<char32_t, Shape> _shapes;
};

}  // namespace engine
