// Text through FreeType: a Latin face with a CJK face for the characters it
// lacks, rendered as 8-bit coverage.
#pragma once

#include <string>
#include <vector>

namespace art {

struct GlyphBitmap {
    int width = 0, height = 0;    // pixels
    int left = 0, top = 0;        // bearing: pen to left edge, baseline to top edge
    int advance = 0;              // pixels
    std::vector<float> coverage;  // width * height, top row first
    bool found = false;
};

class Typeface {
public:
    // Paths of the two faces; false when either cannot be opened.
    bool open(const std::string& latinPath, const std::string& cjkPath);
    ~Typeface();

    GlyphBitmap render(char32_t code, int pixelSize) const;
    // Ascender and line height of the Latin face at a pixel size.
    int ascender(int pixelSize) const;
    int lineHeight(int pixelSize) const;

    // A string drawn into a coverage mask of the given size, centred on
    // (cx, cy) (baseline placed so the text's ink box is centred).
    void drawCentred(const std::u32string& text, int pixelSize, float cx, float cy, int width, int height,
                     std::vector<float>& mask) const;

private:
    void* _library = nullptr;
    void* _latin = nullptr;
    void* _cjk = nullptr;
};

std::u32string utf8ToUtf32(const std::string& text);

}  // namespace art
