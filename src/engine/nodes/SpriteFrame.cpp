/*
 * Builds frames from texture geometry, with the three factories passing through one init that
 * stores its arguments unchecked. A null texture is accepted, which lets a frame carry layout
 * sizes without a picture.
 */
#include "engine/nodes/SpriteFrame.h"

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    // An untrimmed frame: the original size equals the rectangle's, so the offset is zero.
    return createWithInit<SpriteFrame>(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    return createWithInit<SpriteFrame>(texture, rect, rotated, offset, originalSize);
}

SpriteFrame* SpriteFrame::create(const Size& originalSize) {
    // The rectangle covers the full original size, so a sprite showing this placeholder gets the
    // same content size as with a real picture.
    return createWithInit<SpriteFrame>(nullptr, Rect(Vec2::ZERO, originalSize), false, Vec2::ZERO, originalSize);
}

bool SpriteFrame::init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                       const Size& originalSize) {
    _texture = texture;
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

}  // namespace engine
