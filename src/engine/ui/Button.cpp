/*
 * Swaps up to three picture sprites and a title label in and out of the button, then sizes it in
 * adaptSize and picks and places the visible parts in needsLayout. Touches pass through Control
 * first, which updates the highlight and sends control events; the touch listener hears next and
 * the click listener last. The flag _adapting tells sizes computed here from sizes given by a
 * caller, and _zoomed records whether the current scale already contains the press factor.
 */
#include "engine/ui/Button.h"

namespace engine {

namespace {

constexpr int kPictureZ = -10;
constexpr int kTitleZ = 1;

// The length test comes first because size() - 4 would wrap round for a shorter name. Case
// matters: "a.fnt" passes, "a.FNT" is taken as a system font.
bool isBitmapFont(const std::string& font) {
    return font.size() >= 4 && font.compare(font.size() - 4, 4, ".fnt") == 0;
}

}  // namespace

Button* Button::create() { return createWithInit<Button>(); }

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    return createWithInit<Button>(normal, pressed, disabled, type);
}

bool Button::init() { return init("", "", "", TextureResType::PLIST); }

bool Button::init(const std::string& normal, const std::string& pressed, const std::string& disabled,
                  TextureResType type) {
    // A setContentSize reached during the base init must not count as the caller's choice, or the
    // button would ignore its picture's size.
    _adapting = true;
    const bool ok = Control::init();
    _adapting = false;
    if (!ok) return false;
    loadTextures(normal, pressed, disabled, type);
    return true;
}

RefPtr<Scale9Sprite> Button::makePicture(const std::string& name, TextureResType type) {
    if (name.empty()) return {};
    Scale9Sprite* picture = type == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(name, _capInsets)
                                                          : Scale9Sprite::create(name, _capInsets);
    return RefPtr<Scale9Sprite>(picture);
}

void Button::replacePicture(RefPtr<Scale9Sprite>& slot, const std::string& name, TextureResType type) {
    if (slot) slot->removeFromParent();
    slot = makePicture(name, type);
    if (slot) addChild(slot.get(), kPictureZ);
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    replacePicture(_normal, normal, type);
    replacePicture(_pressed, pressed, type);
    replacePicture(_disabled, disabled, type);
    adaptSize();
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    replacePicture(_normal, name, type);
    adaptSize();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    replacePicture(_pressed, name, type);
    needsLayout();
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    replacePicture(_disabled, name, type);
    needsLayout();
}

Scale9Sprite* Button::getShownRenderer() const {
    // A missing picture falls through: a disabled look without its own picture uses the pressed or
    // normal one. The result is null when the normal picture is needed but absent.
    if ((!_enabled || !_bright) && _disabled) return _disabled.get();
    if (_highlighted && _pressed) return _pressed.get();
    return _normal.get();
}

void Button::setScale9Enabled(bool enabled) {
    _scale9Enabled = enabled;
    needsLayout();
}

void Button::setCapInsets(const Rect& insets) {
    _capInsets = insets;
    for (Scale9Sprite* picture : {_normal.get(), _pressed.get(), _disabled.get()})
        if (picture) picture->setCapInsets(insets);
}

void Button::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // One call from outside pins the size, so later pictures and titles leave it alone until
    // resetSize clears the flag.
    if (!_adapting) _sizeSetByCaller = true;
    needsLayout();
}

void Button::resetSize() {
    _sizeSetByCaller = false;
    adaptSize();
}

void Button::adaptSize() {
    if (!_sizeSetByCaller) {
        Size size;
        if (_normal) size = _normal->getOriginalSize();
        else if (_title) size = _title->getContentSize();
        _adapting = true;
        setContentSize(size);
        _adapting = false;
    }
    // With a pinned size the block above is skipped, so this call is what places a newly loaded
    // picture or title.
    needsLayout();
}

void Button::ensureTitle() {
    if (_title) return;
    Label* label = isBitmapFont(_titleFont)
                       ? Label::createWithBMFont(_titleFont, "", TextHAlignment::CENTER)
                       : Label::createWithSystemFont("", _titleFont, _titleFontSize, Size::ZERO,
                                                     TextHAlignment::CENTER, TextVAlignment::CENTER);
    if (!label) return;
    if (isBitmapFont(_titleFont)) label->setBMFontSize(_titleFontSize);
    // This also sizes the button for a still empty text, which is why setTitleText runs adaptSize
    // again after setting the string.
    setTitleLabel(label);
}

void Button::setTitleText(const std::string& text) {
    ensureTitle();
    if (_title) _title->setString(text);
    adaptSize();
}

std::string Button::getTitleText() const { return _title ? _title->getString() : std::string(); }

void Button::setTitleFontName(const std::string& font) {
    _titleFont = font;
    if (!_title) return;
    // Text and colour are copied out before the label is dropped, since ensureTitle builds a new
    // label only when _title is null.
    const std::string text = _title->getString();
    const Color3B color = _title->getColor();
    _title->removeFromParent();
    _title.reset();
    ensureTitle();
    if (_title) {
        _title->setString(text);
        _title->setColor(color);
    }
    adaptSize();
}

void Button::setTitleFontSize(float size) {
    _titleFontSize = size;
    if (_title) {
        if (_title->getLabelType() == Label::Type::BMFONT) _title->setBMFontSize(size);
        else _title->setSystemFontSize(size);
    }
    adaptSize();
}

void Button::setTitleColor(const Color3B& color) {
    ensureTitle();
    if (_title) _title->setColor(color);
}

void Button::setTitleLabel(Label* label) {
    if (_title.get() == label) return;
    if (_title) _title->removeFromParent();
    _title = label;
    if (_title) addChild(_title.get(), kTitleZ);
    adaptSize();
}

void Button::setZoomScale(float factor) {
    // The old factor comes off before the new one is stored. Otherwise a button pressed at 1.1 and
    // then given 1.5 would be divided by 1.5 on release and end near 0.73.
    if (_zoomed) applyZoom(false);
    _zoomScale = factor > 0 ? factor : 1.f;
    _pressedActionEnabled = true;
    if (_highlighted) applyZoom(true);
}

// Works on the current scale instead of a saved one: 2 becomes 2.2 with factor 1.1 and returns to
// 2. _zoomed keeps repeated highlights from compounding the factor and lets a release undo it even
// after the pressed action was turned off.
void Button::applyZoom(bool pressed) {
    if (pressed && _pressedActionEnabled && !_zoomed) {
        setScale(getScaleX() * _zoomScale, getScaleY() * _zoomScale);
        _zoomed = true;
    } else if (!pressed && _zoomed) {
        setScale(getScaleX() / _zoomScale, getScaleY() / _zoomScale);
        _zoomed = false;
    }
}

void Button::setBright(bool bright) {
    _bright = bright;
    needsLayout();
}

void Button::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // Control::setEnabled clears _highlighted directly, without going through setHighlighted, so
    // the zoom has to be undone here.
    if (!enabled) applyZoom(false);
}

void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    applyZoom(highlighted);
}

void Button::needsLayout() {
    const Vec2 centre(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    Scale9Sprite* shown = getShownRenderer();
    for (Scale9Sprite* picture : {_normal.get(), _pressed.get(), _disabled.get()}) {
        if (!picture) continue;
        picture->setVisible(picture == shown);
        picture->setPosition(centre);
        picture->setRenderingType(_scale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                 : Scale9Sprite::RenderingType::SIMPLE);
        picture->setPreferredSize(_scale9Enabled ? _contentSize : picture->getOriginalSize());
    }
    if (_title) _title->setPosition(centre);
}

bool Button::onTouchBegan(Touch* touch, Event* event) {
    // A handler may drop the last reference to the button; this one keeps it alive until the
    // method returns.
    RefPtr<Button> keepAlive(this);
    if (!Control::onTouchBegan(touch, event)) return false;
    if (_touchCallback) _touchCallback(this, TouchEventType::BEGAN);
    return true;
}

void Button::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<Button> keepAlive(this);
    if (!_enabled) return;
    Control::onTouchMoved(touch, event);
    if (_enabled && _touchCallback) _touchCallback(this, TouchEventType::MOVED);
}

void Button::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Button> keepAlive(this);
    if (!_enabled) return;
    // Measured before Control drops the highlight, which also removes the zoom. At width 100 and
    // zoom 1.1, a touch 53 from the centre maps to about 48 and is inside; after the release it
    // would be outside.
    const bool inside = isTouchInside(touch);
    Control::onTouchEnded(touch, event);
    if (!_enabled) return;
    if (_touchCallback) _touchCallback(this, inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
    // Enabled is read again because the touch callback may have just disabled the button.
    if (inside && _enabled && _clickCallback) _clickCallback(this);
}

void Button::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Button> keepAlive(this);
    if (!_enabled) return;
    Control::onTouchCancelled(touch, event);
    if (_enabled && _touchCallback) _touchCallback(this, TouchEventType::CANCELED);
}

}  // namespace engine
