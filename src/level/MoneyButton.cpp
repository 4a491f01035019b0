// The money button on the top bar: the red-envelope balance, kept up to date
// on "RefreshMoney", and the way to the cash screen.
#include "board/GameScene.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "ui/CashLayer.h"

namespace {

using VeskoLibrary::LocalLanguage;

// The button is taller than the 96-unit red face centred on it, so 24 units of its height lie
// outside the picture.
const engine::Size kMoneyButtonSize(468.f, 120.f);

// Uses the visible total, which is the balance limited to the current cap, so a balance above the
// cap shows as the cap. Building and refreshing both take their text from here and so cannot
// differ.
std::string moneyText() {
    return LocalLanguage::localizedFormat("MoneyWithUnit", AssistantUtils::getVisibleTotalHongBao());
}

}  // namespace

// Needs hud.topBar to exist already: the button becomes its child, and y is measured in the bar's
// own coordinates. The label is kept in hud because refreshMoneyLabel rewrites it later.
void GameScene::buildMoneyButton(float y) {
    engine::Button* button = engine::Button::create();
    button->setContentSize(kMoneyButtonSize);
    const engine::Vec2 middle(kMoneyButtonSize.width / 2, kMoneyButtonSize.height / 2);

    engine::Scale9Sprite* face =
        engine::Scale9Sprite::createWithSpriteFrameName("game-top-red.png", engine::Rect(99.f, 0.f, 1.f, 0.f));
    face->setPreferredSize(engine::Size(468.f, 96.f));
    face->setPosition(middle);
    button->addChild(face);

    engine::Sprite* cash = engine::Sprite::createWithSpriteFrameName("game-money-btn.png");
    cash->setPosition(kMoneyButtonSize.width - 62.f, middle.y);
    engine::Label* cashLabel = engine::Label::createWithBMFont("word5.fnt", LocalLanguage::localizedString("Cash"));
    cashLabel->setBMFontSize(36.f);
    cashLabel->setPosition(cash->getContentSize().width / 2, cash->getContentSize().height / 2);
    cash->addChild(cashLabel);
    button->addChild(cash);

    hud.moneyLabel = engine::Label::createWithBMFont("word5.fnt", moneyText());
    hud.moneyLabel->setBMFontSize(48.f);
    hud.moneyLabel->setColor(engine::Color3B(255, 84, 41));
    // Sits at x = 234 - 15 = 219, left of centre, because the cash picture takes the right end
    // around x = 406.
    hud.moneyLabel->setPosition(middle.x - 15.f, middle.y);
    button->addChild(hud.moneyLabel);

    button->setPressedActionEnabled(true);
    button->setZoomScale(1.05f);
    button->setPosition(hud.topBar->getContentSize().width / 2, y);
    sceneButtons.bind(button, "cashBtnTouchUpInside",
                      [this](engine::Ref* sender, int event) { cashBtnTouchUpInside(sender, event); });
    hud.topBar->addChild(button);
    hud.moneyButton = button;

    // Tied to the scene: it goes with it.
    auto* listener =
        engine::EventListenerCustom::create("RefreshMoney", [this](engine::EventCustom*) { refreshMoneyLabel(); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

// The event carries no amount, so the text is computed anew from the stored balance. Without a
// label the refresh does nothing.
void GameScene::refreshMoneyLabel() {
    if (hud.moneyLabel != nullptr) hud.moneyLabel->setString(moneyText());
}

// Once the level has ended a tap is dropped before the click sounds. If the layer cannot be
// created, the tap ends with the sound alone.
void GameScene::cashBtnTouchUpInside(engine::Ref*, int) {
    if (flow.levelEnded) return;
    AssistantUtils::playClickSound();
    if (CashLayer* cash = CashLayer::create()) addChild(cash);
}
