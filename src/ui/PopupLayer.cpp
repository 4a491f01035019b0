/*
 * Gives dialogs their common behaviour: a dimmed layer that holds back touches, the banner ad
 * hidden while a dialog is open, one way to close, named button handlers, and builders for labels,
 * buttons and panels. A subclass runs init() first, then builds its content and binds its buttons
 * by name, so that invokeHandler() can reach them too. VideoPopupLayer adds rewarded videos and a
 * native ad slot; it listens for video results only between the end of its enter transition and
 * the start of its exit.
 */
#include "ui/PopupLayer.h"

#include <algorithm>
#include <utility>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"

namespace {

constexpr float kDelayedShowAfter = 3.f;
constexpr float kDelayedFadeIn = 1.f;
const engine::Size kRedPanelSize(972.f, 1292.f);
constexpr float kPulseSeconds = 0.5f;

}  // namespace

// Clears closeCallback, so a caller sets it after creation; one set earlier would be lost. The
// listener claims and swallows each touch that reaches the layer, which keeps it from the nodes
// beneath, while the dialog's own buttons lie in front and get the touch first.
bool PopupLayer::init() {
    if (!LayerColor::initWithColor(engine::Color4B(0, 0, 0, 230))) return false;
    closeCallback = nullptr;
    busy = false;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void PopupLayer::onEnterTransitionDidFinish() {
    LayerColor::onEnterTransitionDidFinish();
    VeskoLibrary::AdUtils::bannerHide();
}

// Brings the banner back only when the last dialog leaves. It looks at the siblings and then at
// the ancestors, so it needs the parent link still in place. A dialog nested under a plain sibling
// node is not noticed.
void PopupLayer::onExitTransitionDidStart() {
    bool otherDialog = false;
    if (engine::Node* parent = getParent()) {
        for (engine::Node* child : parent->getChildren()) {
            if (child != this && dynamic_cast<PopupLayer*>(child) != nullptr) otherDialog = true;
        }
    }
    // An overlay inside a dialog (the loading layer of the login dialog) leaves
    // its dialog open.
    for (engine::Node* up = getParent(); up != nullptr && !otherDialog; up = up->getParent()) {
        if (dynamic_cast<PopupLayer*>(up) != nullptr) otherDialog = true;
    }
    if (!otherDialog) VeskoLibrary::AdUtils::bannerShow();
    LayerColor::onExitTransitionDidStart();
}

// Does nothing while busy is set. The callback runs before the removal, so a dialog it adds to the
// same parent at once is already a sibling when this one exits, and the banner stays hidden.
void PopupLayer::closeBtnTouchUpInside(engine::Ref*, int event) {
    if (busy) return;
    if (event == kTouchUpInside) AssistantUtils::playClickSound();
    // The callback may drop the last other reference to this dialog.
    retain();
    if (closeCallback) closeCallback();
    removeFromParent();
    release();
}

// The index picks among the buttons bound under the same name; one at or past their count gives
// false, checked before the cast to int.
bool PopupLayer::invokeHandler(const std::string& name, std::size_t index) {
    if (index >= handlerButtonCount(name)) return false;
    // The handler may close the dialog; keep it alive until it returns.
    const engine::RefPtr<PopupLayer> keepSelf(this);
    return _buttons.invoke(name, static_cast<int>(index), this);
}

// Lists each dialog before the ones inside it and goes down only through dialogs, so a popup under
// a plain node is not found; root itself is not listed. With children A (holding overlay L) and B,
// the result is A, L, B.
std::vector<PopupLayer*> PopupLayer::openDialogs(engine::Node* root) {
    std::vector<PopupLayer*> found;
    if (root == nullptr) return found;
    for (engine::Node* child : root->getChildren()) {
        if (auto* dialog = dynamic_cast<PopupLayer*>(child)) {
            found.push_back(dialog);
            for (PopupLayer* inner : openDialogs(dialog)) found.push_back(inner);
        }
    }
    return found;
}

// The last entry of that depth-first list: for a login dialog with its loading overlay up, this is
// the overlay. Null when there is no dialog.
PopupLayer* PopupLayer::topDialog(engine::Node* root) {
    const std::vector<PopupLayer*> dialogs = openDialogs(root);
    return dialogs.empty() ? nullptr : dialogs.back();
}

engine::Label* PopupLayer::createLabel(const std::string& font, const std::string& text, float size) {
    engine::Label* label = engine::Label::createWithBMFont(font, text);
    label->setBMFontSize(size);
    return label;
}

engine::Button* PopupLayer::createVideoButton(const std::string& labelKey, float fontSize, const engine::Size& size) {
    // The empty key leaves out the standard label, whose fixed place would not fit the size set
    // below.
    engine::Button* button = createTextButton("", fontSize);
    button->setContentSize(size);
    engine::Label* label =
        createLabel("word1.fnt", VeskoLibrary::LocalLanguage::localizedString(labelKey), fontSize);
    engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName("btn-video.png");
    const float labelWidth = label->getContentSize().width;
    // Centre of the icon. With a 612 wide button, a 200 wide label and a 60 wide icon it is 306 -
    // 100 - 10 = 196; the label's centre is then 196 + 30 + 20 + 100 = 346, which leaves a gap of
    // 20 between the two.
    const float iconX = size.width / 2 - labelWidth / 2 - 10.f;
    icon->setPosition(iconX, size.height / 2);
    label->setPosition(iconX + icon->getContentSize().width / 2 + 20.f + labelWidth / 2, size.height / 2);
    button->addChild(icon);
    button->addChild(label);
    return button;
}

engine::Button* PopupLayer::createTextButton(const std::string& labelKey, float fontSize, const std::string& picture) {
    engine::Button* button = engine::Button::create(picture);
    button->setScale9Enabled(true);
    // Only the one-unit column at 85.5 stretches sideways, so the ends of the picture keep their
    // shape at any width.
    button->setCapInsets(engine::Rect(85.5f, 0.f, 1.f, 0.f));
    button->setContentSize(engine::Size(612.f, 172.f));
    if (!labelKey.empty()) {
        engine::Label* label =
            createLabel("word1.fnt", VeskoLibrary::LocalLanguage::localizedString(labelKey), fontSize);
        // The middle of the 612 by 172 size above. It does not follow a later setContentSize(), so
        // a caller that resizes the button has to move the label.
        label->setPosition(306.f, 86.f);
        button->addChild(label);
    }
    return button;
}

engine::Button* PopupLayer::createSlicedButton(const std::string& frame, float insetX, const engine::Size& size) {
    engine::Button* button = engine::Button::create(frame);
    button->setScale9Enabled(true);
    button->setCapInsets(engine::Rect(insetX, 0.f, 1.f, 0.f));
    button->setContentSize(size);
    return button;
}

engine::Label* PopupLayer::createBoxedLabel(const std::string& key, float size, float width) {
    engine::Label* label = createLabel("word1.fnt", VeskoLibrary::LocalLanguage::localizedString(key), size);
    // The height is read before the box exists, so it is that of the unboxed text; a text wider
    // than `width` is shrunk to fit.
    label->setDimensions(width, label->getContentSize().height);
    label->setOverflow(engine::Label::Overflow::SHRINK);
    label->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    return label;
}

// Endless, one beat per second. The scales are absolute, so a node with a scale other than 1 loses
// it here.
void PopupLayer::pulse(engine::Node* node) {
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(kPulseSeconds, 1.1f), engine::ScaleTo::create(kPulseSeconds, 1.f))));
}

// A button without a picture: its content size alone gives the area to tap. `label` may be null;
// otherwise it receives the text node, which belongs to the button as its child.
engine::Button* PopupLayer::createPlainButton(const std::string& labelKey, float fontSize, const engine::Size& size,
                                             engine::Label** label) {
    engine::Button* button = engine::Button::create();
    button->setContentSize(size);
    engine::Label* text =
        createLabel("word1.fnt", VeskoLibrary::LocalLanguage::localizedString(labelKey), fontSize);
    text->setPosition(size.width / 2, size.height / 2);
    button->addChild(text);
    if (label != nullptr) *label = text;
    return button;
}

engine::Button* PopupLayer::createSpriteButton(const std::string& frameName) {
    engine::Button* button = engine::Button::create();
    button->setContentSize(engine::Size(120.f, 120.f));
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frameName);
    sprite->setPosition(60.f, 60.f);
    button->addChild(sprite);
    return button;
}

// Returns the button from the bind, so that creating and binding can be chained, as
// LoginLayer::init() does.
engine::Button* PopupLayer::bindButton(engine::Button* button, const std::string& name,
                                       const std::function<void(engine::Ref*, int)>& handler) {
    return _buttons.bind(button, name, handler);
}

void PopupLayer::bindControl(engine::Control* control, const std::string& name, const std::function<void()>& tap) {
    _buttons.bindControl(control, name, [tap](engine::Ref*, int) { tap(); });
}

void PopupLayer::unbindAllButtons() { _buttons.clear(); }

// Call it before adding other content: the gradient goes in first and would cover what was added
// earlier at the same z-order. The back button's centre is 70 plus the margin below the top edge,
// so at a height of 1920 without full screen it is at 1840.
engine::Button* PopupLayer::buildFullScreenWindow(const std::string& name,
                                                  const std::function<void(engine::Ref*, int)>& handler) {
    addWindowGradient();
    engine::Button* back = createSpriteButton("window-back.png");
    const float margin =
        VeskoLibrary::CommonUtils::isFullScreen() ? VeskoLibrary::CommonUtils::fullScreenMarginTopCompact() : 10.f;
    back->setPosition(85.f, getContentSize().height - 70.f - margin);
    bindButton(back, name, handler);
    addChild(back);
    return back;
}

void PopupLayer::delayAppearance(engine::Node* node) {
    // Lets the node's children fade along with it; a close button has no picture of its own, only
    // a child sprite.
    node->setCascadeOpacityEnabled(true);
    node->setVisible(false);
    node->setOpacity(0);
    // The sequence runs on the dialog and reaches the node through TargetedAction, so stopping the
    // dialog's actions early would leave the node hidden. The node starts to show after 3 s and is
    // fully opaque after 4 s.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kDelayedShowAfter),
        engine::TargetedAction::create(node, engine::Sequence::create(engine::Show::create(),
                                                                      engine::FadeIn::create(kDelayedFadeIn)))));
}

void PopupLayer::addWindowGradient() {
    addChild(engine::LayerGradient::create(engine::Color4B(9, 7, 38, 255), engine::Color4B(29, 27, 49, 255)));
}

engine::Node* PopupLayer::addRedEnvelopePanel() {
    engine::Scale9Sprite* panel =
        engine::Scale9Sprite::createWithSpriteFrameName("window-red-bg.png", engine::Rect(95.5f, 0.f, 1.f, 0.f));
    panel->setPreferredSize(kRedPanelSize);
    const engine::Size size = getContentSize();
    // Raised by half the banner height, which centres the panel in the space above the banner.
    panel->setPosition(size.width / 2, size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2);
    engine::Sprite* front = engine::Sprite::createWithSpriteFrameName("window-red-fg.png");
    // 486 is half of the panel's width of 972, so it has to change together with kRedPanelSize.
    front->setPosition(486.f, 428.f);
    panel->addChild(front);
    addChild(panel);
    return panel;
}

engine::Button* PopupLayer::createCornerCloseButton() {
    engine::Button* button = engine::Button::create();
    button->setContentSize(engine::Size(120.f, 120.f));
    engine::Sprite* cross = engine::Sprite::createWithSpriteFrameName("common-close.png");
    cross->setScale(0.8f);
    cross->setColor(engine::Color3B(228, 39, 28));
    cross->setPosition(60.f, 60.f);
    button->addChild(cross);
    return button;
}

// The button's centre lies 81 in from the panel's right and top edges, at (891, 1211) on the red
// panel. The handler is bound at once, but the button stays hidden for the first 3 s.
engine::Button* PopupLayer::addDelayedCloseButton(engine::Node* panel, const std::string& name,
                                                  const std::function<void(engine::Ref*, int)>& handler) {
    engine::Button* button = createCornerCloseButton();
    const engine::Size panelSize = panel->getContentSize();
    button->setPosition(panelSize.width - 81.f, panelSize.height - 81.f);
    bindButton(button, name, handler);
    panel->addChild(button);
    delayAppearance(button);
    return button;
}

// Passes the close callback on without running it, so it runs when the follow-up closes. `next`
// must already be initialised, since init() clears the callback. It is added before this dialog
// leaves, so the exit check finds it and the banner stays hidden.
void PopupLayer::handOver(PopupLayer* next) {
    if (next == nullptr) return;
    next->closeCallback = closeCallback;
    // The follow-up takes this dialog's place in the drawing order.
    if (engine::Node* parent = getParent()) parent->addChild(next, getLocalZOrder());
    removeFromParent();
}

// ---- dialogs that pay through a rewarded video ------------------------------------------

VideoPopupLayer::VideoPopupLayer(int placement, std::string tipsKey)
    : _placement(placement), _tipsKey(std::move(tipsKey)) {}

void VideoPopupLayer::onEnterTransitionDidFinish() {
    PopupLayer::onEnterTransitionDidFinish();
    VeskoLibrary::VideoAds::addDelegate(this);
    VeskoLibrary::VideoAds::load();
}

void VideoPopupLayer::onExitTransitionDidStart() {
    // A result that arrives after this point is not for this dialog any more.
    VeskoLibrary::VideoAds::removeDelegate(this);
    PopupLayer::onExitTransitionDidStart();
}

// Results for other placements are ignored. Result 0 grants the reward, 3 shows the tip, and
// others do neither; after each of them the next video is loaded.
void VideoPopupLayer::onCompleted(int result, int placement) {
    if (placement != _placement) return;
    // grantReward() may close the dialog, so it is kept alive until this method returns.
    const engine::RefPtr<VideoPopupLayer> keep(this);
    if (result == 3) {
        AssistantUtils::showMsg(VeskoLibrary::LocalLanguage::localizedString(_tipsKey), 3.f);
    } else if (result == 0) {
        grantReward();
    }
    VeskoLibrary::VideoAds::load();
}

// When no video is ready, the tap only starts a load and shows a toast; the player has to tap
// again. The outcome of a shown video comes back through onCompleted().
void VideoPopupLayer::playRewardedVideo() {
    AssistantUtils::playClickSound();
    if (VeskoLibrary::VideoAds::isReady()) {
        VeskoLibrary::VideoAds::show(_placement);
        return;
    }
    VeskoLibrary::VideoAds::load();
    AssistantUtils::showMsg(VeskoLibrary::LocalLanguage::localizedString("VideoNotReady"), 1.5f);
}

void VideoPopupLayer::showNativeAdSlot(float y) {
    // Kept for nativeAdReady(), which places the ad at this height when it arrives later.
    _nativeAdY = y;
    if (VeskoLibrary::NativeAds::isReady()) {
        _nativeAdShown = true;
        VeskoLibrary::NativeAds::show(engine::Vec2(getContentSize().width / 2, y));
    } else {
        // Reset before the load, so an answer that sets the flag is not overwritten.
        _nativeAdShown = false;
        VeskoLibrary::NativeAds::load(0, 0.f, this);
    }
}

void VideoPopupLayer::nativeAdReady() {
    _nativeAdShown = true;
    VeskoLibrary::NativeAds::show(engine::Vec2(getContentSize().width / 2, _nativeAdY));
}

// Removes the ad only if this dialog has shown one, then starts a load that names no listener. The
// exit hook above does not call this, so the dialog that opened the slot has to.
void VideoPopupLayer::cleanUpNativeAd() {
    if (_nativeAdShown) VeskoLibrary::NativeAds::remove();
    _nativeAdShown = false;
    VeskoLibrary::NativeAds::load(0, 0.f, nullptr);
}
