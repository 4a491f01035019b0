/*
 * Offers to continue a lost level for a video and reports the outcome to the GameScene that is the
 * dialog's parent. Confirming starts the video, whose success arrives in grantReward and calls
 * gameRevive; declining calls gameOver. Both ways first take down the native ad, then tell the
 * scene, and close last.
 */
#include "ui/ReviveLayer.h"

#include "board/GameScene.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "services/LocalLanguage.h"

ReviveLayer::ReviveLayer() : VideoPopupLayer(kPlacement, "ReviveVideoTips") {}

ReviveLayer* ReviveLayer::create() { return engine::createWithInit<ReviveLayer>(); }

bool ReviveLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float x = size.width / 2;
    using VeskoLibrary::LocalLanguage;

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("ReviveTitle"), 72.f);
    title->setPosition(x, 2100.f);
    addChild(title);

    engine::Label* message = createLabel("word1.fnt", LocalLanguage::localizedString("ReviveMsg"), 60.f);
    // The text gets 60 units of space on each side and keeps its measured height; longer
    // translations shrink to fit.
    message->setDimensions(size.width - 120.f, message->getContentSize().height);
    message->setOverflow(engine::Label::Overflow::SHRINK);
    message->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    message->setPosition(x, 1860.f);
    addChild(message);

    _confirm = bindButton(createVideoButton("ReviveConfrim"), "confirmBtnTouchUpInside",
                          [this](engine::Ref* sender, int event) { confirmBtnTouchUpInside(sender, event); });
    _confirm->setPosition(x, 1575.f);
    addChild(_confirm);

    engine::Label* cancelLabel = nullptr;
    _cancel = createPlainButton("ReviveCancel", 60.f, engine::Size(500.f, 90.f), &cancelLabel);
    _cancel->setPosition(x, 1370.f);
    bindButton(_cancel, "cancelBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { cancelBtnTouchUpInside(sender, event); });
    addChild(_cancel);
    delayAppearance(_cancel);
    // The label stays dimmed once the button has faded in.
    cancelLabel->setOpacity(153);

    showNativeAdSlot(750.f);
    return true;
}

// Null when the dialog is detached or its parent is no GameScene. Both callers test for that and
// then just close.
GameScene* ReviveLayer::scene() const { return dynamic_cast<GameScene*>(getParent()); }

void ReviveLayer::confirmBtnTouchUpInside(engine::Ref*, int) { playRewardedVideo(); }

void ReviveLayer::grantReward() {
    cleanUpNativeAd();
    if (GameScene* game = scene()) game->gameRevive();
    // The null sender and event 64 close without a click sound, since no tap caused this; the
    // decline button passes its own event through and so clicks.
    PopupLayer::closeBtnTouchUpInside(nullptr, kTouchUpOutside);
}

void ReviveLayer::cancelBtnTouchUpInside(engine::Ref* sender, int event) {
    // The scene is told before the close because scene() depends on the parent link, which the
    // removal clears.
    cleanUpNativeAd();
    if (GameScene* game = scene()) game->gameOver();
    PopupLayer::closeBtnTouchUpInside(sender, event);
}
