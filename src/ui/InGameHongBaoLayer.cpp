// The envelope offered during play, on a full-screen window.
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "ui/HongBaoLayers.h"
#include "ui/HongBaoParts.h"

namespace {

using VeskoLibrary::LocalLanguage;

const engine::Color3B kMoneyRed(255, 65, 51);
// The height at which init asks for the native ad slot, below the buttons.
constexpr float kNativeAdY = 750.f;

}  // namespace

InGameHongBaoLayer::InGameHongBaoLayer() : VideoPopupLayer(kPlacement, "HongBaoVideoTips") {}

InGameHongBaoLayer* InGameHongBaoLayer::create() { return engine::createWithInit<InGameHongBaoLayer>(); }

// Lays the window out from the title downwards, each height derived from the one above. On a full
// screen the title is at 2020, the balance at 1825, the caption at 1642, the get button at 1397
// and the give-up button at 1232.
bool InGameHongBaoLayer::init() {
    if (!PopupLayer::init()) return false;
    // Fetched once and kept, so the amount shown here is the one grantReward credits later.
    _amount = AssistantUtils::getNewHongBao();
    const float x = getContentSize().width / 2;
    addWindowGradient();

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("InGameHongBaoTitle"), 72.f);
    title->setPosition(x, VeskoLibrary::CommonUtils::isFullScreen() ? 2020.f : 2120.f);
    addChild(title);

    // A preview of the balance with this envelope in it. Nothing has been credited at this point.
    const double after = static_cast<double>(AssistantUtils::getVisibleTotalHongBao() + _amount);
    _balance = createLabel("word7.fnt", LocalLanguage::localizedFormat("MoneyWithUnit", after), 120.f);
    _balance->setColor(kMoneyRed);
    _balance->setPosition(x, title->getPositionY() - 195.f);
    addChild(_balance);

    _amountLabel = createLabel("word7.fnt", LocalLanguage::localizedFormat("MoneyWithUnit", _amount), 60.f);
    _amountLabel->setColor(kMoneyRed);
    const float amountWidth = _amountLabel->getContentSize().width;
    engine::Label* caption = createLabel("word1.fnt", LocalLanguage::localizedString("InGameHongBaoCurrent"), 60.f);
    caption->setOpacity(153);
    // Caption and amount are centred as a pair: the caption moves left by half the amount's width
    // and the amount follows at its right edge. With x at 540, a caption of 300 and an amount of
    // 200, the caption is centred at 440 and the amount at 690, so together they reach from 290 to
    // 790.
    caption->setPosition(x - amountWidth / 2, _balance->getPositionY() - 183.f);
    addChild(caption);
    _amountLabel->setPosition(caption->getPositionX() + caption->getContentSize().width / 2 + amountWidth / 2,
                              caption->getPositionY());
    addChild(_amountLabel);

    engine::Button* get = createSlicedButton("btn-l-g.png", 85.5f, engine::Size(612.f, 172.f));
    engine::Label* getLabel = createLabel("word1.fnt", LocalLanguage::localizedString("InGameHongBaoGet"), 80.f);
    getLabel->setPosition(306.f, 86.f);
    get->addChild(getLabel);
    get->setPosition(x, caption->getPositionY() - 245.f);
    bindButton(get, "getBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { getBtnTouchUpInside(sender, event); });
    addChild(get);

    // The distance to the next big envelope is left out while a cap raise is due to be shown. In
    // that case _plate isn't set here.
    if (!AssistantUtils::isNeedShowHongBaoUpdate()) {
        engine::Label* text = createLabel("word1.fnt", hongbao_parts::bigEnvelopeText("BigHongBaoDist2"), 48.f);
        engine::Scale9Sprite* plate = engine::Scale9Sprite::createWithSpriteFrameName(
            "window-red-label2.png", engine::Rect(33.f, 0.f, 1.f, 0.f));
        // The plate follows the text's width with 45 to spare on each side, so the text has to be
        // created first.
        const engine::Size plateSize(text->getContentSize().width + 90.f, 66.f);
        plate->setPreferredSize(plateSize);
        text->setPosition(plateSize.width / 2, plateSize.height / 2);
        plate->addChild(text);
        // Between the amount's lower edge and the get button's upper edge.
        const float amountBottom = _amountLabel->getPositionY() - _amountLabel->getContentSize().height / 2;
        const float buttonTop = get->getPositionY() + get->getContentSize().height / 2;
        plate->setPosition(x, (amountBottom + buttonTop) / 2 + 5.f);
        engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("window-red-arrow.png");
        // The arrow hangs from its top edge, which overlaps the plate by one unit so that no gap
        // shows between the two.
        arrow->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
        arrow->setPosition(plateSize.width / 2, 1.f);
        plate->addChild(arrow);
        addChild(plate);
        _plate = plate;
    }

    // Filled in by createPlainButton, because the label's opacity is set separately from the
    // button's further down.
    engine::Label* giveUpLabel = nullptr;
    _giveUp = createPlainButton("InGameHongBaoGiveUp", 60.f, engine::Size(500.f, 90.f), &giveUpLabel);
    _giveUp->setPosition(get->getPositionX(), get->getPositionY() - 165.f);
    bindButton(_giveUp, "giveUpBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { giveUpBtnTouchUpInside(sender, event); });
    addChild(_giveUp);
    delayAppearance(_giveUp);
    // The label stays dimmed once the button has faded in.
    giveUpLabel->setOpacity(153);

    showNativeAdSlot(kNativeAdY);
    // Requested now so that it has time to load before giveUpBtnTouchUpInside shows it.
    VeskoLibrary::AdUtils::interstitialLoad();
    return true;
}

// The tap credits nothing; the envelope is paid out in grantReward.
void InGameHongBaoLayer::getBtnTouchUpInside(engine::Ref*, int) { playRewardedVideo(); }

// Giving up shows the interstitial and credits nothing. The native ad is cleaned up before the
// window closes, as it is in grantReward.
void InGameHongBaoLayer::giveUpBtnTouchUpInside(engine::Ref* sender, int event) {
    VeskoLibrary::AdUtils::interstitialShow();
    cleanUpNativeAd();
    closeBtnTouchUpInside(sender, event);
}

// Crediting comes first, while the layer and its _amount are certain to be there, and closing
// comes last. The close handler is called directly, with no button as sender.
void InGameHongBaoLayer::grantReward() {
    hongbao_parts::collect(_amount);
    cleanUpNativeAd();
    closeBtnTouchUpInside(nullptr, kTouchUpOutside);
}
