// Animation files and particle files.
//
// Animation lines (after the "anim FILE frames=N [rate=R] [root=NAME]" line):
//   sprite NAME FRAME [parent=P] [pos=X,Y] [anchor=AX,AY] [scale=S] [rot=D] [opacity=O] [z=Z] [visible=0]
//   node NAME [parent=P] [pos=X,Y] [size=W,H] [scale=S] [rot=D] [opacity=O] [z=Z] [visible=0]
//   key NODE FRAME [pos=X,Y] [scale=S|SX,SY] [rot=D] [opacity=O] [frame=SPRITEFRAME] [visible=0|1]
//   wave NODE PROP AMP FROM TO [cycles=C] [step=K] [phase=DEG]
// A wave moves x, y, rot, opacity (added to the node's own value) or scale
// (a factor around it) along a sine over frames FROM..TO, sampled every K
// frames; whole cycles return to the start, so a looped range has no jump.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "Outputs.h"

namespace art {

namespace {

// A full turn in radians. It scales the cycles of a wave and turns its phase from degrees: 90 *
// kTau / 360 is about 1.5708.
constexpr double kTau = 6.283185307179586;

// One node as its line describes it. The tree exists only through parent names. hasAnchor and
// hasSize record that a value was given, while scale, rot, opacity, visible and z are written only
// when they differ from these defaults.
struct NodeDesc {
    std::string name, parent, frame;
    bool sprite = false;
    double x = 0, y = 0, ax = 0.5, ay = 0.5, w = 0, h = 0, scale = 1, rot = 0, opacity = 255;
    bool hasAnchor = false, hasSize = false, visible = true;
    int z = 0;
};

struct Wave {
    std::string prop;
    double amp = 0, phase = 0;
    int from = 0, to = 0, step = 2;
    double cycles = 1;
    // Outside its range a wave adds nothing, so several can be summed at one frame. With amp 10,
    // frames 0 to 20, one cycle and no phase, frame 5 gives 10, frame 10 gives 0 and frame 15
    // gives -10. The last test also keeps the division away from zero.
    double at(int f) const {
        if (f < from || f > to || to <= from) return 0;
        return amp * std::sin(kTau * cycles * double(f - from) / double(to - from) + phase * kTau / 360);
    }
};

// Values stay as the text of the line until the output is written, so explicit keys and keys made
// from waves share one form.
struct Key {
    std::map<std::string, std::string> values;  // pos, scale, rot, opacity, frame, visible
};

// Splits at the first comma. Without one it returns false and leaves a and b untouched, so the
// caller's defaults survive. Text that is no number reads as 0, as atof does.
bool pair(const std::string& text, double& a, double& b) {
    std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    a = std::atof(text.substr(0, comma).c_str());
    b = std::atof(text.substr(comma + 1).c_str());
    return true;
}

// Six significant digits, so 1234.5678 becomes 1234.57. Sines at whole cycles leave remainders
// near 1e-16; these, and negative zero, are written as a plain 0.
std::string num(double v) {
    std::ostringstream s;
    s.precision(6);
    s << (std::abs(v) < 1e-9 ? 0.0 : v);
    return s.str();
}

// Adds the quotes and escapes nothing, so names must not hold a quote or a backslash.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Writes a node and, inside it, its children by recursion. Each call scans the whole list for
// nodes that name this one as parent, so siblings keep the order of their lines. depth only sets
// the indentation.
void writeNode(std::ostringstream& out, const NodeDesc& n, const std::vector<NodeDesc>& all, int depth) {
    const std::string pad(std::size_t(depth) * 2, ' ');
    out << pad << "{\"name\": " << quoted(n.name);
    if (n.sprite) out << ", \"type\": \"sprite\", \"spriteFrame\": " << quoted(n.frame);
    out << ", \"position\": [" << num(n.x) << ", " << num(n.y) << "]";
    if (n.hasAnchor) out << ", \"anchor\": [" << num(n.ax) << ", " << num(n.ay) << "]";
    if (n.hasSize) out << ", \"size\": [" << num(n.w) << ", " << num(n.h) << "]";
    if (n.scale != 1) out << ", \"scale\": " << num(n.scale);
    if (n.rot != 0) out << ", \"rotation\": " << num(n.rot);
    if (n.opacity != 255) out << ", \"opacity\": " << num(n.opacity);
    if (!n.visible) out << ", \"visible\": false";
    if (n.z != 0) out << ", \"z\": " << n.z;
    std::vector<const NodeDesc*> children;
    // Leaving out the node itself stops endless recursion when a node and its parent share a name.
    for (const NodeDesc& c : all)
        if (c.parent == n.name && &c != &n) children.push_back(&c);
    if (!children.empty()) {
        out << ", \"children\": [\n";
        for (std::size_t i = 0; i < children.size(); ++i) {
            writeNode(out, *children[i], all, depth + 1);
            // JSON allows no comma after the last element, so that child gets only the line break.
            out << (i + 1 < children.size() ? ",\n" : "\n");
        }
        out << pad << "]";
    }
    out << "}";
}

}  // namespace

// Works in three passes: the lines fill nodes, keys and waves, the waves are turned into keys, and
// then everything is written as JSON. frameNames belongs to the caller and gains each sprite frame
// named here, even when a later line fails. On false, error starts with the file name.
bool writeAnimation(const std::string& directory, const AnimDescription& anim, std::set<std::string>& frameNames,
                    std::string& error) {
    std::vector<NodeDesc> nodes;
    // The root goes in before any line is read, so nodes without a parent option have something to
    // hang on, and nodes[0] can start the output.
    NodeDesc root;
    root.name = anim.rootName;
    nodes.push_back(root);
    std::map<std::string, std::vector<Wave>> waves;
    std::map<std::string, std::map<int, Key>> keys;
    auto fail = [&](const std::string& what) {
        error = anim.file + ": " + what;
        return false;
    };
    // The pointer leads into the vector and a later push_back may move its elements, so use it at
    // once and don't keep it across lines. The first node of that name wins.
    auto findNode = [&](const std::string& name) -> NodeDesc* {
        for (NodeDesc& n : nodes)
            if (n.name == name) return &n;
        return nullptr;
    };

    for (const std::vector<std::string>& words : anim.lines) {
        // Each line must hold at least one word, as it is read here without a check.
        const std::string& op = words[0];
        if (op == "sprite" || op == "node") {
            if (words.size() < (op == "sprite" ? 3u : 2u)) return fail("short " + op + " line");
            NodeDesc n;
            n.name = words[1];
            n.sprite = op == "sprite";
            if (n.sprite) {
                n.frame = words[2];
                frameNames.insert(n.frame);
            }
            Options o = optionsOf(words, n.sprite ? 3 : 2);
            n.parent = o.count("parent") ? o["parent"] : anim.rootName;
            if (o.count("pos") && !pair(o["pos"], n.x, n.y)) return fail("bad pos of " + n.name);
            if (o.count("anchor")) n.hasAnchor = pair(o["anchor"], n.ax, n.ay);
            if (o.count("size")) n.hasSize = pair(o["size"], n.w, n.h);
            if (o.count("scale")) n.scale = std::atof(o["scale"].c_str());
            if (o.count("rot")) n.rot = std::atof(o["rot"].c_str());
            if (o.count("opacity")) n.opacity = std::atof(o["opacity"].c_str());
            if (o.count("z")) n.z = std::atoi(o["z"].c_str());
            if (o.count("visible")) n.visible = o["visible"] != "0";
            // Checked before the node is added, so a parent has to stand on an earlier line and a
            // new name cannot be its own parent.
            if (!findNode(n.parent)) return fail("unknown parent " + n.parent);
            nodes.push_back(n);
        } else if (op == "key") {
            if (words.size() < 3 || !findNode(words[1])) return fail("bad key line");
            const int frame = std::atoi(words[2].c_str());
            // Frames count from 0, so with frames=30 the last one allowed is 29.
            if (frame < 0 || frame >= anim.frames) return fail("key frame out of range");
            Options o = optionsOf(words, 3);
            for (auto& [k, v] : o) {
                // Several key lines for one node and frame merge here, and the later line wins for
                // the same property. Property names are not checked until the output is built.
                keys[words[1]][frame].values[k] = v;
                if (k == "frame") frameNames.insert(v);
            }
        } else if (op == "wave") {
            if (words.size() < 6 || !findNode(words[1])) return fail("bad wave line");
            Wave w;
            w.prop = words[2];
            w.amp = std::atof(words[3].c_str());
            w.from = std::atoi(words[4].c_str());
            w.to = std::atoi(words[5].c_str());
            Options o = optionsOf(words, 6);
            if (o.count("cycles")) w.cycles = std::atof(o["cycles"].c_str());
            // A step below 1 would keep the sampling loop further down from ever moving on.
            if (o.count("step")) w.step = std::max(1, std::atoi(o["step"].c_str()));
            if (o.count("phase")) w.phase = std::atof(o["phase"].c_str());
            // Both ends are sampled, so the end frame must exist too. The range must not be empty,
            // because the sine divides by its length.
            if (w.to >= anim.frames || w.from < 0 || w.to <= w.from) return fail("wave range out of frames");
            if (w.prop != "x" && w.prop != "y" && w.prop != "rot" && w.prop != "scale" && w.prop != "opacity")
                return fail("unknown wave property " + w.prop);
            waves[words[1]].push_back(w);
        } else {
            return fail("unknown line " + op);
        }
    }

    // Waves become keys, merged with the explicit ones (an explicit key wins).
    for (auto& [name, list] : waves) {
        // Never null, since each wave line was refused unless its node existed. The reference
        // holds because no node is added from here on.
        const NodeDesc& n = *findNode(name);
        std::map<std::string, std::set<int>> framesOf;
        for (const Wave& w : list) {
            // A position key holds both coordinates, so x and y waves share one group and are
            // written together.
            const std::string group = (w.prop == "x" || w.prop == "y") ? "pos" : w.prop;
            // The end frame is added separately because the step may miss it: 0 to 5 in steps of 2
            // gives 0, 2, 4 and 5. The set drops frames that several waves share.
            for (int f = w.from; f < w.to; f += w.step) framesOf[group].insert(f);
            framesOf[group].insert(w.to);
        }
        for (auto& [group, frames] : framesOf)
            for (int f : frames) {
                double dx = 0, dy = 0, d = 0;
                // Each wave of the group is summed at this frame, including those that asked for
                // other frames, so overlapping waves with different steps still combine correctly.
                for (const Wave& w : list) {
                    if (w.prop == "x")
                        dx += w.at(f);
                    else if (w.prop == "y")
                        dy += w.at(f);
                    else if ((w.prop == "rot" && group == "rot") || (w.prop == "scale" && group == "scale") ||
                             (w.prop == "opacity" && group == "opacity"))
                        d += w.at(f);
                }
                // Position, rotation and opacity add to the node's own value, while scale
                // multiplies it: a scale of 0.5 with d = 0.1 gives 0.55. Opacity is held within 0
                // to 255, so 250 + 20 becomes 255.
                std::string value = group == "pos"     ? num(n.x + dx) + "," + num(n.y + dy)
                                    : group == "rot"   ? num(n.rot + d)
                                    : group == "scale" ? num(n.scale * (1 + d))
                                                       : num(std::clamp(n.opacity + d, 0.0, 255.0));
                // The merge works per property: an explicit rot on this frame stays, and a wave's
                // position still joins the same key.
                keys[name][f].values.emplace(group, value);
            }
    }

    // The text is built in memory first, so a bad key property found on the way returns before any
    // file is written.
    std::ostringstream out;
    out << "{\n  \"frameRate\": " << num(anim.rate) << ",\n  \"frameCount\": " << anim.frames << ",\n  \"root\":\n";
    writeNode(out, nodes[0], nodes, 2);
    out << ",\n  \"tracks\": [";
    bool firstTrack = true;
    // Both maps are sorted, so tracks come out by node name and keyframes by rising frame,
    // whatever the order of the lines.
    for (auto& [name, byFrame] : keys) {
        out << (firstTrack ? "\n" : ",\n") << "    {\"node\": " << quoted(name) << ", \"keyframes\": [";
        firstTrack = false;
        bool firstKey = true;
        for (auto& [frame, key] : byFrame) {
            out << (firstKey ? "\n" : ",\n") << "      {\"frame\": " << frame;
            firstKey = false;
            for (auto& [k, v] : key.values) {
                double a = 0, b = 0;
                // Falling through matters for scale: "1.2,0.8" splits and is written as an array,
                // while "1.2" fails the pair test and reaches the branch for a single number.
                if (k == "pos" && pair(v, a, b))
                    out << ", \"position\": [" << num(a) << ", " << num(b) << "]";
                else if (k == "scale" && pair(v, a, b))
                    out << ", \"scale\": [" << num(a) << ", " << num(b) << "]";
                else if (k == "scale")
                    out << ", \"scale\": " << num(std::atof(v.c_str()));
                else if (k == "rot")
                    out << ", \"rotation\": " << num(std::atof(v.c_str()));
                else if (k == "opacity")
                    out << ", \"opacity\": " << num(std::atof(v.c_str()));
                else if (k == "frame")
                    out << ", \"spriteFrame\": " << quoted(v);
                else if (k == "visible")
                    out << ", \"visible\": " << (v == "0" ? "false" : "true");
                else
                    return fail("unknown key property " + k);
            }
            out << "}";
        }
        out << "\n    ]}";
    }
    out << "\n  ]\n}\n";
    if (!writeText(directory + "/" + anim.file, out.str())) return fail("cannot write");
    return true;
}

// Values are settled in layers: the defaults, then the preset, then the options, each overriding
// the one before. The emission rate is derived last, and the result is written as an XML property
// list.
bool writeParticle(const std::string& directory, const std::string& file, const std::string& preset,
                   const Options& options, std::string& error) {
    // The keys of the usual particle property list, from the preset.
    std::map<std::string, double> k = {{"maxParticles", 40},
                                       {"angle", 90},
                                       {"angleVariance", 360},
                                       {"duration", -1},
                                       {"blendFuncSource", 770},
                                       {"blendFuncDestination", 1},
                                       {"emitterType", 0},
                                       {"startColorRed", 1},
                                       {"startColorGreen", 1},
                                       {"startColorBlue", 1},
                                       {"startColorAlpha", 1},
                                       {"startColorVarianceRed", 0},
                                       {"startColorVarianceGreen", 0},
                                       {"startColorVarianceBlue", 0},
                                       {"startColorVarianceAlpha", 0},
                                       {"finishColorRed", 1},
                                       {"finishColorGreen", 1},
                                       {"finishColorBlue", 1},
                                       {"finishColorAlpha", 0},
                                       {"finishColorVarianceRed", 0},
                                       {"finishColorVarianceGreen", 0},
                                       {"finishColorVarianceBlue", 0},
                                       {"finishColorVarianceAlpha", 0},
                                       {"startParticleSize", 24},
                                       {"startParticleSizeVariance", 8},
                                       {"finishParticleSize", 6},
                                       {"finishParticleSizeVariance", 2},
                                       {"sourcePositionx", 0},
                                       {"sourcePositiony", 0},
                                       {"sourcePositionVariancex", 0},
                                       {"sourcePositionVariancey", 0},
                                       {"rotationStart", 0},
                                       {"rotationStartVariance", 180},
                                       {"rotationEnd", 0},
                                       {"rotationEndVariance", 180},
                                       {"gravityx", 0},
                                       {"gravityy", 0},
                                       {"speed", 150},
                                       {"speedVariance", 50},
                                       {"radialAcceleration", 0},
                                       {"radialAccelVariance", 0},
                                       {"tangentialAcceleration", 0},
                                       {"tangentialAccelVariance", 0},
                                       {"particleLifespan", 0.6},
                                       {"particleLifespanVariance", 0.2},
                                       {"maxRadius", 0},
                                       {"maxRadiusVariance", 0},
                                       {"minRadius", 0},
                                       {"minRadiusVariance", 0},
                                       {"rotatePerSecond", 0},
                                       {"rotatePerSecondVariance", 0}};
    // A preset sets only what differs from the defaults above, so changing a default also changes
    // each preset that doesn't name that key.
    if (preset == "burst") {  // one puff of pieces flying apart and falling
        k["maxParticles"] = 36, k["duration"] = 0.1, k["speed"] = 420, k["speedVariance"] = 160;
        k["gravityy"] = -600, k["particleLifespan"] = 0.5, k["startParticleSize"] = 30;
    } else if (preset == "sparkle") {  // twinkles around the emitter, without end
        k["maxParticles"] = 60, k["speed"] = 60, k["speedVariance"] = 40, k["sourcePositionVariancex"] = 90;
        k["sourcePositionVariancey"] = 90, k["particleLifespan"] = 0.9, k["startParticleSize"] = 28;
        k["finishParticleSize"] = 0;
    } else if (preset == "spray") {  // drops sprayed to one side, falling
        // Directions spread from 175 to 225 degrees, which is 200 plus or minus 25.
        k["maxParticles"] = 80, k["angle"] = 200, k["angleVariance"] = 25, k["speed"] = 520;
        k["speedVariance"] = 120, k["gravityy"] = -900, k["particleLifespan"] = 0.8, k["startParticleSize"] = 26;
    } else if (preset == "rain") {  // coins dropping from above, without end
        // The pieces start 90 above the emitter and head down, between 260 and 280 degrees. A
        // finish alpha of 1 overrides the default fade to 0.
        k["maxParticles"] = 24, k["angle"] = 270, k["angleVariance"] = 10, k["speed"] = 120;
        k["speedVariance"] = 30, k["sourcePositionVariancex"] = 60, k["sourcePositiony"] = 90;
        k["gravityy"] = -200, k["particleLifespan"] = 1.2, k["startParticleSize"] = 30;
        k["finishParticleSize"] = 26, k["finishColorAlpha"] = 1, k["blendFuncDestination"] = 771;
    } else {
        error = file + ": unknown particle preset " + preset;
        return false;
    }
    // The texture is text, so it is kept apart from the numeric map and written after it.
    std::string texture = "p-dot.png";
    for (const auto& [name, value] : options) {
        if (name == "texture") {
            texture = value;
        } else if (name == "colour") {
            // Channels are given as 0 to 255 and stored as 0 to 1, so "255,128,0" becomes 1, about
            // 0.502 and 0. Start and finish get the same colour, which leaves only alpha to change
            // over a particle's life.
            double c[3] = {1, 1, 1};
            std::istringstream in(value);
            char comma = 0;
            in >> c[0] >> comma >> c[1] >> comma >> c[2];
            k["startColorRed"] = k["finishColorRed"] = c[0] / 255;
            k["startColorGreen"] = k["finishColorGreen"] = c[1] / 255;
            k["startColorBlue"] = k["finishColorBlue"] = c[2] / 255;
        } else if (k.count(name)) {
            // Only keys already in the map are accepted, so a misspelt name ends in the error
            // below. emissionRate is not there yet and so cannot be set by an option.
            k[name] = std::atof(value.c_str());
        } else {
            error = file + ": unknown particle key " + name;
            return false;
        }
    }
    // Computed after the options so that it follows their values. It replaces particles as fast as
    // they die: 24 with a life of 1.2 gives 20 per second. The floor of 0.05 keeps a life of 0
    // from dividing by zero.
    k["emissionRate"] = k["maxParticles"] / std::max(0.05, k["particleLifespan"]);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [name, value] : k) {
        // Counts and mode numbers go out as integers, the rest as reals. rfind with position 0 is
        // a prefix test that matches both blendFunc keys. A fractional maxParticles is rounded
        // only here, after the rate was taken from it.
        const bool whole = name == "maxParticles" || name == "emitterType" || name.rfind("blendFunc", 0) == 0;
        if (whole)
            out << "  <key>" << name << "</key>\n  <integer>" << std::lround(value) << "</integer>\n";
        else
            out << "  <key>" << name << "</key>\n  <real>" << num(value) << "</real>\n";
    }
    out << "  <key>textureFileName</key>\n  <string>" << texture << "</string>\n</dict>\n</plist>\n";
    if (!writeText(directory + "/" + file, out.str())) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace art
