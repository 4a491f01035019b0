/*
 * Draws node trees into a canvas that the object owns and hands the result to a sprite child or a
 * PNG file. Each visit() offers its tree to the one shared drawer first and falls back to a
 * software Renderer made for that call, so both ways add to the same canvas in call order. The
 * sprite changes only when end() turns the pixels into a texture, while saveToFile() reads the
 * canvas itself.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/platform/FileUtils.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Held as a plain pointer, so the drawer must outlive its time here.
OffscreenDrawer* g_offscreenDrawer = nullptr;
}  // namespace

void RenderTexture::setOffscreenDrawer(OffscreenDrawer* drawer) { g_offscreenDrawer = drawer; }

OffscreenDrawer* RenderTexture::getOffscreenDrawer() { return g_offscreenDrawer; }

RenderTexture* RenderTexture::create(int width, int height) {
    auto* rt = new RenderTexture();
    if (rt->initWithSize(width, height)) {
        rt->autorelease();
        return rt;
    }
    delete rt;
    return nullptr;
}

bool RenderTexture::initWithSize(int width, int height) {
    if (width <= 0 || height <= 0 || !Node::init()) return false;
    _canvas.resize(width, height);
    setContentSize(Size(float(width), float(height)));
    _sprite = Sprite::create();
    if (!_sprite) return false;
    _sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(_sprite.get());
    return true;
}

void RenderTexture::begin() {}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    clear(r, g, b, a);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // Clamps, then rounds by adding a half: 0.5 gives 127.5 + 0.5 = 128, and 1.7 is held at 255
    // instead of wrapping.
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    _canvas.clear(Color4B(byte(r), byte(g), byte(b), byte(a)));
}

void RenderTexture::visit(Node* node) {
    if (!node) return;
    if (g_offscreenDrawer && g_offscreenDrawer->drawOffscreen(_canvas, node)) return;
    Renderer renderer(_canvas);
    renderer.render(node);
}

void RenderTexture::end() {
    Texture2D* texture = Texture2D::createWithPixels(_canvas.straightPixels(), _canvas.width(), _canvas.height());
    _sprite->setTexture(texture);
}

std::string RenderTexture::outputPath(const std::string& file) {
    if (!file.empty() && file.front() == '/') return file;
    std::string folder = FileUtils::getInstance()->getWritablePath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + file;
}

bool RenderTexture::saveToFile(const std::string& file) const {
    if (file.empty()) return false;
    return PngFile::write(outputPath(file), _canvas);
}

}  // namespace engine
