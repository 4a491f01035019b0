/*
 * Holds a frame and works out how wide its four unstretched borders are. The factories make an
 * empty node and pass it through setSpriteFrame, which takes the original size from the frame and
 * resets the content size to it. The inset getters compute from the cap insets and original size
 * on each call, so those two may be set in either order. A preferred size has to be set after the
 * frame, or the frame's size replaces it.
 */
#include "engine/nodes/Scale9Sprite.h"

#include <algorithm>

#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/TextureCache.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create() { return createWithInit<Scale9Sprite>(); }

Scale9Sprite* Scale9Sprite::create(const std::string& file) { return create(file, Rect::ZERO); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    Scale9Sprite* sprite = create();
    if (!sprite) return nullptr;
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    // A picture that fails to load gives a null frame, so the caller still gets a node, with size
    // 0.
    sprite->setSpriteFrame(texture ? SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()))
                                   : nullptr);
    // Set after setSpriteFrame, because the pointer overload clears the requested name.
    sprite->_requestedName = file;
    sprite->setCapInsets(capInsets);
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrameName(name, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    Scale9Sprite* sprite = create();
    if (!sprite) return nullptr;
    sprite->setSpriteFrame(name);
    sprite->setCapInsets(capInsets);
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    Scale9Sprite* sprite = create();
    if (!sprite) return nullptr;
    sprite->setSpriteFrame(frame);
    sprite->setCapInsets(capInsets);
    return sprite;
}

bool Scale9Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

void Scale9Sprite::setSpriteFrame(const std::string& name) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
    _requestedName = name;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    _spriteFrame = frame;
    _requestedName.clear();
    // Without a frame the original size is zero, which makes the four border widths zero as well.
    _originalSize = frame ? frame->getOriginalSize() : Size::ZERO;
    setContentSize(_originalSize);
}

Rect Scale9Sprite::effectiveInsets() const {
    // For a 90 by 60 frame the default is origin (30, 20) and size 30 by 20, so the left and right
    // borders are 30 and the top and bottom ones 20.
    if (_capInsets == Rect::ZERO)
        return Rect(_originalSize.width / 3.f, _originalSize.height / 3.f, _originalSize.width / 3.f,
                    _originalSize.height / 3.f);
    return _capInsets;
}

float Scale9Sprite::getInsetLeft() const { return std::clamp(effectiveInsets().getMinX(), 0.f, _originalSize.width); }

float Scale9Sprite::getInsetRight() const {
    // The far border is what remains beyond the centre rectangle: width 90 with insets from 20 to
    // 70 leaves 20. Insets that reach past the frame would go negative, and the clamp makes them
    // 0.
    return std::clamp(_originalSize.width - effectiveInsets().getMaxX(), 0.f, _originalSize.width);
}

float Scale9Sprite::getInsetTop() const { return std::clamp(effectiveInsets().getMinY(), 0.f, _originalSize.height); }

float Scale9Sprite::getInsetBottom() const {
    return std::clamp(_originalSize.height - effectiveInsets().getMaxY(), 0.f, _originalSize.height);
}

}  // namespace engine
