// The display around the board: the level's background, the top bar with the
// level number, the money button and the settings button, the moves label and
// the props bar.
#include <cstdio>

#include "board/GameScene.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/CommonUtils.h"
#include "services/NumberTexts.h"
#include "ui/SettingLayer.h"

namespace {

constexpr float kTopBarHeight = 380.f;
// The top bar reaches past the top edge on a display that is not a full-screen one.
constexpr float kTopBarRaise = 80.f;
constexpr float kLevelLabelBelowTop = 150.f;
constexpr float kMovesBelowTopBar = 60.f;
constexpr float kMovesLeft = 40.f;
// The props bar's buttons end this far above the bottom of the screen.
constexpr float kPropsBarTop = 340.f;
constexpr int kBackgroundOrder = -100;
// The invite and phone buttons: this far below the moves label, and this far in from the screen's sides.
constexpr float kPromotionBelowMoves = 152.f;
constexpr float kPromotionInset = 100.f;

}  // namespace

int GameScene::backgroundNumber(int levelIndex) { return (levelIndex / 100) % 6 + 1; }

void GameScene::buildHeadUpDisplay() {
    if (hud.topBar != nullptr) return;
    const engine::Size size = getContentSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();

    char name[32];
    std::snprintf(name, sizeof name, "gbg%d.jpg", backgroundNumber(board.level));
    engine::Sprite* picture = engine::Sprite::create(name);
    picture->setPosition(size.width / 2, size.height / 2);
    addChild(picture, kBackgroundOrder);
    hud.background = picture;

    buildTopBar();
    buildMovesLabel();
    // One row below the moves label: the promotional buttons at the sides and
    // the targets centred in the room between them, so none covers another.
    const float rowY = hud.movesLabel->getPositionY() - kPromotionBelowMoves;
    float left = 0.f;
    float right = size.width;
    if (AssistantUtils::canInvite()) {
        buildInviteButton(engine::Vec2(kPromotionInset, rowY));
        left = hud.inviteButton->getBoundingBox().getMaxX();
    }
    if (AssistantUtils::canGameSpinFunc()) {
        buildPhoneButton(engine::Vec2(size.width - kPromotionInset, rowY));
        right = hud.phoneButton->getBoundingBox().getMinX();
    }
    buildTargetIcons(left, right, rowY);
    createPropsBar(origin.y + kPropsBarTop);
}

void GameScene::buildTopBar() {
    const engine::Size size = getContentSize();
    const engine::Director* director = engine::Director::getInstance();
    const float top = director->getVisibleOrigin().y + director->getVisibleSize().height;

    engine::Scale9Sprite* bar =
        engine::Scale9Sprite::createWithSpriteFrameName("game-top-bg.png", engine::Rect(4.5f, 0.f, 1.f, 0.f));
    bar->setPreferredSize(engine::Size(size.width, kTopBarHeight));
    bar->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
    bar->setPosition(size.width / 2, top + (VeskoLibrary::CommonUtils::isFullScreen() ? 0.f : kTopBarRaise));
    addChild(bar);
    hud.topBar = bar;

    const float labelY = kTopBarHeight - kLevelLabelBelowTop;
    hud.levelLabel = engine::Label::createWithBMFont("word2.fnt", number_texts::withNumber("LevelIdx", board.level + 1));
    hud.levelLabel->setBMFontSize(60.f);
    hud.levelLabel->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    hud.levelLabel->setPosition(20.f, labelY);
    bar->addChild(hud.levelLabel);
    if (AssistantUtils::canGameHongBaoFunc()) buildMoneyButton(labelY);

    engine::Button* setting = engine::Button::create();
    setting->setContentSize(engine::Size(120.f, 120.f));
    engine::Sprite* gear = engine::Sprite::createWithSpriteFrameName("game-setting.png");
    gear->setPosition(60.f, 60.f);
    setting->addChild(gear);
    setting->setPressedActionEnabled(true);
    setting->setZoomScale(1.05f);
    setting->setPosition(size.width - 82.f, labelY);
    sceneButtons.bind(setting, "settingBtnTouchUpInside",
                      [this](engine::Ref* sender, int event) { settingBtnTouchUpInside(sender, event); });
    bar->addChild(setting);
    hud.settingButton = setting;
}

void GameScene::buildMovesLabel() {
    hud.movesLabel = engine::Label::createWithBMFont("word3.fnt", number_texts::withNumber("Steps", flow.steps));
    hud.movesLabel->setBMFontSize(72.f);
    hud.movesLabel->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    const float barBottom = hud.topBar->getPositionY() - kTopBarHeight;
    hud.movesLabel->setPosition(kMovesLeft, barBottom - kMovesBelowTopBar);
    addChild(hud.movesLabel);
}

void GameScene::settingBtnTouchUpInside(engine::Ref*, int) {
    if (flow.levelEnded) return;
    AssistantUtils::playClickSound();
    if (SettingLayer* settings = SettingLayer::create()) addChild(settings);
}
