/*
 * Draws a picture from a list of text steps. For each step paint fills in the variables, splits
 * the line into words, sorts options from arguments, evaluates the numbers and calls the matching
 * Canvas or Typeface operation. Coordinates are percentages, so one look fits any canvas size. A
 * "use" step calls paint again for another look, either straight onto the same canvas or into a
 * box of its own. The first bad step stops the drawing with a message, and steps already drawn
 * stay on the canvas.
 */
#include "Look.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Outputs.h"

namespace art {

namespace {

constexpr float kPi = 3.14159265f;

// Recursive descent over + - * /, unary minus and brackets: expr calls term, term calls factor,
// and factor calls expr for a bracket. Each takes its text from `i` onwards. `ok` is never set
// back to true, so one error anywhere spoils the whole result. `s` is a reference, so the text
// must outlive the parser.
struct Parser {
    const std::string& s;
    std::size_t i = 0;
    bool ok = true;

    void blanks() {
        while (i < s.size() && s[i] == ' ') ++i;
    }
    // Works from left to right: "10-4-3" is 3.
    double expr() {
        double v = term();
        for (blanks(); i < s.size() && (s[i] == '+' || s[i] == '-'); blanks()) {
            char op = s[i++];
            double r = term();
            v = op == '+' ? v + r : v - r;
        }
        return v;
    }
    double term() {
        double v = factor();
        for (blanks(); i < s.size() && (s[i] == '*' || s[i] == '/'); blanks()) {
            char op = s[i++];
            double r = factor();
            // Division by zero yields 0, so no infinity reaches the drawing code.
            v = op == '*' ? v * r : (r == 0 ? 0 : v / r);
        }
        return v;
    }
    double factor() {
        blanks();
        if (i < s.size() && s[i] == '-') {
            ++i;
            // The minus binds to the next factor alone, so "-2+5" is 3, and "--2" is 2.
            return -factor();
        }
        if (i < s.size() && s[i] == '(') {
            ++i;
            double v = expr();
            blanks();
            if (i < s.size() && s[i] == ')')
                ++i;
            else
                ok = false;
            return v;
        }
        const char* start = s.c_str() + i;
        char* end = nullptr;
        // strtod needs the terminating zero that c_str() supplies. It moves `end` past what it
        // read; an unmoved `end` means there was no number.
        double v = std::strtod(start, &end);
        if (end == start) {
            ok = false;
            return 0;
        }
        i += std::size_t(end - start);
        return v;
    }
};

float len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Signed distance to a closed polygon.
float polygonDistance(const std::vector<std::pair<float, float>>& v, float px, float py) {
    // Distances stay squared until the return, which saves a root per edge. The polygon needs at
    // least one corner.
    float d = (px - v[0].first) * (px - v[0].first) + (py - v[0].second) * (py - v[0].second);
    float sign = 1;
    // j trails i by one and starts at the last corner, so the closing edge is included.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
        float wx = px - v[i].first, wy = py - v[i].second;
        // t is the nearest point along the edge, clamped to its ends. The 1e-6 covers two equal
        // corners, where the edge has no length.
        float t = std::clamp((wx * ex + wy * ey) / std::max(1e-6f, ex * ex + ey * ey), 0.f, 1.f);
        float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        // Flips the sign for each edge crossed by a horizontal ray from the point; an odd number
        // of crossings leaves it negative, meaning inside. The direction in which corners are
        // listed does not matter. Using >= at one end and < at the other counts a shared corner
        // once.
        bool c1 = py >= v[i].second, c2 = py<v[j].second, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

}  // namespace

// Quotes keep blanks inside a word and are themselves removed. A pair of quotes with nothing
// between them still makes an empty word, because `inWord` is set at the quote.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// One pass over the text; inserted values are not scanned again here. The name is the longest run
// of letters, digits and underscores, so "$t2" looks up "t2" and not "t".
static std::string substituteOnce(const std::string& text, const Vars& vars) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out.push_back(text[i]);
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
        auto it = vars.find(text.substr(i + 1, j - i - 1));
        if (it == vars.end()) {
            // An unknown name stays in the text: the "$" is copied here and the loop copies the
            // rest.
            out.push_back('$');
            continue;
        }
        out += it->second;
        i = j - 1;
    }
    return out;
}

std::string substitute(const std::string& text, const Vars& vars) {
    // Values may name other variables ("k=40-40*$t"): replace until nothing changes.
    std::string out = text;
    // With k as "40-40*$t" and t as "0.5", the first pass inserts k, the second inserts t and the
    // third finds no change. The limit stops values that refer to themselves, such as a = "$a+1".
    // Replacement is purely textual: "2*$k" with k as "1+1" evaluates to 3, so such values need
    // brackets.
    for (int pass = 0; pass < 8; ++pass) {
        std::string next = substituteOnce(out, vars);
        if (next == out) break;
        out = next;
    }
    return out;
}

// True only if the whole text is one expression; trailing characters or an empty text fail. `out`
// is written even then, so check the result before using it.
bool evaluate(const std::string& text, double& out) {
    Parser p{text};
    out = p.expr();
    p.blanks();
    return p.ok && p.i == text.size();
}

bool paint(const Look& look, const Vars& given, Canvas& canvas, const Typeface& type,
           const std::map<std::string, Look>& library, std::string& error) {
    // Values from the caller override the look's own defaults.
    Vars vars = look.defaults;
    for (const auto& [k, v] : given) vars[k] = v;
    const float W = float(canvas.width()), H = float(canvas.height()), M = std::min(W, H);

    for (const std::string& raw : look.steps) {
        // Variables go in before splitting, so a value with blanks becomes several words unless
        // the step puts quotes around it.
        std::vector<std::string> words = splitWords(substitute(raw, vars));
        if (words.empty()) continue;
        const std::string op = words[0];
        if (op == "use") {
            auto it = words.size() >= 2 ? library.find(words[1]) : library.end();
            if (it == library.end()) {
                error = "unknown look in: " + raw;
                return false;
            }
            // The used look receives all variables of this one, with the step's options on top.
            // They arrive as `given`, so they also override its defaults of the same name.
            Vars inner = vars;
            for (auto& [k, v] : optionsOf(words, 2)) inner[k] = v;
            auto at = inner.find("at");
            if (at == inner.end()) {
                if (!paint(it->second, inner, canvas, type, library, error)) return false;
                continue;
            }
            // at=X,Y,W,H: drawn into that box (centre X, Y; percent of this picture), then laid over it.
            double box[4] = {0, 0, 0, 0};
            // A missing size stays 0 and an unreadable one becomes -1; the check below refuses
            // both.
            std::stringstream parts(at->second);
            std::string part;
            for (int k = 0; k < 4 && std::getline(parts, part, ','); ++k)
                if (!evaluate(part, box[k])) box[k] = -1;
            // On a 200 by 100 canvas, at=50,50,40,20 makes a box of 80 by 20 whose top left corner
            // is at (60, 40).
            const int bw = int(box[2] * W / 100), bh = int(box[3] * H / 100);
            if (bw <= 0 || bh <= 0) {
                error = "bad at= box in: " + raw;
                return false;
            }
            // Variables are passed down, so an "at" left here would box every nested "use" a
            // second time.
            inner.erase("at");
            // The box starts transparent and is a canvas of its own, so percentages inside the
            // used look refer to the box.
            Canvas part2(bw, bh);
            if (!paint(it->second, inner, part2, type, library, error)) return false;
            const int x0 = int(box[0] * W / 100) - bw / 2, y0 = int(box[1] * H / 100) - bh / 2;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) {
                    const Rgba& c = part2.at(x, y);
                    if (c.a > 0) canvas.blend(x0 + x, y0 + y, c, 1);
                }
            continue;
        }
        // Options first: they may follow the arguments in any order.
        bool shade = false;
        float rot = 0, outlineWidth = 0, hollow = 0;
        Rgba outline;
        std::vector<std::string> args;
        for (std::size_t k = 1; k < words.size(); ++k) {
            // An option whose expression fails to evaluate falls through to the arguments, where
            // it upsets the count checks below.
            const std::string& w = words[k];
            double v = 0;
            if (w == "shade") {
                shade = true;
            } else if (w.rfind("hollow=", 0) == 0 && evaluate(w.substr(7), v)) {
                hollow = float(v) * M / 100.f;
            } else if (w.rfind("rot=", 0) == 0 && evaluate(w.substr(4), v)) {
                rot = float(v);
            } else if (w.rfind("outline=", 0) == 0) {
                // The colour follows the first colon, and the width is the expression between
                // "outline=" and it: "outline=2:#000000".
                std::size_t colon = w.find(':');
                if (colon == std::string::npos || !evaluate(w.substr(8, colon - 8), v) ||
                    !parseColour(w.substr(colon + 1), outline)) {
                    error = "bad outline '" + w + "' in: " + raw;
                    return false;
                }
                outlineWidth = float(v) * M / 100.f;
            } else {
                args.push_back(w);
            }
        }
        // With hollow=W a shape is only its edge, W wide.
        auto fill = [&](std::function<float(float, float)> sdf, float x0, float y0, float x1, float y1, const Rgba& c,
                        bool sh, float ow, const Rgba& oc) {
            // The absolute value folds inside and outside together, leaving a band around the
            // edge: a width of 4 keeps what lies within 2 of it. The original function is moved to
            // `solid` first, because a wrapper stored in `sdf` that called `sdf` would call
            // itself.
            if (hollow > 0) {
                auto solid = std::move(sdf);
                sdf = [solid, half = hollow / 2](float x, float y) { return std::abs(solid(x, y)) - half; };
            }
            canvas.fillShape(sdf, x0, y0, x1, y1, c, sh, ow, oc);
        };
        // The last argument is a colour for every primitive but vgrad and text.
        std::vector<double> n;
        Rgba colour, second;
        // Evaluates the first `count` arguments into `n` and parses argument `colourAt` as the
        // colour. The size check comes first and covers both kinds of index.
        auto numbers = [&](std::size_t count, std::size_t colourAt) -> bool {
            if (args.size() < count + 1) return false;
            n.clear();
            for (std::size_t k = 0; k < count; ++k) {
                double v = 0;
                if (!evaluate(args[k], v)) return false;
                n.push_back(v);
            }
            return parseColour(args[colourAt], colour);
        };
        // X and Y scale with their own side, L with the shorter side, so circles stay round. On
        // 200 by 100, X(50) is 100 while Y(50) and L(50) are 50.
        auto X = [&](double v) { return float(v) * W / 100.f; };
        auto Y = [&](double v) { return float(v) * H / 100.f; };
        auto L = [&](double v) { return float(v) * M / 100.f; };
        bool ok = true;
        if (op == "fill") {
            ok = args.size() == 1 && parseColour(args[0], colour);
            // A gradient between equal colours. It still blends, so a translucent colour tints the
            // picture instead of replacing it.
            if (ok) canvas.verticalGradient(colour, colour);
        } else if (op == "vgrad") {
            ok = args.size() == 2 && parseColour(args[0], colour) && parseColour(args[1], second);
            if (ok) canvas.verticalGradient(colour, second);
        } else if (op == "circle") {
            ok = args.size() == 4 && numbers(3, 3);
            if (ok) {
                float cx = X(n[0]), cy = Y(n[1]), r = L(n[2]);
                fill([=](float x, float y) { return len(x - cx, y - cy) - r; }, cx - r, cy - r, cx + r, cy + r, colour,
                     shade, outlineWidth, outline);
            }
        } else if (op == "ellipse") {
            ok = args.size() == 5 && numbers(4, 4);
            if (ok) {
                // Radii of at least half a pixel keep the divisions below from hitting zero.
                float cx = X(n[0]), cy = Y(n[1]), rx = std::max(0.5f, L(n[2])), ry = std::max(0.5f, L(n[3]));
                float c = std::cos(rot * kPi / 180), s = std::sin(rot * kPi / 180), r = std::max(rx, ry);
                fill(
                    [=](float x, float y) {
                        float dx = x - cx, dy = y - cy;
                        float u = dx * c + dy * s, v = -dx * s + dy * c;
                        // Exact for a circle, an estimate otherwise. With radii 20 and 10, a point
                        // 2 pixels past the long end measures (1.1 - 1) * 10 = 1, so outlines come
                        // out wider there.
                        return (len(u / rx, v / ry) - 1) * std::min(rx, ry);
                    },
                    cx - r, cy - r, cx + r, cy + r, colour, shade, outlineWidth, outline);
            }
        } else if (op == "rect") {
            ok = args.size() == 6 && numbers(5, 5);
            if (ok) {
                float cx = X(n[0]), cy = Y(n[1]), hw = X(n[2]) / 2, hh = Y(n[3]) / 2;
                // A corner radius larger than half the shorter side is cut to it, which gives
                // fully rounded ends.
                float rad = std::min({L(n[4]), hw, hh});
                // Half the diagonal, so the box holds the rectangle at any rotation.
                float c = std::cos(rot * kPi / 180), s = std::sin(rot * kPi / 180), r = len(hw, hh);
                fill(
                    [=](float x, float y) {
                        float dx = x - cx, dy = y - cy;
                        // The point is turned into the rectangle's own axes and folded into one
                        // quarter. u and v are measured from the inner rectangle that remains when
                        // the corner radius is taken off each side.
                        float u = std::abs(dx * c + dy * s) - hw + rad, v = std::abs(-dx * s + dy * c) - hh + rad;
                        return len(std::max(u, 0.f), std::max(v, 0.f)) + std::min(std::max(u, v), 0.f) - rad;
                    },
                    cx - r, cy - r, cx + r, cy + r, colour, shade, outlineWidth, outline);
            }
        } else if (op == "poly") {
            // At least three corners as pairs plus the colour, so the count is odd and no less
            // than 7.
            ok = args.size() >= 7 && args.size() % 2 == 1 && numbers(args.size() - 1, args.size() - 1);
            if (ok) {
                std::vector<std::pair<float, float>> v;
                float x0 = W, y0 = H, x1 = 0, y1 = 0;
                for (std::size_t k = 0; k + 1 < n.size(); k += 2) {
                    v.emplace_back(X(n[k]), Y(n[k + 1]));
                    x0 = std::min(x0, v.back().first), x1 = std::max(x1, v.back().first);
                    y0 = std::min(y0, v.back().second), y1 = std::max(y1, v.back().second);
                }
                fill([v](float x, float y) { return polygonDistance(v, x, y); }, x0, y0, x1, y1, colour, shade,
                     outlineWidth, outline);
            }
        } else if (op == "line") {
            ok = args.size() == 6 && numbers(5, 5);
            if (ok) {
                float ax = X(n[0]), ay = Y(n[1]), bx = X(n[2]), by = Y(n[3]), hw = L(n[4]) / 2;
                fill(
                    [=](float x, float y) {
                        float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
                        // Clamping to the ends rounds off the line, and a line of zero length
                        // becomes a dot.
                        float t = std::clamp((px * ex + py * ey) / std::max(1e-6f, ex * ex + ey * ey), 0.f, 1.f);
                        return len(px - ex * t, py - ey * t) - hw;
                    },
                    std::min(ax, bx) - hw, std::min(ay, by) - hw, std::max(ax, bx) + hw, std::max(ay, by) + hw, colour,
                    shade, outlineWidth, outline);
            }
        } else if (op == "ring") {
            ok = args.size() == 5 && numbers(4, 4);
            if (ok) {
                float cx = X(n[0]), cy = Y(n[1]), r = L(n[2]), hw = L(n[3]) / 2;
                // Radius 30 and width 4 cover distances 28 to 32 from the centre.
                fill([=](float x, float y) { return std::abs(len(x - cx, y - cy) - r) - hw; }, cx - r - hw, cy - r - hw,
                     cx + r + hw, cy + r + hw, colour, shade, outlineWidth, outline);
            }
        } else if (op == "star") {
            ok = args.size() == 6 && numbers(5, 5);
            if (ok) {
                float cx = X(n[0]), cy = Y(n[1]), r1 = L(n[2]), r2 = L(n[3]);
                int points = std::max(2, int(n[4]));
                std::vector<std::pair<float, float>> v;
                for (int k = 0; k < 2 * points; ++k) {
                    // The y axis points down, so -90 degrees puts the first tip at the top.
                    // Corners alternate between r1 and r2 at half the angle between tips: 36
                    // degrees for five points.
                    float a = (rot - 90) * kPi / 180 + float(k) * kPi / float(points);
                    float r = k % 2 == 0 ? r1 : r2;
                    v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
                }
                fill([v](float x, float y) { return polygonDistance(v, x, y); }, cx - r1, cy - r1, cx + r1, cy + r1,
                     colour, shade, outlineWidth, outline);
            }
        } else if (op == "glow") {
            ok = args.size() == 4 && numbers(3, 3);
            if (ok) canvas.glow(X(n[0]), Y(n[1]), L(n[2]), colour);
        } else if (op == "text") {
            ok = args.size() == 5 && numbers(3, 3);
            // Runs before `ok` is tested, so it guards the argument count itself. Size 12 serves
            // only to ask whether a face has the character.
            for (char32_t c : utf8ToUtf32(args.size() == 5 ? args[4] : std::string()))
                if (c != ' ' && !type.render(c, 12).found) {
                    error = "no face has a character of \"" + args[4] + "\" in look " + look.name;
                    return false;
                }
            if (ok) {
                // Text goes through a mask so that the outline can be grown from the complete line
                // and laid beneath it. The height is a percentage of the canvas height and at
                // least 4 pixels.
                std::vector<float> mask(std::size_t(canvas.width()) * std::size_t(canvas.height()), 0.f);
                type.drawCentred(utf8ToUtf32(args[4]), std::max(4, int(Y(n[2]))), X(n[0]), Y(n[1]), canvas.width(),
                                 canvas.height(), mask);
                // dilate takes whole pixels, so the width is rounded; below half a pixel the mask
                // does not grow and the outline lies under the text.
                if (outlineWidth > 0)
                    canvas.fillMask(dilate(mask, canvas.width(), canvas.height(), int(std::lround(outlineWidth))),
                                    outline);
                canvas.fillMask(mask, colour);
            }
        } else {
            error = "unknown step '" + op + "' in look " + look.name;
            return false;
        }
        if (!ok) {
            // Quotes the step with its variables filled in, which shows the values that were
            // refused.
            error = "bad step in look " + look.name + ": " + substitute(raw, vars);
            return false;
        }
    }
    return true;
}

}  // namespace art
