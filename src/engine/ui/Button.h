// A push button: pictures for the normal, pressed and disabled looks, an
// optional title label, a size, a zoom while pressed, and three ways to hear
// about taps: control-event targets (from Control), a click listener (touch
// up inside) and a touch listener (began / moved / ended / canceled).
//
// Size: what setContentSize (or setPreferredSize) gave, else the normal
// picture's size, else the title's size. Pictures sit at the centre; with
// 9-slice on they are stretched to the button's size through their cap insets.
// Children added by the caller sit in the button's own space over the pictures.
#pragma once

#include <functional>
#include <string>

#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Control.h"

namespace engine {

class Button : public Control {
public:
    // PLIST: sprite-frame names; LOCAL: picture files.
    enum class TextureResType { LOCAL, PLIST };
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using ClickCallback = std::function<void(Ref* sender)>;
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "", TextureResType type = TextureResType::PLIST);

    bool init() override;
    bool init(const std::string& normal, const std::string& pressed, const std::string& disabled,
              TextureResType type);

    // ---- pictures ---------------------------------------------------------
    // An empty name removes that picture.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::PLIST);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::PLIST);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::PLIST);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::PLIST);
    Scale9Sprite* getRendererNormal() const { return _normal.get(); }
    Scale9Sprite* getRendererClicked() const { return _pressed.get(); }
    Scale9Sprite* getRendererDisabled() const { return _disabled.get(); }
    // The picture shown now: pressed while highlighted, disabled while not
    // enabled or not bright, where those exist; else the normal one.
    Scale9Sprite* getShownRenderer() const;

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return _capInsets; }

    // ---- size -------------------------------------------------------------
    void setContentSize(const Size& size) override;
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return _contentSize; }
    // Back to the size of the normal picture (or of the title).
    void resetSize();

    // ---- title ------------------------------------------------------------
    // The font is a bitmap font when its name ends in ".fnt", else a system font.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& font);
    const std::string& getTitleFontName() const { return _titleFont; }
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _titleFontSize; }
    void setTitleColor(const Color3B& color);
    // Uses a label made by the caller as the title (centred on the button).
    void setTitleLabel(Label* label);
    Label* getTitleLabel() const { return _title.get(); }

    // ---- look while pressed or disabled -------------------------------------
    // The button is scaled by this factor while pressed (1.05 = 5 % larger).
    void setZoomScale(float factor);
    float getZoomScale() const { return _zoomScale; }
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    // A button that is not bright shows its disabled look, but still works.
    void setBright(bool bright);
    bool isBright() const { return _bright; }

    // ---- listeners ----------------------------------------------------------
    void addClickEventListener(const ClickCallback& callback) { _clickCallback = callback; }
    void addTouchEventListener(const TouchCallback& callback) { _touchCallback = callback; }

    void setEnabled(bool enabled) override;
    void setHighlighted(bool highlighted) override;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void needsLayout() override;

private:
    RefPtr<Scale9Sprite> makePicture(const std::string& name, TextureResType type);
    void replacePicture(RefPtr<Scale9Sprite>& slot, const std::string& name, TextureResType type);
    void ensureTitle();
    void adaptSize();
    void applyZoom(bool pressed);

    RefPtr<Scale9Sprite> _normal;
    RefPtr<Scale9Sprite> _pressed;
    RefPtr<Scale9Sprite> _disabled;
    RefPtr<Label> _title;
    std::string _titleFont;
    float _titleFontSize = 24.f;
    bool _scale9Enabled = false;
    Rect _capInsets;
    bool _sizeSetByCaller = false;
    bool _adapting = false;
    float _zoomScale = 1.1f;
    bool _pressedActionEnabled = false;
    bool _zoomed = false;
    bool _bright = true;
    ClickCallback _clickCallback;
    TouchCallback _touchCallback;
};

}  // namespace engine
