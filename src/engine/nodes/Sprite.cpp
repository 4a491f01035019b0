/*
 * Turns a frame name, a file, a texture or a frame into one state: a frame, its texture, a
 * rectangle and an offset. The setters converge on setSpriteFrame(SpriteFrame*), with a whole
 * texture first wrapped in a frame that covers it, while null input goes to clearPicture. The
 * content size is the untrimmed size, and getQuadRect later places the trimmed rectangle inside
 * it. The name overloads store the requested name last, since the pointer overload clears it.
 */
#include "engine/nodes/Sprite.h"

#include "engine/base/MissingContent.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/TextureCache.h"

namespace engine {

Sprite* Sprite::create() { return createWithInit<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
    Sprite* sprite = create();
    // The result of the init call is ignored on purpose of the contract: a missing file yields an
    // empty sprite, and null comes back only when create() fails.
    if (sprite) sprite->initWithFile(file);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    Sprite* sprite = create();
    if (sprite) sprite->initWithSpriteFrameName(name);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = create();
    if (sprite) sprite->initWithSpriteFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* sprite = create();
    if (sprite) sprite->initWithTexture(texture);
    return sprite;
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    setTexture(file);
    return _texture != nullptr;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    setSpriteFrame(name);
    return _spriteFrame != nullptr;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    setSpriteFrame(frame);
    return frame != nullptr;
}

bool Sprite::initWithTexture(Texture2D* texture) {
    setTexture(texture);
    return texture != nullptr;
}

// Leaves the requested name and the flip flags as they are, so an empty sprite can still tell what
// it asked for.
void Sprite::clearPicture() {
    _spriteFrame.reset();
    _texture.reset();
    _rect = Rect::ZERO;
    _rectRotated = false;
    _unflippedOffset = Vec2::ZERO;
    setContentSize(Size::ZERO);
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    setSpriteFrame(frame);
    // Written after the pointer overload has run, and also for a name that was not found.
    _requestedName = name;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        clearPicture();
        return;
    }
    // Holds a reference while the members are replaced, because the frame is still read after the
    // old one is released.
    RefPtr<SpriteFrame> keep(frame);
    _requestedName.clear();
    _spriteFrame = frame;
    _texture = frame->getTexture();
    _unflippedOffset = frame->getOffset();
    // The frame's geometry is copied here, so later changes to the frame object do not reach this
    // sprite until the frame is set again.
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        clearPicture();
        return;
    }
    // Going through a frame gives a zero offset and no rotation, which replaces what an earlier
    // trimmed frame left behind.
    setSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())));
}

void Sprite::setTexture(const std::string& file) {
    setTexture(TextureCache::getInstance()->addImage(file));
    _requestedName = file;
}

// Treats the rectangle as unrotated and untrimmed, so the content size equals its size.
void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rect = rect;
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
}

// A flip mirrors the trimming offset about the content's centre. With content 100 by 80, offset
// (10, -4) and a 60 by 40 rectangle, the centre is (60, 36) and the result starts at (30, 16).
// Flipped in x, the centre moves to 40 and the start to 10.
Rect Sprite::getQuadRect() const {
    Vec2 offset(_flippedX ? -_unflippedOffset.x : _unflippedOffset.x,
                _flippedY ? -_unflippedOffset.y : _unflippedOffset.y);
    Vec2 centre(_contentSize.width * 0.5f + offset.x, _contentSize.height * 0.5f + offset.y);
    return Rect(centre.x - _rect.size.width * 0.5f, centre.y - _rect.size.height * 0.5f, _rect.size.width,
                _rect.size.height);
}

}  // namespace engine
