/*
 * Offers one prop for a watched video and uses it at once in the GameScene that is the dialog's
 * parent. init stacks the content from the close button downwards, each item placed from the one
 * above. The video button leads to playRewardedVideo, and the base's onCompleted leads back to
 * grantReward, which uses the prop and then closes through the override that takes down the native
 * ad.
 */
#include "ui/PropsUseLayer.h"

#include "board/GameScene.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "props/PropsInfo.h"
#include "services/CommonUtils.h"

PropsUseLayer::PropsUseLayer() : VideoPopupLayer(kPlacement, "PropsVideoTips") {}

PropsUseLayer* PropsUseLayer::create(int propsType) { return engine::createWithInit<PropsUseLayer>(propsType); }

bool PropsUseLayer::init(int propsType) {
    _propsType = propsType;
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float x = size.width / 2;
    const auto type = static_cast<PropsType>(propsType);

    engine::Button* close = createSpriteButton("common-close.png");
    // The whole column hangs from this height. With a margin of 0 and a screen height H, the
    // picture is at H - 400, the name at H - 600, the intro at H - 732 and the button at H - 938.
    const float closeY = size.height - 150.f - VeskoLibrary::CommonUtils::fullScreenMarginTopCompact();
    close->setPosition(size.width - 150.f, closeY);
    bindButton(close, "closeBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    addChild(close);

    engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName(PropsInfo::getSpriteName(type, PropsSize::Big));
    picture->setPosition(x, closeY - 250.f);
    addChild(picture);

    engine::Label* name = createLabel("word5.fnt", PropsInfo::getName(type), 60.f);
    name->setColor(engine::Color3B(255, 244, 87));
    name->setPosition(x, picture->getPositionY() - 200.f);
    addChild(name);

    engine::Label* intro = createLabel("word1.fnt", PropsInfo::getIntro(type), 60.f);
    intro->setPosition(x, name->getPositionY() - 132.f);
    addChild(intro);

    engine::Button* use = bindButton(createVideoButton("UseProps"), "useBtnTouchUpInside",
                                     [this](engine::Ref* sender, int event) { useBtnTouchUpInside(sender, event); });
    use->setPosition(x, intro->getPositionY() - 206.f);
    addChild(use);

    showNativeAdSlot(750.f);
    return true;
}

void PropsUseLayer::useBtnTouchUpInside(engine::Ref*, int) { playRewardedVideo(); }

void PropsUseLayer::grantReward() {
    // The parent is needed here, so the prop is used before the close detaches the dialog. Under
    // any other parent no prop is used, but the dialog still closes.
    if (auto* game = dynamic_cast<GameScene*>(getParent())) game->useProps(_propsType);
    closeBtnTouchUpInside(nullptr, kTouchUpOutside);
}

void PropsUseLayer::closeBtnTouchUpInside(engine::Ref* sender, int event) {
    // The base tests busy too, but only after the ad would have been removed; testing here keeps
    // the ad while the dialog stays open.
    if (busy) return;
    cleanUpNativeAd();
    PopupLayer::closeBtnTouchUpInside(sender, event);
}
