// pebblix-art: builds the game's placeholder art and string tables from the
// manifest in content/art and the string source in content/strings.
//
//   pebblix-art OUT_DIR INDEX_FILE STRINGS_FILE MANIFEST [MANIFEST ...]
//
// Writes, under OUT_DIR (the content root):
//   image/texturegame.plist + .png   every "frame" and "seq" of the manifests
//   image/..., particle/...           every "file" (pictures in .png or .jpg)
//   image/wordN.fnt + pages           every "font", covering all string texts
//   csb/*.csb                         every "anim"
//   particle/*.plist                  every "particle"
//   sound/NAME.wav + NAME.mp3         every "sound"
//   localized/en|zh/string.plist      the string tables
// and INDEX_FILE, one "KIND NAME" line per thing written (frame, file, anim,
// particle, font, sound, key), which the content check reads.
//
// Manifest lines (a line whose first character is '#' is a comment):
//   look NAME [VAR=DEFAULT ...] / drawing steps (Look.h) / end
//   frame NAME W H LOOK [VAR=VALUE ...]
//   seq NAME COUNT W H LOOK [VAR=VALUE ...]    frames NAME_1.png .. NAME_COUNT.png
//   file PATH W H LOOK [VAR=VALUE ...]
//   font FILE size=PX [fill=C] [outline=W:C]
//   fontchars "TEXT"                           characters every font covers besides the string texts
//   sound NAME [shape=S] [freq=HZ] [dur=S]
//   particle FILE PRESET [texture=F] [colour=R,G,B] [KEY=VALUE ...]
//   anim FILE frames=N [rate=R] [root=NAME], then sprite / node / key / wave lines (Anim.cpp)
//
// String source lines: KEY | ENGLISH | CHINESE ("\n" is a line break). Both
// texts of a key must carry the same printf conversions in the same order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Canvas.h"
#include "Look.h"
#include "Outputs.h"
#include "Text.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace fs = std::filesystem;
using namespace art;

namespace {

// Reads all manifests into one Manifest before drawing anything, then produces the outputs in an
// order that later steps depend on. The string tables come first, because the characters of their
// texts decide which glyphs the fonts get; then the frames are drawn and packed into one atlas,
// followed by separate pictures, fonts, sounds and particles. Animations come last and hand back
// the frame names they use, which are checked against the manifest. The helpers return false and
// fill a shared error text; the first failure stops the remaining steps, and the index is written
// only when none failed.
constexpr const char* kLatinFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
// Supplies the characters the Latin face lacks. The program stops when either face cannot be
// opened, so both are needed even for purely Latin text.
constexpr const char* kCjkFace = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// The atlas width is fixed, its height follows from the packing. A frame takes three extra columns
// there, so the widest one that fits is 4093 pixels.
constexpr int kAtlasWidth = 4096;

// One picture still to be drawn. The look is kept by name and looked up in render, so a line may
// use a look defined further down or in a later manifest.
struct Picture {
    std::string name;
    int width = 0, height = 0;
    std::string look;
    Vars vars;
    std::string where;  // file:line, for messages
};

// What the manifests say, with several files adding to the same object. The lists keep reading
// order, and writeAtlas pairs its images with frames by index.
struct Manifest {
    std::map<std::string, Look> looks;
    std::vector<Picture> frames, files;
    std::vector<std::pair<std::string, Options>> fonts, sounds;
    std::vector<std::tuple<std::string, std::string, Options>> particles;
    std::vector<AnimDescription> anims;
    // The texts of the fontchars lines joined together, still UTF-8.
    std::string fontChars;
};

// A text of blanks only gives an empty string. Dropping the carriage return lets files with
// Windows line ends read like others.
std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A small state machine over the lines: open is set inside a look, anim while lines of an
// animation may follow, and otherwise a line must be a known statement. On failure, what was read
// before the bad line stays in m.
bool readManifest(const std::string& path, Manifest& m, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    // Points into the looks map, whose elements keep their address when others are added.
    Look* open = nullptr;
    // Points at the last element of m.anims. Any other statement clears it before something can be
    // appended, so it does not outlive a move of the vector's elements.
    AnimDescription* anim = nullptr;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = fs::path(path).filename().string() + ":" + std::to_string(number);
        line = trim(line);
        // Dropped before the look and anim checks, so blank and comment lines may stand inside a
        // look and do not end an anim block.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> w = splitWords(line);
        const std::string& op = w[0];
        // Steps are kept as raw text, because variables are substituted only when the look is
        // painted. A wrong step is therefore reported by render, not here.
        if (open) {
            if (op == "end")
                open = nullptr;
            else
                open->steps.push_back(line);
            continue;
        }
        // These four words have a meaning only within an anim block; elsewhere they fall through
        // to the unknown-line error.
        if (anim && (op == "sprite" || op == "node" || op == "key" || op == "wave")) {
            anim->lines.push_back(w);
            continue;
        }
        anim = nullptr;
        auto bad = [&](const std::string& what) {
            error = where + ": " + what;
            return false;
        };
        if (op == "look") {
            if (w.size() < 2) return bad("look without a name");
            Look& look = m.looks[w[1]];
            look.name = w[1];
            look.defaults = optionsOf(w, 2);
            open = &look;
        } else if (op == "frame" || op == "file" || op == "seq") {
            // Index of the word just before the width; the count of a seq shifts the rest by one.
            // A frame has width, height and look in words 2, 3 and 4, a seq in words 3, 4 and 5.
            const std::size_t at = op == "seq" ? 2 : 1;
            if (w.size() < at + 4) return bad("short " + op + " line");
            Picture p{w[1],      std::atoi(w[at + 1].c_str()), std::atoi(w[at + 2].c_str()),
                      w[at + 3], optionsOf(w, at + 4),         where};
            // atoi gives 0 for text that is not a number, so this refuses a non-numeric size too.
            if (p.width <= 0 || p.height <= 0) return bad("bad size");
            if (op == "file") {
                m.files.push_back(p);
            } else if (op == "frame") {
                m.frames.push_back(p);
            } else {
                const int count = std::atoi(w[2].c_str());
                if (count <= 0) return bad("bad frame count");
                // A seq becomes single frames here, so later steps need not know about it. With
                // the name spark and count 4 the frames are spark_1.png to spark_4.png and t runs
                // 0.25, 0.5, 0.75, 1, never 0. Values for i or t given on the line are replaced.
                for (int i = 1; i <= count; ++i) {
                    Picture f = p;
                    f.name = p.name + "_" + std::to_string(i) + ".png";
                    f.vars["i"] = std::to_string(i);
                    f.vars["t"] = std::to_string(double(i) / double(count));
                    m.frames.push_back(f);
                }
            }
        } else if (op == "font" && w.size() >= 2) {
            m.fonts.emplace_back(w[1], optionsOf(w, 2));
        } else if (op == "fontchars" && w.size() == 2) {
            // The line must have exactly two words, so a text with blanks has to be quoted.
            m.fontChars += w[1];
        } else if (op == "sound" && w.size() >= 2) {
            m.sounds.emplace_back(w[1], optionsOf(w, 2));
        } else if (op == "particle" && w.size() >= 3) {
            m.particles.emplace_back(w[1], w[2], optionsOf(w, 3));
        } else if (op == "anim" && w.size() >= 2) {
            AnimDescription a;
            a.file = w[1];
            Options o = optionsOf(w, 2);
            a.frames = o.count("frames") ? std::atoi(o["frames"].c_str()) : 1;
            if (o.count("rate")) a.rate = float(std::atof(o["rate"].c_str()));
            if (o.count("root")) a.rootName = o["root"];
            // Also catches a frames= value that is not a number, which atoi turns into 0.
            if (a.frames < 1) return bad("bad frame count");
            m.anims.push_back(a);
            anim = &m.anims.back();
        } else {
            // A known statement with too few words ends here as well, since the conditions above
            // test the word count too.
            return bad("unknown line '" + op + "'");
        }
    }
    // Checked per manifest: a look cannot continue in the next file.
    if (open) {
        error = path + ": look " + open->name + " has no end";
        return false;
    }
    return true;
}

// Draws one picture at its own size. The canvas passed in is replaced, so callers hand over a 1 by
// 1 one. Messages from paint get the manifest position put in front, as paint does not know it.
bool render(const Manifest& m, const Picture& p, const Typeface& type, Canvas& out, std::string& error) {
    auto it = m.looks.find(p.look);
    if (it == m.looks.end()) {
        error = p.where + ": unknown look " + p.look;
        return false;
    }
    out = Canvas(p.width, p.height);
    Vars vars = p.vars;
    // W and H give the look the picture's size in pixels; they override variables of the same
    // names from the manifest line.
    vars["W"] = std::to_string(p.width);
    vars["H"] = std::to_string(p.height);
    if (!paint(it->second, vars, out, type, m.looks, error)) {
        error = p.where + ": " + error;
        return false;
    }
    return true;
}

// The printf conversions of a text, in order ("%d", "%.2f", ...); "%%" is none.
std::vector<std::string> conversions(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        // Skips flags, width, precision and the letter l up to the conversion letter: in "%5.2f" j
        // stops at f and the whole piece is kept. A space counts as a flag, so "100% done" yields
        // "% d"; a plain percent sign must be written "%%".
        std::size_t j = i + 1;
        while (j < text.size() && std::string("0123456789.-+ #l").find(text[j]) != std::string::npos) ++j;
        // A text that ends before the conversion letter adds nothing.
        if (j < text.size()) out.push_back(text.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

// Turns a backslash followed by n into a line break. Other backslashes stay as they are, including
// one at the end of the text.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Checks the whole source before writing, so a bad line leaves both tables untouched. On the way
// it gathers chars for the fonts and keys for the index, the latter in source order.
bool writeStrings(const std::string& source, const std::string& outDir, std::set<char32_t>& chars,
                  std::vector<std::string>& keys, std::string& error) {
    std::ifstream in(source);
    if (!in) {
        error = "cannot read " + source;
        return false;
    }
    engine::ValueMap en, zh;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        // In "OK | Yes | X" a is 2 and b is 8, so the English text is the 3 characters from
        // position 5. A further separator belongs to the Chinese text. When the first one is
        // missing b is npos as well, so one test covers both.
        std::size_t a = t.find(" | "), b = a == std::string::npos ? a : t.find(" | ", a + 3);
        const std::string where = fs::path(source).filename().string() + ":" + std::to_string(number);
        if (b == std::string::npos) {
            error = where + ": expected KEY | ENGLISH | CHINESE";
            return false;
        }
        const std::string key = trim(t.substr(0, a));
        const std::string english = unescape(trim(t.substr(a + 3, b - a - 3)));
        const std::string chinese = unescape(trim(t.substr(b + 3)));
        // Both maps receive the same keys, so looking in en is enough to find a repeated one.
        if (key.empty() || english.empty() || chinese.empty() || en.count(key)) {
            error = where + ": empty or repeated entry " + key;
            return false;
        }
        // Both texts have to accept the same printf arguments. The spelling is compared exactly,
        // so "%d" against "%2d" is refused, while a differing number of "%%" is not.
        if (conversions(english) != conversions(chinese)) {
            error = where + ": the two texts of " + key + " carry different placeholders";
            return false;
        }
        en[key] = english;
        zh[key] = chinese;
        keys.push_back(key);
        // A line break is layout and needs no glyph, so it stays out of the font characters.
        for (char32_t c : utf8ToUtf32(english + chinese))
            if (c != '\n') chars.insert(c);
    }
    for (const char* lang : {"en", "zh"}) {
        const std::string dir = outDir + "/localized/" + lang;
        fs::create_directories(dir);
        if (!engine::FileUtils::getInstance()->writeValueMapToFile(std::string(lang) == "en" ? en : zh,
                                                                   dir + "/string.plist")) {
            error = "cannot write " + dir + "/string.plist";
            return false;
        }
    }
    return true;
}

bool writeAtlas(const Manifest& m, const Typeface& type, const std::string& dir, std::string& error) {
    std::vector<Canvas> images;
    images.reserve(m.frames.size());
    std::set<std::string> seen;
    for (const Picture& p : m.frames) {
        // The property list is keyed by frame name, so a second frame of the same name would
        // replace the first.
        if (!seen.insert(p.name).second) {
            error = p.where + ": frame " + p.name + " listed twice";
            return false;
        }
        images.emplace_back(1, 1);
        if (!render(m, p, type, images.back(), error)) return false;
    }
    std::vector<std::size_t> order(images.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tall pictures go first so that lower ones can fill in beside them. The stable sort keeps
    // frames of equal height in manifest order, which makes the layout repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return images[a].height() > images[b].height(); });
    // Skyline packing: each picture goes where its top edge lands lowest, leftmost on ties.
    std::vector<std::pair<int, int>> place(images.size());
    // Sorted by x and starting at 0; a segment reaches to the start of the next one, the last to
    // the right edge.
    std::vector<std::pair<int, int>> skyline = {{0, 0}};  // (x where a segment starts, its height)
    int height = 0;
    for (std::size_t i : order) {
        // The cell is three pixels larger than the picture, which sits one pixel inside it. That
        // leaves at least three empty pixels between neighbours, so scaled drawing does not pick
        // up a neighbour's edge.
        const int w = images[i].width() + 3, h = images[i].height() + 3;
        if (w > kAtlasWidth) {
            error = m.frames[i].where + ": frame wider than the atlas";
            return false;
        }
        // A start value that loses to the first candidate. The first segment begins at 0 and w
        // fits the atlas, so a place is found for the picture.
        int bestY = 1 << 30, bestX = 0;
        for (std::size_t s = 0; s < skyline.size(); ++s) {
            const int x = skyline[s].first;
            // The segments are sorted, so later ones would not fit either.
            if (x + w > kAtlasWidth) break;
            // The picture must clear the highest segment it spans.
            int top = 0;
            for (std::size_t t = s; t < skyline.size() && skyline[t].first < x + w; ++t)
                top = std::max(top, skyline[t].second);
            if (top < bestY) bestY = top, bestX = x;
        }
        place[i] = {bestX + 1, bestY + 1};
        height = std::max(height, bestY + h);
        // Raise the skyline over [bestX, bestX + w).
        const int right = bestX + w;
        // On the empty skyline a 100 by 50 picture takes a 103 by 53 cell, is placed at (1,1) and
        // leaves (0,53), (103,0). A 60 by 50 picture then lands lower at x 103 than at 0, is
        // placed at (104,1), and its segment joins the first, giving (0,53), (166,0).
        std::vector<std::pair<int, int>> next;
        for (const auto& seg : skyline)
            if (seg.first < bestX) next.push_back(seg);
        next.push_back({bestX, bestY + h});
        // The right edge may fall inside an old segment, whose height then continues from there.
        // If a segment starts exactly at that edge, this entry stands for it, since the last loop
        // copies only those beyond.
        if (right < kAtlasWidth) {
            int under = 0;
            for (const auto& seg : skyline)
                if (seg.first <= right) under = seg.second;
            next.push_back({right, under});
        }
        for (const auto& seg : skyline)
            if (seg.first > right) next.push_back(seg);
        skyline.clear();
        for (const auto& seg : next)
            if (skyline.empty() || skyline.back().second != seg.second) skyline.push_back(seg);
    }

    Canvas atlas(kAtlasWidth, height);
    engine::ValueMap frames;
    for (std::size_t i = 0; i < images.size(); ++i) {
        atlas.blit(images[i], place[i].first, place[i].second);
        const int w = images[i].width(), h = images[i].height();
        engine::ValueMap f;
        // Origin in the atlas, then size: a 100 by 50 picture placed at (1,1) gives
        // {{1,1},{100,50}}.
        f["frame"] = "{{" + std::to_string(place[i].first) + "," + std::to_string(place[i].second) + "},{" +
                     std::to_string(w) + "," + std::to_string(h) + "}}";
        // Frames are stored whole and upright, so the offset is zero and the source rectangle is
        // the full picture.
        f["offset"] = "{0,0}";
        f["rotated"] = false;
        f["sourceColorRect"] = "{{0,0},{" + std::to_string(w) + "," + std::to_string(h) + "}}";
        f["sourceSize"] = "{" + std::to_string(w) + "," + std::to_string(h) + "}";
        frames[m.frames[i].name] = f;
    }
    engine::ValueMap meta;
    meta["format"] = 2;
    meta["textureFileName"] = "texturegame.png";
    meta["realTextureFileName"] = "texturegame.png";
    meta["size"] = "{" + std::to_string(kAtlasWidth) + "," + std::to_string(height) + "}";
    engine::ValueMap root;
    root["frames"] = frames;
    root["metadata"] = meta;
    // The picture's file name must match textureFileName in the metadata.
    if (!writePng(dir + "/texturegame.png", atlas) ||
        !engine::FileUtils::getInstance()->writeValueMapToFile(root, dir + "/texturegame.plist")) {
        error = "cannot write the atlas";
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 for wrong usage, 1 for a failed build and 0 on success.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: pebblix-art OUT_DIR INDEX_FILE STRINGS_FILE MANIFEST [MANIFEST ...]\n";
        return 2;
    }
    const std::string out = argv[1], indexFile = argv[2], stringsFile = argv[3];
    std::string error;
    Manifest m;
    for (int i = 4; i < argc; ++i)
        if (!readManifest(argv[i], m, error)) {
            std::cerr << "pebblix-art: " << error << "\n";
            return 1;
        }
    Typeface type;
    if (!type.open(kLatinFace, kCjkFace)) {
        std::cerr << "pebblix-art: cannot open the fonts " << kLatinFace << " and " << kCjkFace << "\n";
        return 1;
    }
    for (const char* sub : {"image", "csb", "particle", "sound"}) fs::create_directories(out + "/" + sub);

    // Lines are added even for a step that has just failed; that does no harm, because the text is
    // written only if ok still holds at the end.
    std::ostringstream index;
    std::set<char32_t> chars;
    std::vector<std::string> keys;
    bool ok = writeStrings(stringsFile, out, chars, keys, error);
    for (const std::string& k : keys) index << "key " << k << "\n";

    // The short circuit keeps the first error text: once ok is false, no later step runs that
    // could overwrite it.
    ok = ok && writeAtlas(m, type, out + "/image", error);
    for (const Picture& p : m.frames) index << "frame " << p.name << "\n";

    for (const Picture& p : m.files) {
        if (!ok) break;
        Canvas canvas(1, 1);
        ok = render(m, p, type, canvas, error);
        // A file line may name folders of its own below the output folder.
        fs::create_directories(fs::path(out + "/" + p.name).parent_path());
        // Only a lower-case .jpg ending selects JPEG; other names get PNG data.
        const bool jpeg = p.name.size() > 4 && p.name.substr(p.name.size() - 4) == ".jpg";
        if (ok && !(jpeg ? writeJpeg(out + "/" + p.name, canvas, 85) : writePng(out + "/" + p.name, canvas))) {
            ok = false;
            error = "cannot write " + p.name;
        }
        index << "file " << p.name << "\n";
    }

    // Printable ASCII goes into the fonts even if no text holds it, since conversions such as "%d"
    // bring in digits only at run time. The set must be complete before the first writeFont.
    for (char32_t c = 0x20; c < 0x7F; ++c) chars.insert(c);
    for (char32_t c : utf8ToUtf32(m.fontChars)) chars.insert(c);
    for (const auto& [file, options] : m.fonts) {
        if (!ok) break;
        ok = writeFont(out + "/image", file, options, chars, type, error);
        index << "font " << file << "\n";
    }
    for (const auto& [name, options] : m.sounds) {
        if (!ok) break;
        ok = writeSound(out + "/sound", name, options, error);
        index << "sound " << name << "\n";
    }
    for (const auto& [file, preset, options] : m.particles) {
        if (!ok) break;
        ok = writeParticle(out + "/particle", file, preset, options, error);
        index << "particle " << file << "\n";
    }
    std::set<std::string> animFrames;
    for (const AnimDescription& a : m.anims) {
        if (!ok) break;
        ok = writeAnimation(out + "/csb", a, animFrames, error);
        index << "anim " << a.file << "\n";
    }
    if (ok) {
        // Possible only now, after the animations have filled animFrames. Pictures from file lines
        // do not count, as they are not in the atlas.
        std::set<std::string> known;
        for (const Picture& p : m.frames) known.insert(p.name);
        for (const std::string& name : animFrames)
            if (!known.count(name)) {
                ok = false;
                error = "an animation file shows the frame " + name + ", which no frame line draws";
                break;
            }
    }
    // The index is written last, so an earlier failure leaves an existing index as it was, while
    // outputs already written stay.
    if (!ok || !writeText(indexFile, index.str())) {
        std::cerr << "pebblix-art: " << (ok ? "cannot write " + indexFile : error) << "\n";
        return 1;
    }
    return 0;
}
