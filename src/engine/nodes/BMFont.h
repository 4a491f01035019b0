// A bitmap font read from the text form of a `.fnt` file: "info", "common",
// "page", "chars", "char" and "kerning" lines of key=value pairs.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/nodes/Texture2D.h"

namespace engine {

struct BMFontChar {
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    int page = 0;
};

class BMFont {
public:
    // The parsed font, shared by every label that uses the file; null (and a
    // recorded miss) when the file cannot be found or holds no "common" line.
    static std::shared_ptr<const BMFont> load(const std::string& file);
    static std::shared_ptr<BMFont> parse(const std::string& text, const std::string& directory);
    static void clearCache();

    int size = 0;  // the "info size" the glyphs were drawn at; may be negative in some files
    int lineHeight = 0;
    int base = 0;
    std::vector<std::string> pageFiles;  // full names, relative to the font's folder
    std::vector<RefPtr<Texture2D>> pages;  // null where the picture is missing

    // A later entry for the same code or pair replaces the earlier one.
    void setChar(char32_t code, const BMFontChar& metrics);
    void setKerning(char32_t first, char32_t second, int amount);

    const BMFontChar* findChar(char32_t code) const;
    int kerning(char32_t first, char32_t second) const {
        return _kernings.empty() ? 0 : findKerning(first, second);
    }
    bool hasKernings() const { return !_kernings.empty(); }
    const std::map<char32_t, BMFontChar>& chars() const { return _chars; }
    const std::map<std::pair<char32_t, char32_t>, int>& kernings() const { return _kernings; }

private:
    int findKerning(char32_t first, char32_t second) const;

    // Every glyph is in the map; those below 256 (nearly every text) are also
    // kept in a table indexed by code.
    static constexpr std::size_t kLowCodes = 256;
    std::map<char32_t, BMFontChar> _chars;
    std::array<BMFontChar, kLowCodes> _lowChars{};
    std::array<bool, kLowCodes> _hasLowChar{};
    std::map<std::pair<char32_t, char32_t>, int> _kernings;
};

}  // namespace engine
