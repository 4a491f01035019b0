// The envelope after a passed level, closed and opened.
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/LocalLanguage.h"
#include "ui/CashLayer.h"
#include "ui/HongBaoLayers.h"
#include "ui/HongBaoParts.h"

namespace {

using VeskoLibrary::LocalLanguage;

constexpr float kMiddle = 486.f;
// Shared by the hint and the update button: the opened envelope shows one or the other in this
// place.
constexpr float kHintY = 75.f;

// Without `yellow` the label keeps the colour createLabel gave it. The title is returned so that
// callers can place the next part relative to it.
engine::Label* addTitle(engine::Node* panel, const std::string& key, float y, bool yellow) {
    engine::Label* title = PopupLayer::createLabel("word1.fnt", LocalLanguage::localizedString(key), 48.f);
    if (yellow) title->setColor(engine::Color3B(255, 244, 87));
    title->setPosition(kMiddle, y);
    panel->addChild(title);
    return title;
}

// The distance to the next big envelope along the bottom of the panel.
engine::Label* addBigEnvelopeHint(engine::Node* panel, const std::string& distanceKey) {
    engine::Label* hint = PopupLayer::createLabel("word1.fnt", hongbao_parts::bigEnvelopeText(distanceKey), 60.f);
    // The box is the panel's width less 90 and as high as the text, so a long translation is
    // shrunk instead of running over the sides; a panel 972 wide leaves 882.
    hint->setDimensions(panel->getContentSize().width - 90.f, hint->getContentSize().height);
    hint->setOverflow(engine::Label::Overflow::SHRINK);
    hint->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    hint->setPosition(kMiddle, kHintY);
    panel->addChild(hint);
    return hint;
}

}  // namespace

// ---- closed ---------------------------------------------------------------------------

PassHongBaoLayer::PassHongBaoLayer() : VideoPopupLayer(kPlacement, "HongBaoVideoTips") {}

PassHongBaoLayer* PassHongBaoLayer::create() { return engine::createWithInit<PassHongBaoLayer>(); }

// Shows no amount, since none is fixed before the video has been watched; the opened layer fetches
// it in its own init.
bool PassHongBaoLayer::init() {
    if (!PopupLayer::init()) return false;
    engine::Node* panel = addRedEnvelopePanel();
    _close = addDelayedCloseButton(panel, "giveUpBtnTouchUpInside",
                                   [this](engine::Ref* sender, int event) { giveUpBtnTouchUpInside(sender, event); });

    hongbao_parts::addAvatar(panel);
    const engine::Label* title = addTitle(panel, "PassHongBaoTitle", 782.f, false);
    // Placed relative to the title, 108 below it: 782 - 108 = 674. Moving the title moves the
    // plate too.
    hongbao_parts::addLabelPlate(panel, LocalLanguage::localizedString("CanCash"), 15.f, kMiddle,
                                 title->getPositionY() - 108.f);

    engine::Button* open =
        engine::Button::create(LocalLanguage::isChinese() ? "window-red-btn.png" : "window-red-btn-en.png");
    if (engine::Scale9Sprite* face = open->getRendererNormal()) {
        face->setRenderingType(engine::Scale9Sprite::RenderingType::SLICE);
    }
    open->setPosition(kMiddle, 373.f);
    bindButton(open, "getBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { getBtnTouchUpInside(sender, event); });
    panel->addChild(open);
    pulse(open);

    // The distance is left out while isNeedShowHongBaoUpdate holds, and _hint is then not set
    // here.
    if (!AssistantUtils::isNeedShowHongBaoUpdate()) _hint = addBigEnvelopeHint(panel, "BigHongBaoDist1");
    return true;
}

void PassHongBaoLayer::getBtnTouchUpInside(engine::Ref*, int) { playRewardedVideo(); }

// Closes without creating the opened layer, so no amount is fetched for this envelope.
void PassHongBaoLayer::giveUpBtnTouchUpInside(engine::Ref* sender, int event) {
    VeskoLibrary::AdUtils::interstitialShow();
    closeBtnTouchUpInside(sender, event);
}

// The amount of the opened envelope is drawn now, after the video.
void PassHongBaoLayer::grantReward() { handOver(PassHongBaoOpenLayer::create()); }

// ---- opened ---------------------------------------------------------------------------

PassHongBaoOpenLayer* PassHongBaoOpenLayer::create() { return engine::createWithInit<PassHongBaoOpenLayer>(); }

// Fixes the amount first, because the plate shows it and both buttons collect it. The large figure
// is the balance, and the plate under it names the new amount.
bool PassHongBaoOpenLayer::init() {
    if (!PopupLayer::init()) return false;
    _amount = AssistantUtils::getNewHongBao();
    engine::Node* panel = addRedEnvelopePanel();

    hongbao_parts::addAvatar(panel);
    const engine::Label* title = addTitle(panel, "PassHongBaoOpenTitle", 806.f, true);
    // The balance is read while the layer is built, before collect has run for this envelope.
    _balance = hongbao_parts::addAmountWithUnit(panel, hongbao_parts::money(AssistantUtils::getVisibleTotalHongBao()),
                                                180.f, kMiddle, title->getPositionY() - 135.f)
                   .amount;
    _amountLabel = hongbao_parts::addLabelPlate(panel, LocalLanguage::localizedFormat("PassHongBaoOpenMoney", _amount),
                                                15.f, kMiddle, _balance->getPositionY() - 160.f);

    engine::Button* collect = hongbao_parts::createPanelButton("PassHongBaoOpenBtn");
    collect->setPosition(kMiddle, 210.f);
    bindButton(collect, "getBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { getBtnTouchUpInside(sender, event); });
    panel->addChild(collect);

    // The same condition decides in the closed envelope whether its hint appears. Here the update
    // button takes the hint's place, so just one of _update and _hint is set.
    if (AssistantUtils::isNeedShowHongBaoUpdate()) {
        engine::Label* text = createBoxedLabel("HongBaoUpdateTips", 60.f, panel->getContentSize().width - 90.f);
        _update = engine::Button::create();
        const engine::Size textSize = text->getContentSize();
        // The button is created without an image, so its size comes from the text plus 30 on the
        // left and right and 15 above and below: a text of 600 by 70 makes a button of 660 by 100.
        _update->setContentSize(engine::Size(textSize.width + 60.f, textSize.height + 30.f));
        // The text is a child of the button, so its position is the middle in the button's own
        // space, not the panel's.
        text->setPosition(_update->getContentSize().width / 2, _update->getContentSize().height / 2);
        _update->addChild(text);
        _update->setPressedActionEnabled(true);
        _update->setZoomScale(1.05f);
        _update->setPosition(kMiddle, kHintY);
        bindButton(_update, "updateBtnTouchUpInside",
                   [this](engine::Ref* sender, int event) { updateBtnTouchUpInside(sender, event); });
        panel->addChild(_update);
    } else {
        _hint = addBigEnvelopeHint(panel, "BigHongBaoDist2");
    }
    return true;
}

// Collects in either case, then chooses where to go: an amount of exactly 0 hands over to
// HongBaoUpdateLayer, while an amount such as 0.3 just closes the envelope.
void PassHongBaoOpenLayer::getBtnTouchUpInside(engine::Ref*, int) {
    // Handing over or closing can drop the last other reference to this layer; this one keeps it
    // alive until the method returns.
    const engine::RefPtr<PassHongBaoOpenLayer> keep(this);
    hongbao_parts::collect(_amount);
    if (_amount == 0.0f) {
        handOver(HongBaoUpdateLayer::create());
        return;
    }
    closeBtnTouchUpInside(nullptr, kTouchUpOutside);
}

void PassHongBaoOpenLayer::updateBtnTouchUpInside(engine::Ref*, int) {
    const engine::RefPtr<PassHongBaoOpenLayer> keep(this);
    // Leaving for the cash page also collects, so the amount is not lost when the collect button
    // is passed over. It has to come before the hand-over replaces this layer.
    hongbao_parts::collect(_amount);
    handOver(CashLayer::create());
}
