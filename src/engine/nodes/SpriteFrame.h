// A rectangle of a texture that a sprite shows, as packed in an atlas: the
// rectangle may be stored turned 90 degrees clockwise and trimmed of empty
// borders; `offset` is the trimmed centre's distance from the original centre.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/nodes/Texture2D.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    // `rect` is in texture pixels, with its width and height as shown (not as stored).
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    // A frame without a texture (a placeholder of a given size).
    static SpriteFrame* create(const Size& originalSize);

    bool init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    Texture2D* getTexture() const { return _texture.get(); }
    void setTexture(Texture2D* texture) { _texture = texture; }
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }

private:
    RefPtr<Texture2D> _texture;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

}  // namespace engine
