/*
 * Parses the text of a bitmap font line by line into glyph, kerning and page tables, and caches
 * the finished fonts by the file name asked for. load() looks in the cache, then reads and parses
 * the file, loads a texture for each page and stores the result. Lookups answer from an array for
 * low codes and from ordered maps for the rest. One mutex guards the cache, not the fonts, which
 * are handed out as const.
 */
#include "engine/nodes/BMFont.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "engine/base/MissingContent.h"
#include "engine/nodes/ContentFiles.h"
#include "engine/nodes/TextureCache.h"

namespace engine {

namespace {

std::mutex gCacheMutex;
std::map<std::string, std::shared_ptr<const BMFont>> gCache;

// Splits one line into its tag and key=value pairs; values may be quoted.
std::string splitLine(const std::string& line, std::map<std::string, std::string>& pairs) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto skipBlanks = [&] { while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i; };
    skipBlanks();
    std::size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    std::string tag = line.substr(start, i - start);
    // Each round reads one pair. For example, char id=65 file="a b.png" yields the tag char, then
    // id with 65 and file with a b.png, the blank kept because of the quotes.
    while (true) {
        skipBlanks();
        if (i >= n) break;
        start = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(start, i - start);
        // A key without an equals sign is stored with an empty value.
        std::string value;
        if (i < n && line[i] == '=') {
            ++i;
            if (i < n && line[i] == '"') {
                std::size_t close = line.find('"', i + 1);
                // Without a closing quote the value runs to the end of the line.
                if (close == std::string::npos) close = n;
                value = line.substr(i + 1, close - i - 1);
                i = close < n ? close + 1 : n;
            } else {
                start = i;
                while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
                value = line.substr(start, i - start);
            }
        }
        // A key repeated on one line keeps its last value.
        pairs[key] = value;
    }
    return tag;
}

int intOf(const std::map<std::string, std::string>& pairs, const char* key) {
    auto it = pairs.find(key);
    // A missing key and a value that does not start with a number both give 0, so incomplete lines
    // still parse.
    return it == pairs.end() ? 0 : int(std::strtol(it->second.c_str(), nullptr, 10));
}

}  // namespace

std::shared_ptr<BMFont> BMFont::parse(const std::string& text, const std::string& directory) {
    auto font = std::make_shared<BMFont>();
    bool haveCommon = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> pairs;
        const std::string tag = splitLine(line, pairs);
        if (tag == "info") {
            font->size = intOf(pairs, "size");
        } else if (tag == "common") {
            haveCommon = true;
            font->lineHeight = intOf(pairs, "lineHeight");
            font->base = intOf(pairs, "base");
        } else if (tag == "page") {
            int id = intOf(pairs, "id");
            // The id becomes an index below, so a negative one must not get through, and the upper
            // bound keeps a stray large id from growing the list without limit.
            if (id < 0 || id > 255) continue;
            // Pages may come in any order: id=2 on an empty list makes three entries, with 0 and 1
            // left as empty names until their own lines arrive.
            if (font->pageFiles.size() <= std::size_t(id)) font->pageFiles.resize(std::size_t(id) + 1);
            font->pageFiles[std::size_t(id)] = directory + pairs["file"];
        } else if (tag == "char") {
            long id = std::strtol(pairs["id"].c_str(), nullptr, 10);
            // 0x10FFFF is the last Unicode code point.
            if (id < 0 || id > 0x10FFFF) continue;
            BMFontChar c;
            c.x = intOf(pairs, "x");
            c.y = intOf(pairs, "y");
            c.width = intOf(pairs, "width");
            c.height = intOf(pairs, "height");
            c.xoffset = intOf(pairs, "xoffset");
            c.yoffset = intOf(pairs, "yoffset");
            c.xadvance = intOf(pairs, "xadvance");
            c.page = intOf(pairs, "page");
            font->setChar(char32_t(id), c);
        } else if (tag == "kerning") {
            long first = std::strtol(pairs["first"].c_str(), nullptr, 10);
            long second = std::strtol(pairs["second"].c_str(), nullptr, 10);
            if (first < 0 || second < 0) continue;
            font->setKerning(char32_t(first), char32_t(second), intOf(pairs, "amount"));
        }
    }
    // A text without a common line is not accepted as a font, whatever else it holds.
    if (!haveCommon) return nullptr;
    return font;
}

std::shared_ptr<const BMFont> BMFont::load(const std::string& file) {
    {
        // Held for the lookup only, so reading and parsing do not block other callers. Two threads
        // may therefore load the same file at once; the later store replaces the earlier, and both
        // results stay valid through their shared pointers.
        std::lock_guard<std::mutex> lock(gCacheMutex);
        auto it = gCache.find(file);
        if (it != gCache.end()) return it->second;
    }
    const std::string path = contentFullPath(file);
    std::vector<uint8_t> data = readContentFile(path);
    std::shared_ptr<BMFont> font =
        data.empty() ? nullptr : parse(std::string(data.begin(), data.end()), contentDirectoryOf(path));
    if (!font) {
        // The failure is not cached, so the next call for this file tries again and records again.
        MissingContent::getInstance().record(MissingContent::Kind::Font, file);
        return nullptr;
    }
    // An empty name still adds a null entry, which keeps pages and pageFiles in step: the same
    // index means the same page in both.
    for (const std::string& page : font->pageFiles)
        font->pages.emplace_back(page.empty() ? nullptr : TextureCache::getInstance()->addImage(page));
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gCache[file] = font;
    return font;
}

void BMFont::clearCache() {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    // Drops only the cache's references; a font still held elsewhere lives on, and the next load()
    // reads the file anew.
    gCache.clear();
}

void BMFont::setChar(char32_t code, const BMFontChar& metrics) {
    _chars[code] = metrics;
    // The array must be written together with the map, because findChar() does not fall back to
    // the map for codes below kLowCodes.
    if (code < kLowCodes) {
        _lowChars[code] = metrics;
        _hasLowChar[code] = true;
    }
}

void BMFont::setKerning(char32_t first, char32_t second, int amount) { _kernings[{first, second}] = amount; }

// The pointer refers to storage inside the font, so it must not outlive the font.
const BMFontChar* BMFont::findChar(char32_t code) const {
    if (code < kLowCodes) return _hasLowChar[code] ? &_lowChars[code] : nullptr;
    auto it = _chars.find(code);
    return it == _chars.end() ? nullptr : &it->second;
}

// The order of the pair matters: an amount set for A then V is not found for V then A.
int BMFont::findKerning(char32_t first, char32_t second) const {
    auto it = _kernings.find({first, second});
    return it == _kernings.end() ? 0 : it->second;
}

}  // namespace engine
