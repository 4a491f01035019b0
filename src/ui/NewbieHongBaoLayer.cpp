/*
 * Offers an envelope whose amount is fixed while the dialog is built and is collected only in
 * grantReward. The get button starts the rewarded video through the base class; giving up shows an
 * interstitial and closes without collecting. Both paths end in closeBtnTouchUpInside.
 */
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/LocalLanguage.h"
#include "ui/HongBaoLayers.h"
#include "ui/HongBaoParts.h"

namespace {

using VeskoLibrary::LocalLanguage;

constexpr float kMiddle = 486.f;

}  // namespace

NewbieHongBaoLayer::NewbieHongBaoLayer() : VideoPopupLayer(kPlacement, "HongBaoVideoTips") {}

NewbieHongBaoLayer* NewbieHongBaoLayer::create() { return engine::createWithInit<NewbieHongBaoLayer>(); }

bool NewbieHongBaoLayer::init() {
    if (!PopupLayer::init()) return false;
    // Fetched once and kept, so that the sum on the label is the same one grantReward collects.
    _amount = AssistantUtils::getNewHongBao();

    engine::Node* panel = addRedEnvelopePanel();
    _close = addDelayedCloseButton(panel, "giveUpBtnTouchUpInside",
                                   [this](engine::Ref* sender, int event) { giveUpBtnTouchUpInside(sender, event); });

    engine::Sprite* title = engine::Sprite::createWithSpriteFrameName(
        LocalLanguage::isChinese() ? "window-new-cn.png" : "window-new-en.png");
    title->setPosition(kMiddle, 1046.f);
    panel->addChild(title);

    _amountLabel = hongbao_parts::addAmountWithUnit(panel, hongbao_parts::money(_amount), 180.f, kMiddle, 757.f).amount;
    hongbao_parts::addLabelPlate(panel, LocalLanguage::localizedString("CanCash"), 14.5f, kMiddle, 597.f);

    engine::Button* get = hongbao_parts::createPanelButton("GetHongBao");
    get->setPosition(kMiddle, 176.f);
    bindButton(get, "getBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { getBtnTouchUpInside(sender, event); });
    panel->addChild(get);
    pulse(get);
    return true;
}

void NewbieHongBaoLayer::getBtnTouchUpInside(engine::Ref*, int) { playRewardedVideo(); }

// The amount is dropped here: nothing is collected before the close.
void NewbieHongBaoLayer::giveUpBtnTouchUpInside(engine::Ref* sender, int event) {
    VeskoLibrary::AdUtils::interstitialShow();
    closeBtnTouchUpInside(sender, event);
}

// Collects before closing, while the layer and its _amount are sure to exist. No button is behind
// this close, so it passes a null sender.
void NewbieHongBaoLayer::grantReward() {
    hongbao_parts::collect(_amount);
    closeBtnTouchUpInside(nullptr, kTouchUpOutside);
}
