// A node that shows a sprite frame or a whole texture.
//
// A sprite made from a frame name or a file that cannot be found is an empty
// sprite (content size 0, no texture); it remembers the name it asked for, and
// the miss is recorded in MissingContent.
#pragma once

#include <string>

#include "engine/nodes/BlendFunc.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& file);
    static Sprite* createWithSpriteFrameName(const std::string& name);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture2D* texture);

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithSpriteFrameName(const std::string& name);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithTexture(Texture2D* texture);

    // Shows the named frame; an unknown name leaves an empty sprite.
    virtual void setSpriteFrame(const std::string& name);
    virtual void setSpriteFrame(SpriteFrame* frame);
    // The frame shown (for a whole texture, a frame covering it), or null.
    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    // The frame name or file this sprite last asked for, found or not.
    const std::string& getRequestedName() const { return _requestedName; }

    // Shows a whole texture; null empties the sprite.
    virtual void setTexture(Texture2D* texture);
    void setTexture(const std::string& file);
    Texture2D* getTexture() const { return _texture.get(); }

    // The texture rectangle shown (pixels, size as shown); the content size
    // becomes `untrimmedSize`.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    // Offset of the trimmed rectangle's centre from the content's centre.
    const Vec2& getOffsetPosition() const { return _unflippedOffset; }

    void setFlippedX(bool flipped) { _flippedX = flipped; }
    void setFlippedY(bool flipped) { _flippedY = flipped; }
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Where the shown rectangle sits in node space (flips applied), for a renderer.
    Rect getQuadRect() const;

    // Drawing (the renderer walks the tree and calls this for the node alone).
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

protected:
    void clearPicture();

    RefPtr<SpriteFrame> _spriteFrame;
    RefPtr<Texture2D> _texture;
    std::string _requestedName;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _unflippedOffset;
    bool _flippedX = false;
    bool _flippedY = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
