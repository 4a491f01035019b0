/*
 * Records drawing calls as vertices and commands, and plays them through OpenGL ES 2 when the
 * frame ends. Shapes become premultiplied triangles in target pixels and go to add, which joins
 * neighbours of equal state into one batch; flush turns the batch into a Draw command, and clears
 * and stencil steps flush first to keep the order. endFrame can skip a frame that hashes like the
 * one before, and then drops uploads nobody else holds. makeContextObjects must succeed before
 * anything is recorded, and drawOffscreen nests a whole frame inside the one being recorded.
 */
#include "engine/render/gles/GlesRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Canvas.h"
#include "engine/render/gles/Polygons.h"
#include "engine/scene/Node.h"

#ifndef GL_DEPTH24_STENCIL8_OES
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

namespace engine {

using BlendKind = Renderer::BlendKind;

namespace {

constexpr int kAtlasSize = 1024;
constexpr int kAtlasPages = 4;
constexpr int kPackedLimit = 128;  // glyph masks up to this size in both directions share the atlas
constexpr int kStencilBits = 8;

const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_uv;
attribute vec4 a_colour;
uniform vec4 u_projection;
varying vec2 v_uv;
varying vec4 v_colour;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_uv = a_uv;
    v_colour = a_colour;
}
)";

// SHADING 0: picture times colour; 1: colour times the picture's alpha (glyph
// masks); 2: colour alone; 3: a soft dot, whose alpha falls as (1 - d^2)^2 from
// its centre (v_uv runs from -1 to 1 across it). With THRESHOLD (a stencil
// being drawn) only fragments whose alpha (0..255) exceeds u_threshold count.
// Each combination is a program of its own, so that no fragment pays for the
// branches it does not take.
const char* const kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform float u_threshold;
varying vec2 v_uv;
varying vec4 v_colour;
void main() {
#if SHADING == 0
    vec4 colour = texture2D(u_texture, v_uv) * v_colour;
#elif SHADING == 1
    vec4 colour = v_colour * texture2D(u_texture, v_uv).a;
#elif SHADING == 2
    vec4 colour = v_colour;
#else
    float d2 = dot(v_uv, v_uv);
    float k = d2 >= 1.0 ? 0.0 : (1.0 - d2) * (1.0 - d2);
    vec4 colour = v_colour * k;
#endif
#if THRESHOLD
    if (colour.a * 255.0 <= u_threshold + 0.5) discard;
#endif
    gl_FragColor = colour;
}
)";

// Fixed locations, bound in each program before linking, let play set the vertex pointers once for
// all programs.
enum Attribute : GLuint { kPosition = 0, kUv = 1, kColour = 2 };

// Rounded c * a / 255 without a division. For c = 200, a = 128: 25600 + 128 = 25728, plus its
// upper part 100 is 25828, and the shift gives 100; alpha 255 returns c unchanged.
inline uint8_t premul(uint8_t c, uint8_t a) {
    const uint32_t t = uint32_t(c) * uint32_t(a) + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

GlesRenderer::Vertex vertex(const Vec2& p, const Color4B& straight, float u = 0.f, float v = 0.f) {
    return GlesRenderer::Vertex{p.x, p.y, u, v,
                                {premul(straight.r, straight.a), premul(straight.g, straight.a),
                                 premul(straight.b, straight.a), straight.a}};
}

std::vector<GlesRenderer::Vertex> triangulated(const std::vector<GlesRenderer::Vertex>& polygon) {
    std::vector<Vec2> points;
    points.reserve(polygon.size());
    for (const GlesRenderer::Vertex& v : polygon) points.emplace_back(v.x, v.y);
    std::vector<GlesRenderer::Vertex> out;
    for (int index : triangulate(points)) out.push_back(polygon[std::size_t(index)]);
    return out;
}

std::vector<uint8_t> premultiplied(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out(pixels.size());
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const uint8_t a = pixels[i + 3];
        out[i] = premul(pixels[i], a);
        out[i + 1] = premul(pixels[i + 1], a);
        out[i + 2] = premul(pixels[i + 2], a);
        out[i + 3] = a;
    }
    return out;
}

// Clamping and filters without mipmaps are required here: OpenGL ES 2 does not otherwise sample a
// texture whose sides are not powers of two. The new texture stays bound.
GLuint makeTexture(int w, int h, const void* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return name;
}

GLuint compile(GLenum type, const std::string& prefix, const char* source, std::string* error) {
    const GLuint shader = glCreateShader(type);
    const char* parts[2] = {prefix.c_str(), source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    if (error) *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(shader);
    return 0;
}

void setBlend(BlendKind kind) {
    switch (kind) {
        case BlendKind::Normal: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
        case BlendKind::Additive: glBlendFunc(GL_ONE, GL_ONE); break;
        case BlendKind::Multiply:
            // Source times target plus target times (1 - source alpha): an opaque 0.5 over 0.8
            // gives 0.4, and a fully clear source leaves the target as it was.
            glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendKind::Screen:
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendKind::Replace: glBlendFunc(GL_ONE, GL_ZERO); break;
        case BlendKind::Erase: glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA); break;
    }
}

}  // namespace

// ---- the context ----------------------------------------------------------------

GlesRenderer::GlesRenderer() = default;

// Needs the context that made the objects to be current. If forgetContext ran after a lost
// context, the names are already zero and nothing is deleted here.
GlesRenderer::~GlesRenderer() { deleteObjects(); }

// Old names are forgotten, not deleted: in a new context they could belong to other objects. A
// failure at any program deletes those already built and leaves the renderer not ready, so later
// drawing calls record nothing.
bool GlesRenderer::makeContextObjects(std::string* error) {
    forgetContext();
    for (int shading = 0; shading < kShadings; ++shading) {
        for (int threshold = 0; threshold < 2; ++threshold) {
            const std::string prefix =
                "#define SHADING " + std::to_string(shading) + "\n#define THRESHOLD " + std::to_string(threshold) + "\n";
            const GLuint vs = compile(GL_VERTEX_SHADER, "", kVertexShader, error);
            const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, prefix, kFragmentShader, error) : 0;
            if (!fs) {
                if (vs) glDeleteShader(vs);
                deleteObjects();
                return false;
            }
            const GLuint program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glBindAttribLocation(program, kPosition, "a_position");
            glBindAttribLocation(program, kUv, "a_uv");
            glBindAttribLocation(program, kColour, "a_colour");
            glLinkProgram(program);
            glDeleteShader(vs);
            glDeleteShader(fs);
            GLint linked = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (linked != GL_TRUE) {
                char log[1024] = {};
                glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
                if (error) *error = std::string("shader program: ") + log;
                glDeleteProgram(program);
                deleteObjects();
                return false;
            }
            Program& p = _programs[shading][threshold];
            p.name = program;
            p.projection = glGetUniformLocation(program, "u_projection");
            p.threshold = glGetUniformLocation(program, "u_threshold");
            glUseProgram(program);
            // Uniforms belong to the program in use. Shadings that sample no picture have location
            // -1 here, which GL ignores.
            glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        }
    }
    glGenBuffers(1, &_buffer);
    const uint8_t white[4] = {255, 255, 255, 255};
    _white = makeTexture(1, 1, white);
    _ready = true;
    return true;
}

// Makes no GL calls, so it also serves when the context is already gone. Pictures upload again at
// their next use, and the redraw flag makes the next frame play even with an equal hash.
void GlesRenderer::forgetContext() {
    _ready = false;
    for (auto& row : _programs)
        for (Program& p : row) p = Program{};
    _current = nullptr;
    _buffer = 0;
    _white = 0;
    _uploads.clear();
    _atlas.clear();
    _commands.clear();
    _vertices.clear();
    _batchStart = 0;
    _clips.clear();
    _inStencil = false;
    _redraw = true;
}

void GlesRenderer::deleteObjects() {
    for (auto& [key, entry] : _uploads)
        if (!entry.packed && entry.name) glDeleteTextures(1, &entry.name);
    // Packed uploads share the page's name, so the texture is deleted once here and not per
    // picture.
    for (AtlasPage& page : _atlas) glDeleteTextures(1, &page.name);
    if (_white) glDeleteTextures(1, &_white);
    if (_buffer) glDeleteBuffers(1, &_buffer);
    for (auto& row : _programs)
        for (Program& p : row)
            if (p.name) glDeleteProgram(p.name);
    forgetContext();
}

// ---- frames ---------------------------------------------------------------------

void GlesRenderer::applyProjection() {
    // Programs take the frame's projection when next used.
    ++_frameSerial;
    _current = nullptr;
}

// Uniform values stay with a program, so the projection is set at its first use after each new
// frame serial. An empty target is left out, as the scale would divide by zero.
void GlesRenderer::use(Program& program) {
    if (&program != _current) {
        glUseProgram(program.name);
        _current = &program;
    }
    if (program.serial == _frameSerial || _width <= 0 || _height <= 0) return;
    program.serial = _frameSerial;
    // For a target 800 x 600, x = 800 gives 800 * 2 / 800 - 1 = 1; y = 0 gives 1 on screen, the
    // top, and -1 off screen, the first row read.
    const float sx = 2.f / float(_width), sy = 2.f / float(_height);
    // On screen the target's top row is the framebuffer's top; off screen it is
    // the picture's first row, so that it reads back in order.
    if (_offscreen)
        glUniform4f(program.projection, sx, sy, -1.f, -1.f);
    else
        glUniform4f(program.projection, sx, -sy, -1.f, 1.f);
}

// Only stores the frame's geometry and empties the recording; GL is not touched until play. Width
// and height span the coordinates shapes are given in, the viewport is where they land in the
// framebuffer.
void GlesRenderer::beginFrame(int width, int height, int vx, int vy, int vw, int vh, bool clearAround) {
    if (!isReady()) return;
    _clearAround = clearAround;
    _width = width;
    _height = height;
    _viewport[0] = vx;
    _viewport[1] = vy;
    _viewport[2] = vw;
    _viewport[3] = vh;
    _batches = 0;
    _clips.clear();
    _inStencil = false;
    _commands.clear();
    _vertices.clear();
    _batchStart = 0;
}

// Frames with equal commands and vertices hash alike. Picture contents are not hashed, only
// texture names, which is why uploading sets the redraw flag.
uint64_t GlesRenderer::frameHash() const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&h](const void* data, std::size_t size) {
        const auto* b = static_cast<const uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const int frame[8] = {_width,       _height,      _viewport[0],       _viewport[1],
                          _viewport[2], _viewport[3], _offscreen ? 1 : 0, _clearAround ? 1 : 0};
    mix(frame, sizeof frame);
    // Fields are mixed one by one, since padding bytes inside a struct may differ between equal
    // commands.
    for (const Command& c : _commands) {
        const uint32_t words[10] = {uint32_t(c.kind), uint32_t(c.shading), uint32_t(c.blend), uint32_t(c.opaque),
                                    uint32_t(c.colourOn), c.texture, c.bit, c.ref, c.mask, c.first};
        mix(words, sizeof words);
        mix(&c.count, sizeof c.count);
        mix(&c.threshold, sizeof c.threshold);
        mix(c.rgba, sizeof c.rgba);
    }
    for (const Vertex& v : _vertices) {
        // Reads x, y, u and v in one go, so these four must stay adjacent in Vertex.
        mix(&v.x, sizeof(float) * 4);
        mix(v.rgba, sizeof v.rgba);
    }
    return h;
}

// Sets the GL state it depends on from scratch, because the host or an off-screen picture may have
// changed it between frames.
void GlesRenderer::play() {
    // glClear obeys the colour mask, so the mask is opened before the first clear.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (_clearAround) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
    // glClear ignores the viewport but obeys the scissor, which keeps the recorded clears inside
    // the frame's own area.
    glEnable(GL_SCISSOR_TEST);
    glScissor(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glActiveTexture(GL_TEXTURE0);
    applyProjection();
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    if (!_vertices.empty()) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_vertices.size() * sizeof(Vertex)), _vertices.data(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(kPosition);
        glEnableVertexAttribArray(kUv);
        glEnableVertexAttribArray(kColour);
        glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, u)));
        glVertexAttribPointer(kColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, rgba)));
    }
    for (const Command& c : _commands) {
        switch (c.kind) {
            case Command::Kind::Draw: {
                // A negative threshold means no alpha test, so the program without the discard
                // runs.
                const bool threshold = c.threshold >= 0.f;
                Program& program = _programs[int(c.shading)][threshold ? 1 : 0];
                use(program);
                if (threshold) glUniform1f(program.threshold, c.threshold);
                if (c.shading == Shading::Texture || c.shading == Shading::Coverage) glBindTexture(GL_TEXTURE_2D, c.texture);
                if (c.opaque) {
                    glDisable(GL_BLEND);
                } else {
                    glEnable(GL_BLEND);
                    setBlend(c.blend);
                }
                glDrawArrays(GL_TRIANGLES, GLint(c.first), GLsizei(c.count));
                break;
            }
            case Command::Kind::Clear:
                glClearColor(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
                glClear(GL_COLOR_BUFFER_BIT);
                break;
            case Command::Kind::StencilBegin:
                glEnable(GL_STENCIL_TEST);
                // The write mask confines the clear and the marks to this level's bit, so the
                // outer levels' shapes survive.
                glStencilMask(c.bit);
                glClearStencil(0);
                if (c.bit) glClear(GL_STENCIL_BUFFER_BIT);
                // A fragment that is not discarded writes 0xFF through the mask, setting this
                // level's bit. Outer clips are not tested here; StencilApply compares the levels
                // together.
                glStencilFunc(GL_ALWAYS, 0xFF, c.bit);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                break;
            case Command::Kind::StencilApply:
                if (c.colourOn) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                if (c.mask == 0) {
                    glDisable(GL_STENCIL_TEST);
                } else {
                    glEnable(GL_STENCIL_TEST);
                    glStencilMask(0);
                    // A pixel passes when its bits under the mask equal ref; the zero write mask
                    // keeps the shapes unchanged while content is drawn.
                    glStencilFunc(GL_EQUAL, GLint(c.ref), c.mask);
                    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                }
                break;
        }
    }
}

// Returns whether the frame was played. With skipping on, a frame with the hash of the one before
// is left out, unless the redraw flag is set.
bool GlesRenderer::endFrame() {
    if (!isReady()) return false;
    flush();
    _lastBatches = _batches;
    bool draw = true;
    if (_skipUnchanged) {
        const uint64_t hash = frameHash();
        draw = _redraw || hash != _lastFrameHash;
        _lastFrameHash = hash;
    }
    _redraw = false;
    if (draw) play();
    _commands.clear();
    _vertices.clear();
    _batchStart = 0;
    // A count of one means this cache holds the last reference. Textures are deleted after play,
    // because the commands name them. The reference also keeps the address, used as the key, from
    // passing to another picture while its entry lives.
    for (auto it = _uploads.begin(); it != _uploads.end();) {
        if (it->second.owner->getReferenceCount() <= 1) {
            if (!it->second.packed && it->second.name) glDeleteTextures(1, &it->second.name);
            it = _uploads.erase(it);
        } else {
            ++it;
        }
    }
    return draw;
}

std::vector<uint8_t> GlesRenderer::readFrame() const {
    const int w = _viewport[2], h = _viewport[3];
    std::vector<uint8_t> pixels(std::size_t(std::max(0, w)) * std::size_t(std::max(0, h)) * 4);
    if (pixels.empty()) return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(_viewport[0], _viewport[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads the bottom row first. On screen the rows are swapped end for end: with five rows, 0
    // and 4, then 1 and 3, while row 2 stays. Off screen the projection already put the first row
    // at the bottom.
    if (!_offscreen) {
        const std::size_t row = std::size_t(w) * 4;
        std::vector<uint8_t> swap(row);
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* a = pixels.data() + std::size_t(y) * row;
            uint8_t* b = pixels.data() + std::size_t(h - 1 - y) * row;
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
    }
    return pixels;
}

// ---- pictures -------------------------------------------------------------------

void GlesRenderer::dropAtlas() {
    flush();
    _redraw = true;
    for (auto it = _uploads.begin(); it != _uploads.end();) {
        if (it->second.packed)
            it = _uploads.erase(it);
        else
            ++it;
    }
    for (AtlasPage& page : _atlas) glDeleteTextures(1, &page.name);
    _atlas.clear();
}

// Places the picture on the current shelf of the first page with room: shelves fill from left to
// right, and a new one starts under the tallest picture of the last. Pictures within kPackedLimit,
// as upload ensures, fit an empty page.
bool GlesRenderer::pack(Texture2D* texture, Uploaded& entry) {
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    // A texel of clear space all round, so that smoothing never reads a neighbour.
    const int cw = w + 2, ch = h + 2;
    AtlasPage* page = nullptr;
    for (AtlasPage& p : _atlas) {
        // With shelfX at 900, a picture 128 wide needs 130 and would end at 1030, so the next
        // shelf begins.
        if (p.shelfX + cw > kAtlasSize) {
            p.shelfY += p.shelfHeight;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfY + ch <= kAtlasSize) {
            page = &p;
            break;
        }
    }
    if (!page) {
        if (int(_atlas.size()) >= kAtlasPages) dropAtlas();
        // Storage made without data has undefined contents, and the borders must be clear.
        const std::vector<uint8_t> empty(std::size_t(kAtlasSize) * kAtlasSize * 4, 0);
        _atlas.push_back(AtlasPage{makeTexture(kAtlasSize, kAtlasSize, empty.data())});
        page = &_atlas.back();
    }
    const int x = page->shelfX + 1, y = page->shelfY + 1;
    const std::vector<uint8_t> texels = premultiplied(texture->getPixels());
    glBindTexture(GL_TEXTURE_2D, page->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    page->shelfX += cw;
    page->shelfHeight = std::max(page->shelfHeight, ch);
    entry.name = page->name;
    entry.packed = true;
    // For x = 1 and w = 100, the middle of the picture lies at 1/1024 + 0.5 * 100/1024 = 51/1024.
    entry.u0 = float(x) / float(kAtlasSize);
    entry.v0 = float(y) / float(kAtlasSize);
    entry.su = float(w) / float(kAtlasSize);
    entry.sv = float(h) / float(kAtlasSize);
    return true;
}

// Keyed by the texture object, whose pixels are read when its entry is made. Pictures that cannot
// be uploaded are kept with name 0, so later calls return null without trying again.
const GlesRenderer::Uploaded* GlesRenderer::upload(Texture2D* texture, bool coverage) {
    if (!texture) return nullptr;
    auto found = _uploads.find(texture);
    if (found != _uploads.end()) return found->second.name ? &found->second : nullptr;
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    const std::vector<uint8_t>& pixels = texture->getPixels();
    Uploaded entry;
    entry.owner = texture;
    _redraw = true;  // a new picture, perhaps under a name used before
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (w > 0 && h > 0 && w <= limit && h <= limit && pixels.size() >= std::size_t(w) * std::size_t(h) * 4) {
        if (coverage && w <= kPackedLimit && h <= kPackedLimit) {
            pack(texture, entry);
        } else {
            entry.name = makeTexture(w, h, premultiplied(pixels).data());
        }
        // Stops at the first alpha below 255; a picture opaque throughout can be drawn without
        // blending.
        entry.opaque = true;
        for (std::size_t i = 3; i < std::size_t(w) * std::size_t(h) * 4 && entry.opaque; i += 4)
            entry.opaque = pixels[i] == 255;
    }
    Uploaded& stored = _uploads.emplace(texture, std::move(entry)).first->second;
    return stored.name ? &stored : nullptr;
}

// ---- batches --------------------------------------------------------------------

void GlesRenderer::add(unsigned texture, Shading shading, const BlendFunc& blend,
                       const std::vector<Vertex>& triangles, bool opaque) {
    if (triangles.empty() || !isReady()) return;
    // While a stencil is drawn only coverage counts, so every blend is one.
    const BlendKind kind = _inStencil ? BlendKind::Normal : Renderer::blendKind(blend);
    // Opaque pixels laid over replace what they cover: no need to read it.
    opaque = opaque && !_inStencil && (kind == BlendKind::Normal || kind == BlendKind::Replace);
    // Calls without a picture pass 0, and the white texture stands in as their part of the batch
    // key.
    if (!texture) texture = _white;
    // A batch ends when any part of its state changes. Two glyphs in a row from the same atlas
    // page, with the same blend, become one draw.
    if (texture != _batchTexture || shading != _batchShading || kind != _batchBlend || opaque != _batchOpaque) {
        flush();
        _batchTexture = texture;
        _batchShading = shading;
        _batchBlend = kind;
        _batchOpaque = opaque;
    }
    _vertices.insert(_vertices.end(), triangles.begin(), triangles.end());
}

// Turns the vertices since _batchStart into one Draw: with the start at 6 and 18 stored, first is
// 6 and count 12. It reads the batch fields and the stencil state, so callers run it before
// changing either.
void GlesRenderer::flush() {
    if (_vertices.size() <= _batchStart) return;
    Command c;
    c.kind = Command::Kind::Draw;
    c.texture = _batchTexture;
    c.shading = _batchShading;
    c.blend = _batchBlend;
    c.opaque = _batchOpaque;
    c.threshold = _inStencil ? _stencilThreshold : -1.f;
    c.first = uint32_t(_batchStart);
    c.count = uint32_t(_vertices.size() - _batchStart);
    _commands.push_back(c);
    _batchStart = _vertices.size();
    ++_batches;
}

// ---- drawing calls --------------------------------------------------------------

void GlesRenderer::clear(const Color4B& color) {
    if (!isReady()) return;
    flush();
    Command c;
    c.kind = Command::Kind::Clear;
    // The framebuffer holds premultiplied colour, so the clear colour is converted too.
    c.rgba[0] = float(premul(color.r, color.a)) / 255.f;
    c.rgba[1] = float(premul(color.g, color.a)) / 255.f;
    c.rgba[2] = float(premul(color.b, color.a)) / 255.f;
    c.rgba[3] = float(color.a) / 255.f;
    _commands.push_back(c);
}

void GlesRenderer::drawTexture(const Renderer::TextureQuad& q, const AffineTransform& t) {
    if (q.quad.size.width == 0.f || q.quad.size.height == 0.f) return;
    // Inside a stencil even alpha 0 can count: with the threshold off, whatever is drawn marks its
    // bit.
    if (!_inStencil && q.color.a == 0) return;
    const Uploaded* picture = upload(q.texture, q.alphaOnly);
    if (!picture) return;
    const float tw = float(q.texture->getPixelsWide()), th = float(q.texture->getPixelsHigh());
    const AffineTransform toTexel = Renderer::quadToTexel(q);
    std::vector<Vec2> corners;
    // A clip polygon replaces the rectangle's corners and passes through the same mapping, so the
    // picture keeps its place and only the outline changes.
    if (q.clip && q.clipCount >= 3) {
        corners.assign(q.clip, q.clip + q.clipCount);
    } else {
        const Rect& r = q.quad;
        corners = {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()}, {r.getMaxX(), r.getMaxY()},
                   {r.getMinX(), r.getMaxY()}};
    }
    // A picture shown texel for pixel is moved by less than half a pixel so that
    // texel centres fall on pixel centres: smoothing then changes nothing, and
    // each pixel shows the texel the software renderer picks for it.
    Vec2 snap = Vec2::ZERO;
    const AffineTransform texelToTarget = t * toTexel.inverse();
    auto near = [](float v, float target) { return std::fabs(v - target) < 1e-3f; };
    if (near(std::fabs(texelToTarget.a), 1.f) && near(std::fabs(texelToTarget.d), 1.f) && near(texelToTarget.b, 0.f) &&
        near(texelToTarget.c, 0.f)) {
        // Where texel coordinate 0 lands, moved to the pixel edge whose texels
        // the software renderer's nearest pick shows (ties go its way too).
        const Vec2 origin = texelToTarget.apply(Vec2::ZERO);
        // An edge at 10.3 moves to 10. At 10.5 a forward axis gives ceil(10.0) = 10 and a mirrored
        // one floor(11.0) = 11.
        auto edge = [](float at, bool forwards) { return forwards ? std::ceil(at - 0.5f) : std::floor(at + 0.5f); };
        snap = Vec2(edge(origin.x, texelToTarget.a > 0.f) - origin.x, edge(origin.y, texelToTarget.d > 0.f) - origin.y);
    }
    std::vector<Vertex> polygon;
    polygon.reserve(corners.size());
    for (const Vec2& p : corners) {
        const Vec2 texel = toTexel.apply(p);
        // The shift moves the corner on the target but not the texel shown there. The texel
        // becomes a share of the picture, then a position within the picture's part of the
        // texture.
        polygon.push_back(vertex(t.apply(p) + snap, q.color, picture->u0 + texel.x / tw * picture->su,
                                 picture->v0 + texel.y / th * picture->sv));
    }
    add(picture->name, q.alphaOnly ? Shading::Coverage : Shading::Texture, q.blend, triangulated(polygon),
        picture->opaque && !q.alphaOnly && q.color.a == 255);
}

// Fully transparent colours are skipped except where they can have an effect: in a stencil, and
// with Replace, which writes the transparent pixels.
void GlesRenderer::fillPolygon(const Vec2* points, int count, const AffineTransform& t, const Color4B& color,
                               const BlendFunc& blend) {
    if (count < 3 || (!_inStencil && color.a == 0 && Renderer::blendKind(blend) != BlendKind::Replace)) return;
    std::vector<Vertex> polygon;
    polygon.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) polygon.push_back(vertex(t.apply(points[i]), color));
    add(0, Shading::Colour, blend, triangulated(polygon), color.a == 255);
}

// gradientPieces cuts the rectangle into pieces whose points carry their share of the way between
// the two colours; GL then blends evenly between the vertices. The pieces are added together as
// one triangle list.
void GlesRenderer::fillLinearGradient(const Rect& r, const AffineTransform& t, const Vec2& direction, float start,
                                      float end, const Color4B& from, const Color4B& to, const BlendFunc& blend) {
    std::vector<Vertex> triangles;
    for (const GradientPiece& piece : gradientPieces(r, direction, start, end)) {
        std::vector<Vertex> polygon;
        for (const GradientPiece::Point& p : piece.points) {
            const float k = std::clamp(p.share, 0.f, 1.f);
            // Mixes straight colours, rounded: 0 to 255 at k = 0.5 is 127.5, stored as 128.
            // Premultiplying follows in vertex.
            auto mix = [k](uint8_t a, uint8_t b) { return uint8_t(std::lround(float(a) + (float(b) - float(a)) * k)); };
            polygon.push_back(
                vertex(t.apply(p.point), Color4B(mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a))));
        }
        const std::vector<Vertex> part = triangulated(polygon);
        triangles.insert(triangles.end(), part.begin(), part.end());
    }
    add(0, Shading::Colour, blend, triangles);
}

void GlesRenderer::fillSoftDot(const Vec2& centre, float radius, const AffineTransform& t, const Color4B& color,
                               const BlendFunc& blend) {
    if (radius <= 0.f || (!_inStencil && color.a == 0)) return;
    const Vec2 c = t.apply(centre);
    // The square root of the area scale: a stretch of 2 by 8 has determinant 16, so the radius
    // grows by 4 and the dot stays round.
    const float r = radius * std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    if (r <= 0.f) return;
    const Vertex a = vertex(Vec2(c.x - r, c.y - r), color, -1.f, -1.f);
    const Vertex b = vertex(Vec2(c.x + r, c.y - r), color, 1.f, -1.f);
    const Vertex d = vertex(Vec2(c.x + r, c.y + r), color, 1.f, 1.f);
    const Vertex e = vertex(Vec2(c.x - r, c.y + r), color, -1.f, 1.f);
    add(0, Shading::SoftDot, blend, {a, b, d, a, d, e});
}

// ---- clipping -------------------------------------------------------------------

void GlesRenderer::stencilState(unsigned* ref, unsigned* mask) const {
    *ref = *mask = 0;
    // With bit 1 plain and bit 2 inverted, mask is 3 and ref is 1: content shows where the first
    // shape was drawn and the second was not. Levels without a bit add nothing.
    for (const Clip& clip : _clips) {
        *mask |= clip.bit;
        if (!clip.inverted) *ref |= clip.bit;
    }
}

// Opens a nesting level: draw the shape, call endStencil, draw the clipped content, call
// popStencil. Flushing comes first so that earlier shapes are not recorded as part of the stencil.
void GlesRenderer::beginStencil(float alphaThreshold) {
    if (!isReady()) return;
    flush();
    Clip clip;
    // Levels past the stencil's bits do not clip.
    if (int(_clips.size()) < kStencilBits) clip.bit = 1u << _clips.size();
    // Pushed even without a bit, so that each popStencil still removes its own level.
    _clips.push_back(clip);
    Command c;
    c.kind = Command::Kind::StencilBegin;
    c.bit = clip.bit;
    _commands.push_back(c);
    _inStencil = true;
    // 0.5 becomes floor(127.5) = 127, and the shader then keeps alpha from 128 up. One or more
    // gives -1, which turns the test off.
    _stencilThreshold = alphaThreshold >= 1.f ? -1.f : std::clamp(std::floor(alphaThreshold * 255.f), 0.f, 255.f);
}

void GlesRenderer::endStencil(bool inverted) {
    if (!isReady() || _clips.empty()) return;
    // Runs before _inStencil is cleared, so that the shape's last batch still gets the threshold.
    flush();
    _inStencil = false;
    _clips.back().inverted = inverted;
    Command c;
    c.kind = Command::Kind::StencilApply;
    c.colourOn = true;
    stencilState(&c.ref, &c.mask);
    _commands.push_back(c);
}

// Returns to the clips still open. The removed level's bit stays in the buffer; the next
// beginStencil at that depth clears it.
void GlesRenderer::popStencil() {
    if (!isReady() || _clips.empty()) return;
    flush();
    _clips.pop_back();
    Command c;
    c.kind = Command::Kind::StencilApply;
    stencilState(&c.ref, &c.mask);
    _commands.push_back(c);
}

// ---- off-screen pictures --------------------------------------------------------

bool GlesRenderer::drawOffscreen(Canvas& canvas, Node* node) {
    // Draws the node into the canvas at once, as a frame nested in the one being recorded. The
    // outer frame has so far only been recorded, not drawn, so its lists can be set aside and
    // taken up again. False means the canvas was left as it was.
    if (!isReady() || canvas.width() <= 0 || canvas.height() <= 0) return false;
    const int w = canvas.width(), h = canvas.height();
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
    if (w > limit || h > limit) return false;
    // Closes the outer batch while its vertices are still in _vertices.
    flush();

    // The frame being recorded, to come back to.
    GLint previousFramebuffer = 0;
    // The screen's framebuffer need not be number 0, so the bound one is asked for.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    const int width = _width, height = _height;
    int viewport[4];
    std::copy(std::begin(_viewport), std::end(_viewport), viewport);
    const bool offscreen = _offscreen;
    std::vector<Clip> clips;
    clips.swap(_clips);
    std::vector<Command> commands;
    commands.swap(_commands);
    std::vector<Vertex> vertices;
    vertices.swap(_vertices);
    const std::size_t batchStart = _batchStart;
    const int batches = _batches;
    const bool inStencil = _inStencil;
    const float threshold = _stencilThreshold;

    // The picture starts as what the canvas holds.
    const GLuint colour = makeTexture(w, h, canvas.data());
    GLuint framebuffer = 0, stencil = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glGenRenderbuffers(1, &stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        // Drivers that take stencil only packed with depth.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        complete = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (complete) {
        // Set before playing and reading, since the projection and the row order depend on it.
        _offscreen = true;
        beginFrame(w, h);
        Renderer walk(canvas);
        walk.setSink(this);
        walk.render(node);
        // endFrame is not used here: the picture must be drawn whatever the frame hash, and the
        // upload cache is left for the outer frame to tidy.
        flush();
        // New stencil storage has undefined contents. The clear obeys the scissor and the write
        // mask, so both are opened first.
        glDisable(GL_SCISSOR_TEST);
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        play();
        const std::vector<uint8_t> pixels = readFrame();
        std::memcpy(canvas.data(), pixels.data(), pixels.size());
        ++_offscreenPictures;
    }
    // Bound back before the deletion, as deleting the bound framebuffer would leave 0 bound.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &stencil);
    glDeleteTextures(1, &colour);

    _offscreen = offscreen;
    _width = width;
    _height = height;
    std::copy(std::begin(viewport), std::end(viewport), _viewport);
    _clips.swap(clips);
    _commands.swap(commands);
    _vertices.swap(vertices);
    _batchStart = batchStart;
    _batches = batches;
    _inStencil = inStencil;
    _stencilThreshold = threshold;
    // The frame's own batch carries on after what the picture drew.
    _batchTexture = 0;
    return complete;
}

}  // namespace engine
