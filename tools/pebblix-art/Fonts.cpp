/*
 * Renders a set of characters into glyph images, packs them onto square PNG pages and writes a
 * text description that tells where each glyph lies and how to place it. writeFont runs in that
 * order: measure, render, pack, save pages, save the description, stopping with a message in
 * `error` at the first failure. The two helpers ahead of it split key=value words and write text
 * files.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Canvas.h"
#include "Outputs.h"

namespace art {

// Splits at the first "=", so a value may contain more of them: "k=a=b" gives key "k" and value
// "a=b". A repeated key keeps its last value. Words without "=" go to `plain`, or are dropped when
// it is null.
Options optionsOf(const std::vector<std::string>& words, std::size_t from, std::vector<std::string>* plain) {
    Options options;
    for (std::size_t i = from; i < words.size(); ++i) {
        std::size_t eq = words[i].find('=');
        if (eq == std::string::npos) {
            if (plain) plain->push_back(words[i]);
            continue;
        }
        options[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return options;
}

bool writeText(const std::string& path, const std::string& text) {
    // Written beside the target and renamed at the end, so a failed write leaves an existing file
    // in place.
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Flushing here brings out a write error while it can still be reported. The enclosing
        // block then closes the stream before the rename.
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

namespace {

// The fallback serves only a missing key; a key given with an empty value returns that empty
// value.
std::string option(const Options& o, const std::string& key, const std::string& fallback) {
    auto it = o.find(key);
    return it == o.end() ? fallback : it->second;
}

// `image` includes the outline border. The offsets run from the top left of the line cell to the
// image, and page, x and y stay 0 until packing.
struct PlacedGlyph {
    char32_t code;
    Canvas image;
    int xoffset, yoffset, xadvance;
    int page = 0, x = 0, y = 0;
};

}  // namespace

bool writeFont(const std::string& directory, const std::string& file, const Options& options,
               const std::set<char32_t>& chars, const Typeface& type, std::string& error) {
    const int size = std::atoi(option(options, "size", "48").c_str());
    const int pageSize = std::atoi(option(options, "page", "1024").c_str());
    Rgba fill, outline;
    int outlineWidth = 0;
    if (!parseColour(option(options, "fill", "#ffffff"), fill)) {
        error = file + ": bad fill";
        return false;
    }
    const std::string outlineText = option(options, "outline", "");
    // Written as width, colon, colour: "3:#000000" is a black outline 3 pixels wide.
    if (!outlineText.empty()) {
        std::size_t colon = outlineText.find(':');
        outlineWidth = std::atoi(outlineText.substr(0, colon).c_str());
        if (colon == std::string::npos || !parseColour(outlineText.substr(colon + 1), outline)) {
            error = file + ": bad outline";
            return false;
        }
    }
    // The outline adds its width above and below the text: ascender 40 and line height 50 with
    // outline 3 give base 43 and line height 56.
    const int base = type.ascender(size) + outlineWidth;
    const int lineHeight = type.lineHeight(size) + 2 * outlineWidth;
    const int pad = outlineWidth;

    std::vector<PlacedGlyph> glyphs;
    for (char32_t code : chars) {
        GlyphBitmap g = type.render(code, size);
        if (!g.found) {
            error = file + ": no face has the character U+" + std::to_string(unsigned(code));
            return false;
        }
        // Characters without ink, such as a space, get size 0 and no border.
        const int w = g.width > 0 ? g.width + 2 * pad : 0, h = g.height > 0 ? g.height + 2 * pad : 0;
        // The image starts `pad` pixels further left and higher than the bare glyph, hence the
        // subtractions. The advance grows by about a third of the outline width (3 adds 1, 5 adds
        // 2), so neighbouring outlines overlap.
        PlacedGlyph placed{code, Canvas(std::max(1, w), std::max(1, h)), g.left - pad, base - g.top - pad,
                           g.advance + (outlineWidth + 1) / 3};
        if (w > 0 && h > 0) {
            // The glyph is centred in a border of `pad` pixels, which gives dilate room to grow.
            std::vector<float> mask(std::size_t(w) * std::size_t(h), 0.f);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x)
                    mask[std::size_t(y + pad) * std::size_t(w) + std::size_t(x + pad)] =
                        g.coverage[std::size_t(y) * std::size_t(g.width) + std::size_t(x)];
            if (outlineWidth > 0) placed.image.fillMask(dilate(mask, w, h, outlineWidth), outline);
            placed.image.fillMask(mask, fill);
        } else {
            placed.image = Canvas(1, 1);
        }
        glyphs.push_back(std::move(placed));
    }

    // Shelf packing, tallest first, onto as many pages as needed.
    std::vector<std::size_t> order(glyphs.size());
    // Indices are sorted, not the glyphs, so the description below lists characters in code order.
    // The stable sort keeps equal heights in that order too.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return glyphs[a].image.height() > glyphs[b].image.height(); });
    // Starting at 1 with steps of 2 keeps two clear pixels between images and one at the page
    // edge, so smoothed sampling does not pick up a neighbour.
    int page = 0, x = 1, y = 1, shelf = 0;
    for (std::size_t i : order) {
        PlacedGlyph& g = glyphs[i];
        if (x + g.image.width() + 1 > pageSize) {
            x = 1;
            // `shelf` is the height of the tallest image in the row just filled.
            y += shelf + 2;
            shelf = 0;
        }
        if (y + g.image.height() + 1 > pageSize) {
            ++page;
            x = 1, y = 1, shelf = 0;
        }
        g.page = page, g.x = x, g.y = y;
        x += g.image.width() + 2;
        shelf = std::max(shelf, g.image.height());
    }
    // `page` is the index of the last page, so even an empty character set yields one page.
    const int pages = page + 1;
    const std::string stem = file.substr(0, file.rfind('.'));

    std::ostringstream fnt;
    fnt << "info face=\"" << stem << "\" size=" << size
        << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=2,2\n";
    fnt << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << pageSize << " scaleH=" << pageSize
        << " pages=" << pages << " packed=0\n";
    for (int p = 0; p < pages; ++p) {
        const std::string pageFile = stem + "_" + std::to_string(p) + ".png";
        fnt << "page id=" << p << " file=\"" << pageFile << "\"\n";
        Canvas picture(pageSize, pageSize);
        for (const PlacedGlyph& g : glyphs)
            if (g.page == p) picture.blit(g.image, g.x, g.y);
        if (!writePng(directory + "/" + pageFile, picture)) {
            error = "cannot write " + pageFile;
            return false;
        }
    }
    fnt << "chars count=" << glyphs.size() << "\n";
    for (const PlacedGlyph& g : glyphs) {
        // A lone transparent pixel stands for a character without ink. It is listed with size 0,
        // while its xadvance still moves the pen.
        const bool blank = g.image.width() == 1 && g.image.height() == 1 && g.image.at(0, 0).a == 0;
        fnt << "char id=" << unsigned(g.code) << " x=" << g.x << " y=" << g.y
            << " width=" << (blank ? 0 : g.image.width()) << " height=" << (blank ? 0 : g.image.height())
            << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset << " xadvance=" << g.xadvance << " page=" << g.page
            << " chnl=15\n";
    }
    // Written after the pages, so a page that fails to save leaves no new description behind.
    if (!writeText(directory + "/" + file, fnt.str())) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace art
