// A text node: bitmap-font labels laid out from the `.fnt` metrics, and
// system-font labels laid out from the system font's own outline metrics
// (SystemFont: advances, pair kerning, ink boxes, line box), so that both
// renderers draw the glyphs at the places computed here.
//
// Layout, in node space (origin bottom-left):
// - The font scale is the font size over the size the bitmap font was drawn
//   at (1 when either is unknown), times the shrink factor.
// - A glyph advances the pen by its xadvance plus the kerning with the glyph
//   before it, all scaled, plus the additional kerning between glyphs. A line's
//   width is the pen position after its last glyph.
// - A code point the font lacks draws nothing and advances like the font's
//   space (0 when the font has no space either); nothing is recorded for it.
// - Lines are line-height apart plus the line spacing. Text wraps at the
//   width limit (the dimensions' width, else the maximum line width): Latin
//   text between words, CJK text at any character; a word wider than the limit
//   is broken at characters (except when shrinking, which shrinks it instead).
// - The content size is the dimensions where set, else the widest line by the
//   height of all lines.
// - SHRINK lowers the font size in whole steps (down to 1) until every line
//   fits the width limit and the lines fit the dimensions' height.
//   CLAMP drops the glyphs that fall outside the dimensions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/nodes/BMFont.h"
#include "engine/scene/Node.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node {
public:
    enum class Overflow { NONE, CLAMP, SHRINK };
    enum class Type { NONE, BMFONT, SYSTEM };

    // One drawn glyph. `rect` is its place in node space (for system fonts its
    // ink); `origin` the pen on the baseline, where a renderer puts the
    // glyph's picture; `textureRect` its pixels in the font page (bitmap fonts).
    struct Glyph {
        char32_t code = 0;
        Rect rect;
        Vec2 origin;
        Rect textureRect;
        int page = 0;
        int line = 0;
    };

    static Label* create();
    static Label* createWithBMFont(const std::string& fontFile, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    bool init() override;

    // Switches to a bitmap font; false (an empty label, a recorded miss) when
    // the font file cannot be loaded. A font size of 0 keeps the current one.
    bool setBMFontFilePath(const std::string& fontFile, const Vec2& imageOffset = Vec2::ZERO, float fontSize = 0);
    const std::string& getBMFontFilePath() const { return _fontFile; }
    // 0 means the size the font was drawn at.
    void setBMFontSize(float size);
    float getBMFontSize() const;
    void setSystemFontName(const std::string& name);
    const std::string& getSystemFontName() const { return _systemFontName; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _systemFontSize; }
    Type getLabelType() const { return _type; }
    const BMFont* getBMFont() const { return _font.get(); }

    // UTF-8 text; bytes that are not UTF-8 become U+FFFD.
    virtual void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    const std::u32string& getCodePoints() const { return _codePoints; }

    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    void setHeight(float height) { setDimensions(_dimensions.width, height); }
    float getWidth() const { return _dimensions.width; }
    float getHeight() const { return _dimensions.height; }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setLineBreakWithoutSpace(bool breakAnywhere);

    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, _vAlignment); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(_hAlignment, v); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }

    void setLineSpacing(float spacing);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float kerning);
    float getAdditionalKerning() const { return _additionalKerning; }

    // ---- look (kept for the renderer) --------------------------------------
    void setTextColor(const Color4B& color) { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }
    void enableOutline(const Color4B& color, int size = 1);
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128), const Size& offset = Size(2.f, -2.f),
                      int blurRadius = 0);
    void disableEffect();
    bool isOutlineEnabled() const { return _outlineSize > 0; }
    const Color4B& getOutlineColor() const { return _outlineColor; }
    int getOutlineSize() const { return _outlineSize; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Color4B& getShadowColor() const { return _shadowColor; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }

    // ---- layout results ----------------------------------------------------
    const std::vector<Glyph>& getGlyphs() const { return _glyphs; }
    int getStringNumLines() const { return _numLines; }
    // Widths of the laid-out lines.
    const std::vector<float>& getLineWidths() const { return _lineWidths; }
    // The font size the text was laid out at (after shrinking).
    float getRenderFontSize() const { return _renderFontSize; }
    // Scale from font pixels to node units (bitmap fonts).
    float getRenderScale() const { return _renderScale; }
    float getRenderLineHeight() const { return _renderLineHeight; }
    Texture2D* getPageTexture(int page) const;

    // Drawing (the renderer walks the tree and calls this for the node alone).
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

private:
    // A laid-out line: a stretch of the code points and its width.
    struct Line {
        std::size_t begin = 0, length = 0;
        float width = 0.f;
    };
    struct Metric {
        bool found = false;
        float advance = 0.f;
        float x = 0.f, top = 0.f, width = 0.f, height = 0.f;  // quad relative to the pen and the line top
        Rect textureRect;
        int page = 0;
    };

    float nominalFontSize() const;
    // Font pixels to node units at a font size (bitmap fonts).
    float scaleAt(float fontSize) const;
    // `scale` is scaleAt(fontSize) for bitmap fonts and unused for system fonts.
    Metric metricOf(char32_t code, float fontSize, float scale) const;
    float advanceOf(char32_t code, float fontSize, float scale) const;
    float kerningOf(char32_t first, char32_t second, float fontSize, float scale) const;
    float lineHeightAt(float fontSize) const;
    // The baseline's distance below a line's top.
    float baselineAt(float fontSize) const;
    float measure(std::u32string_view text, float fontSize) const;
    float widthLimit() const;
    void breakLines(float fontSize, bool breakWords, std::vector<Line>& lines) const;
    bool fits(const std::vector<Line>& lines, float fontSize) const;
    void updateContent();

    Type _type = Type::NONE;
    std::string _fontFile;
    std::shared_ptr<const BMFont> _font;
    Vec2 _imageOffset;
    float _bmFontSize = 0.f;
    std::string _systemFontName;
    float _systemFontSize = 12.f;

    std::string _text;
    std::u32string _codePoints;
    Size _dimensions;
    float _maxLineWidth = 0.f;
    bool _breakAnywhere = false;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Overflow _overflow = Overflow::NONE;
    float _lineSpacing = 0.f;
    float _additionalKerning = 0.f;

    Color4B _textColor = Color4B::WHITE;
    Color4B _outlineColor = Color4B::BLACK;
    int _outlineSize = 0;
    bool _shadowEnabled = false;
    Color4B _shadowColor = Color4B(0, 0, 0, 128);
    Size _shadowOffset;
    int _shadowBlurRadius = 0;

    std::vector<Glyph> _glyphs;
    std::vector<float> _lineWidths;
    std::vector<Line> _lines;  // working storage of the last layout
    int _numLines = 0;
    float _renderFontSize = 0.f;
    float _renderScale = 1.f;
    float _renderLineHeight = 0.f;
};

}  // namespace engine
