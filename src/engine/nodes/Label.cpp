/*
 * Turns a string and its text settings into placed glyphs, for bitmap and system fonts alike. The
 * text is decoded into code points when it changes, and setters that affect the layout go through
 * updateContent, which rebuilds it from the present settings. That method has breakLines cut the
 * code points into lines, lowers the font size if shrinking is on, then places each character by
 * its metric. Measuring and placing add up the same advances and kernings, so the two must change
 * together. Several layout helpers use _font unchecked for bitmap labels; updateContent returns
 * early when it is null.
 */
#include "engine/nodes/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/TextureCache.h"
#include "engine/render/SystemFont.h"

namespace engine {

namespace {

// Slack for comparing sizes: widths are sums of floats, so text that exactly fills its limit may
// come out a hair over it and would wrap or be dropped.
constexpr float kEpsilon = 1e-3f;

// Characters in these ranges count as words of their own in breakLines, so a line may break before
// or after each of them, punctuation included: U+3002 can begin a line.
bool isCJK(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FA1F);
}

// The measure of system fonts on a machine without the font files: a fixed
// advance per character, so that layouts stay defined (nothing is drawn then).
struct StandInMetric {
    // At size 20 a CJK character advances 20 and any other 11.
    static float advance(char32_t c, float size) { return (isCJK(c) ? 1.0f : 0.55f) * size; }
    static float lineHeight(float size) { return 1.2f * size; }
};

SystemFont* measuringFont() {
    SystemFont& font = SystemFont::shared();
    return font.isAvailable() ? &font : nullptr;
}

// Decodes strictly: each byte that starts no valid sequence becomes one U+FFFD, and decoding
// resumes at the very next byte, so bad input costs no valid text after it. The bytes E2 82 AC
// give 2, then 0x82, then 0x20AC. C0 80 gives two U+FFFD, since its value 0 is below the two-byte
// minimum of 0x80.
void decodeUtf8(const std::string& text, std::u32string& out) {
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    out.clear();
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        // Also fails a sequence cut off by the end of the text, so the loop below never reads past
        // it.
        bool ok = extra >= 0 && i + std::size_t(extra) < n;
        char32_t cp = ok ? char32_t(b & (0x7F >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cb = s[i + std::size_t(k)];
            if ((cb & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cb & 0x3F);
        }
        // Refuses values written with more bytes than they need, values past the last code point,
        // and surrogates.
        if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
}

// End of text[begin, end) without its trailing spaces.
std::size_t trimmedEnd(std::u32string_view text, std::size_t begin, std::size_t end) {
    while (end > begin && text[end - 1] == U' ') --end;
    return end;
}

}  // namespace

Label* Label::create() { return createWithInit<Label>(); }

Label* Label::createWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    Label* label = create();
    if (!label) return nullptr;
    label->_hAlignment = hAlignment;
    label->_maxLineWidth = float(std::max(0, maxLineWidth));
    // The text is stored directly rather than through setString, so that the layout runs once, in
    // setBMFontFilePath. The label is returned even when the font fails to load; it then has no
    // glyphs and a zero size.
    decodeUtf8(text, label->_codePoints);
    label->_text = text;
    label->setBMFontFilePath(fontFile, imageOffset);
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = create();
    if (!label) return nullptr;
    label->_type = Type::SYSTEM;
    label->_systemFontName = fontName;
    label->_systemFontSize = fontSize;
    label->_dimensions = dimensions;
    label->_hAlignment = hAlignment;
    label->_vAlignment = vAlignment;
    // Comes last so that the layout it starts sees all the settings above.
    label->setString(text);
    return label;
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Label::setBMFontFilePath(const std::string& fontFile, const Vec2& imageOffset, float fontSize) {
    _type = Type::BMFONT;
    _fontFile = fontFile;
    _imageOffset = imageOffset;
    // Zero or less keeps the size set before, so changing the font file alone does not reset it.
    if (fontSize > 0) _bmFontSize = fontSize;
    _font = BMFont::load(fontFile);
    updateContent();
    return _font != nullptr;
}

void Label::setBMFontSize(float size) {
    // The layout is always that of the present settings, so an unchanged value
    // leaves it as it is.
    if (std::max(0.f, size) == _bmFontSize) return;
    _bmFontSize = std::max(0.f, size);
    updateContent();
}

float Label::getBMFontSize() const {
    if (_bmFontSize > 0) return _bmFontSize;
    // Some font files give a negative size; its magnitude is what counts.
    return _font ? float(std::abs(_font->size)) : 0.f;
}

void Label::setSystemFontName(const std::string& name) {
    _systemFontName = name;
    // Only a label without a font kind becomes a system font label here. A bitmap label stays one
    // and just remembers the name.
    if (_type == Type::NONE) _type = Type::SYSTEM;
    updateContent();
}

void Label::setSystemFontSize(float size) {
    _systemFontSize = size;
    if (_type == Type::NONE) _type = Type::SYSTEM;
    updateContent();
}

void Label::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    decodeUtf8(text, _codePoints);
    updateContent();
}

void Label::setDimensions(float width, float height) {
    _dimensions = Size(std::max(0.f, width), std::max(0.f, height));
    updateContent();
}

void Label::setMaxLineWidth(float width) {
    _maxLineWidth = std::max(0.f, width);
    updateContent();
}

void Label::setLineBreakWithoutSpace(bool breakAnywhere) {
    _breakAnywhere = breakAnywhere;
    updateContent();
}

void Label::setAlignment(TextHAlignment h) { setAlignment(h, _vAlignment); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    _hAlignment = h;
    _vAlignment = v;
    updateContent();
}

void Label::setOverflow(Overflow overflow) {
    _overflow = overflow;
    updateContent();
}

void Label::setLineSpacing(float spacing) {
    _lineSpacing = spacing;
    updateContent();
}

void Label::setAdditionalKerning(float kerning) {
    _additionalKerning = kerning;
    updateContent();
}

// Effects leave glyph positions and the content size as they are, so no new layout is needed.
void Label::enableOutline(const Color4B& color, int size) {
    _outlineColor = color;
    _outlineSize = std::max(0, size);
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    _shadowEnabled = true;
    _shadowColor = color;
    _shadowOffset = offset;
    _shadowBlurRadius = blurRadius;
}

void Label::disableEffect() {
    _outlineSize = 0;
    _shadowEnabled = false;
}

Texture2D* Label::getPageTexture(int page) const {
    if (!_font || page < 0 || std::size_t(page) >= _font->pages.size()) return nullptr;
    return _font->pages[std::size_t(page)].get();
}

// ---- layout -----------------------------------------------------------------

float Label::nominalFontSize() const { return _type == Type::SYSTEM ? _systemFontSize : getBMFontSize(); }

// Needs a loaded font. A font drawn at -32 and shown at 16 gives 0.5; if either size is unusable
// the glyphs keep their own size.
float Label::scaleAt(float fontSize) const {
    const float drawnAt = float(std::abs(_font->size));
    return drawnAt > 0 && fontSize > 0 ? fontSize / drawnAt : 1.f;
}

// Gives the advance and the box of one character, with top measured downwards from the top of the
// line. When found stays false nothing is drawn, but the advance still moves the pen.
Label::Metric Label::metricOf(char32_t code, float fontSize, float scale) const {
    Metric m;
    if (_type == Type::SYSTEM) {
        SystemFont* font = measuringFont();
        if (!font) {
            m.advance = StandInMetric::advance(code, fontSize);
            m.found = code != U' ' && code != U'\t';
            m.width = m.advance;
            m.height = StandInMetric::lineHeight(fontSize);
            return m;
        }
        // The ink box, below the line's top by the ascent less the ink's height over the baseline.
        const SystemFont::Ink ink = font->ink(code, fontSize);
        m.advance = font->advance(code, fontSize);
        m.found = ink.width > 0.f && ink.height > 0.f;
        m.x = ink.left;
        m.top = font->lineAscent(fontSize) - (ink.bottom + ink.height);
        m.width = ink.width;
        m.height = ink.height;
        return m;
    }
    if (const BMFontChar* c = _font->findChar(code)) {
        m.found = true;
        m.advance = float(c->xadvance) * scale;
        m.x = float(c->xoffset) * scale;
        m.top = float(c->yoffset) * scale;
        m.width = float(c->width) * scale;
        m.height = float(c->height) * scale;
        // Not scaled, unlike the fields above: this is the place in the page picture, not on the
        // label.
        m.textureRect = Rect(float(c->x) + _imageOffset.x, float(c->y) + _imageOffset.y, float(c->width),
                             float(c->height));
        m.page = c->page;
    } else if (const BMFontChar* space = _font->findChar(U' ')) {
        // A character the font lacks leaves a gap as wide as a space.
        m.advance = float(space->xadvance) * scale;
    }
    return m;
}

// Must agree with the advance metricOf gives, fallback to the space included, or lines would be
// measured at one width and placed at another.
float Label::advanceOf(char32_t code, float fontSize, float scale) const {
    if (_type == Type::SYSTEM) {
        SystemFont* font = measuringFont();
        return font ? font->advance(code, fontSize) : StandInMetric::advance(code, fontSize);
    }
    const BMFontChar* c = _font->findChar(code);
    if (!c) c = _font->findChar(U' ');
    return c ? float(c->xadvance) * scale : 0.f;
}

float Label::kerningOf(char32_t first, char32_t second, float fontSize, float scale) const {
    if (_type == Type::SYSTEM) {
        SystemFont* font = measuringFont();
        return font ? font->kerning(first, second, fontSize) : 0.f;
    }
    if (_type != Type::BMFONT) return 0.f;
    return float(_font->kerning(first, second)) * scale;
}

float Label::lineHeightAt(float fontSize) const {
    if (_type == Type::SYSTEM) {
        SystemFont* font = measuringFont();
        return font ? font->lineHeight(fontSize) : StandInMetric::lineHeight(fontSize);
    }
    return float(_font->lineHeight) * scaleAt(fontSize);
}

float Label::baselineAt(float fontSize) const {
    if (_type == Type::SYSTEM) {
        SystemFont* font = measuringFont();
        return font ? font->lineAscent(fontSize) : StandInMetric::lineHeight(fontSize) * 0.8f;
    }
    return float(_font->base) * scaleAt(fontSize);
}

// Kerning goes between neighbours only: three characters of advance 10 with an additional kerning
// of 2 and no font kerning measure 34, not 36.
float Label::measure(std::u32string_view text, float fontSize) const {
    const float scale = _type == Type::BMFONT ? scaleAt(fontSize) : 1.f;
    float width = 0.f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) width += kerningOf(text[i - 1], text[i], fontSize, scale) + _additionalKerning;
        width += advanceOf(text[i], fontSize, scale);
    }
    return width;
}

// A fixed width wins over the maximum line width. Zero means that only newlines break lines.
float Label::widthLimit() const { return _dimensions.width > 0 ? _dimensions.width : _maxLineWidth; }

// Lines are stretches of the code points: a line is the text since the
// previous break, less its trailing spaces when the break is a wrap.
void Label::breakLines(float fontSize, bool breakWords, std::vector<Line>& lines) const {
    lines.clear();
    if (_codePoints.empty()) return;
    const std::u32string_view text(_codePoints);
    const float limit = widthLimit();
    auto addLine = [&](std::size_t begin, std::size_t end) {
        lines.push_back({begin, end - begin, measure(text.substr(begin, end - begin), fontSize)});
    };
    std::size_t start = 0;
    // The comparison includes the end itself, so that a text ending in a newline gets a last,
    // empty line: "a\n" makes two lines.
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string_view::npos) end = text.size();
        const std::size_t paragraphEnd = end;
        std::size_t lineBegin = start;  // the line being filled is text[lineBegin, i)
        std::size_t i = start;
        start = end + 1;

        if (limit <= 0) {
            addLine(lineBegin, paragraphEnd);
            continue;
        }
        auto overflows = [&](std::size_t stop) {
            return measure(text.substr(lineBegin, stop - lineBegin), fontSize) > limit + kEpsilon;
        };
        // Guards every wrap: without it, a word too wide for the limit at the start of a line
        // would push out an empty line before itself.
        auto hasText = [&](std::size_t stop) { return trimmedEnd(text, lineBegin, stop) > lineBegin; };
        // The next line begins at the word itself, so the spaces at a wrap belong to neither line.
        auto finishLine = [&](std::size_t at) {
            addLine(lineBegin, trimmedEnd(text, lineBegin, at));
            lineBegin = at;
        };
        while (i < paragraphEnd) {
            const char32_t c = text[i];
            if (c == U' ') {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            if (!_breakAnywhere && !isCJK(c))
                while (j < paragraphEnd && text[j] != U' ' && !isCJK(text[j])) ++j;
            // The word text[i, j) joins the line, on a new one when it does not fit.
            if (hasText(i) && overflows(j)) finishLine(i);
            // Cuts a word that is too wide even on its own line. With a limit of 25 and characters
            // 10 wide, "abcde" overflows at c and again at e, giving "ab", "cd" and "e". A single
            // character wider than the limit still gets a line.
            if (breakWords && overflows(j)) {
                for (std::size_t k = i; k < j; ++k)
                    if (hasText(k) && overflows(k + 1)) finishLine(k);
            }
            i = j;
        }
        // The paragraph's last line ends at no wrap, so its trailing spaces stay and count in its
        // width.
        addLine(lineBegin, paragraphEnd);
    }
}

// A line can be too wide here when words were not cut. Spacing counts between lines only: three
// lines of 20 with a spacing of 5 need a height of 70.
bool Label::fits(const std::vector<Line>& lines, float fontSize) const {
    const float limit = widthLimit();
    if (limit > 0)
        for (const Line& line : lines)
            if (line.width > limit + kEpsilon) return false;
    if (_dimensions.height > 0 && !lines.empty()) {
        const float n = float(lines.size());
        const float height = n * lineHeightAt(fontSize) + (n - 1) * _lineSpacing;
        if (height > _dimensions.height + kEpsilon) return false;
    }
    return true;
}

void Label::updateContent() {
    _glyphs.clear();
    _lineWidths.clear();
    _numLines = 0;
    if (_type == Type::NONE || (_type == Type::BMFONT && !_font)) {
        _renderFontSize = 0.f;
        _renderScale = 1.f;
        _renderLineHeight = 0.f;
        setContentSize(Size::ZERO);
        return;
    }

    float fontSize = nominalFontSize();
    // Shrinking needs a limit to shrink to; without one the text keeps its nominal size.
    const bool shrink = _overflow == Overflow::SHRINK && (widthLimit() > 0 || _dimensions.height > 0);
    std::vector<Line>& lines = _lines;
    // Words stay whole when shrinking, so that one too wide fails fits and lowers the size instead
    // of being cut.
    breakLines(fontSize, !shrink, lines);
    if (shrink) {
        // Every size needs new line breaks, since smaller text may need fewer lines. 12.5 goes to
        // 11.5 and on to 1.5, then to 1, where the loop ends whether or not the text fits.
        while (!fits(lines, fontSize) && fontSize > 1.f) {
            fontSize = std::max(1.f, fontSize - 1.f);
            breakLines(fontSize, false, lines);
        }
    }

    _renderFontSize = fontSize;
    _renderLineHeight = lineHeightAt(fontSize);
    _renderScale = _type == Type::BMFONT ? scaleAt(fontSize) : 1.f;

    const float n = float(lines.size());
    const float textHeight = lines.empty() ? 0.f : n * _renderLineHeight + (n - 1) * _lineSpacing;
    float widest = 0.f;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    // A maximum line width alone does not widen the label: it stays as wide as its widest line.
    const float width = _dimensions.width > 0 ? _dimensions.width : widest;
    const float height = _dimensions.height > 0 ? _dimensions.height : textHeight;
    // Negative when the text is taller than the fixed height; centred text then sticks out equally
    // above and below.
    const float slack = height - textHeight;
    const float topOffset = _vAlignment == TextVAlignment::TOP      ? 0.f
                            : _vAlignment == TextVAlignment::CENTER ? slack * 0.5f
                                                                    : slack;
    const bool clamp = _overflow == Overflow::CLAMP && (_dimensions.width > 0 || _dimensions.height > 0);

    _numLines = int(lines.size());
    const std::u32string_view text(_codePoints);
    const float baselineBelowTop = baselineAt(fontSize);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const std::u32string_view lineText = text.substr(line.begin, line.length);
        _lineWidths.push_back(line.width);
        // The y axis points up, so lines go down from the top. Two lines of 30 centred in a height
        // of 100 leave a slack of 40 and an offset of 20, which puts their tops at 80 and 50.
        const float lineTop = height - topOffset - float(li) * (_renderLineHeight + _lineSpacing);
        const float x0 = _hAlignment == TextHAlignment::LEFT     ? 0.f
                         : _hAlignment == TextHAlignment::CENTER ? (width - line.width) * 0.5f
                                                                 : width - line.width;
        float pen = 0.f;
        for (std::size_t k = 0; k < lineText.size(); ++k) {
            const char32_t code = lineText[k];
            if (k > 0) pen += kerningOf(lineText[k - 1], code, fontSize, _renderScale) + _additionalKerning;
            const Metric m = metricOf(code, fontSize, _renderScale);
            if (m.found && m.width > 0 && m.height > 0) {
                Glyph glyph;
                glyph.code = code;
                // The rectangle starts at its lower edge: a line top of 80, a glyph top of 6 and a
                // height of 18 give y = 56.
                glyph.rect = Rect(x0 + pen + m.x, lineTop - m.top - m.height, m.width, m.height);
                glyph.textureRect = m.textureRect;
                glyph.page = m.page;
                glyph.line = int(li);
                glyph.origin = Vec2(x0 + pen, lineTop - baselineBelowTop);
                // Clamping drops a glyph whole even if only part of it sticks out, and checks just
                // the directions that have a fixed size.
                const bool outside =
                    (_dimensions.width > 0 && (glyph.rect.getMinX() < -kEpsilon ||
                                               glyph.rect.getMaxX() > _dimensions.width + kEpsilon)) ||
                    (_dimensions.height > 0 && (glyph.rect.getMinY() < -kEpsilon ||
                                                glyph.rect.getMaxY() > _dimensions.height + kEpsilon));
                if (!(clamp && outside)) _glyphs.push_back(glyph);
            }
            // Moves on for spaces and dropped glyphs too, so the rest of the line keeps its place.
            pen += m.advance;
        }
    }
    setContentSize(Size(width, height));
}

}  // namespace engine
