// A sprite frame stretched to any size in nine slices: the corners keep their
// size, the edges stretch along one axis and the centre along both.
//
// Cap insets are the centre rectangle in the frame's own pixels (origin at the
// frame's top-left). A zero rectangle means the middle third on both axes.
// The content size is the preferred size; it starts as the frame's size.
#pragma once

#include <string>

#include "engine/nodes/BlendFunc.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace engine {

class Scale9Sprite : public Node {
public:
    enum class RenderingType { SIMPLE, SLICE };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);

    bool init() override;

    // An unknown name leaves an empty picture (original size 0) and records a miss.
    void setSpriteFrame(const std::string& name);
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    const std::string& getRequestedName() const { return _requestedName; }
    const Size& getOriginalSize() const { return _originalSize; }

    void setCapInsets(const Rect& insets) { _capInsets = insets; }
    const Rect& getCapInsets() const { return _capInsets; }
    // Widths of the four borders in frame pixels, from the cap insets.
    float getInsetLeft() const;
    float getInsetRight() const;
    float getInsetTop() const;
    float getInsetBottom() const;

    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return _contentSize; }

    void setRenderingType(RenderingType type) { _renderingType = type; }
    RenderingType getRenderingType() const { return _renderingType; }

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Drawing (the renderer walks the tree and calls this for the node alone).
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

private:
    Rect effectiveInsets() const;

    RefPtr<SpriteFrame> _spriteFrame;
    std::string _requestedName;
    Size _originalSize;
    Rect _capInsets;
    RenderingType _renderingType = RenderingType::SLICE;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
