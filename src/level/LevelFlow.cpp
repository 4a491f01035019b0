// The frame around the moves of a level: the ads asked for when the scene is
// entered, the start of play, and the ways a level ends - passed, out of
// moves (revive offer or restart panel), revived or lost.
#include "app/MenuScene.h"
#include "board/GameScene.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/NativeAds.h"
#include "services/VideoAds.h"
#include "services/audio/VeskoAudioEngine.h"
#include "ui/HongBaoLayers.h"
#include "ui/NeedRateLayer.h"
#include "ui/ReviveLayer.h"
#include "ui/StartLayer.h"
#include "ui/TargetLayer.h"

namespace {

constexpr int kReviveMoves = 5;
// Over the head-up display and the board, as the introduction overlay.
constexpr int kPanelOrder = 999;

void playEffect(const char* name) { VeskoAudioEngine::getInstance()->playEffect(name, 1.f); }

}  // namespace

void GameScene::onEnter() {
    Scene::onEnter();
    VeskoLibrary::AdUtils::bannerLoad(true, 0.f, nullptr);
    VeskoLibrary::AdUtils::interstitialLoad();
    VeskoLibrary::VideoAds::load();
    VeskoLibrary::NativeAds::load(0, 0.f, nullptr);
}

void GameScene::startLevelSequence() {
    if (hud.targetPanel != nullptr) return;
    TargetLayer* panel = TargetLayer::create(this, [this] {
        hud.targetPanel = nullptr;
        startIntroduction();
    });
    if (panel == nullptr) {
        startIntroduction();
        return;
    }
    hud.targetPanel = panel;
    addChild(panel, kPanelOrder);
}

// The first resolution cycle fills and settles the board, clears any initial
// matches without an obstacle turn and hands the first move over; when the
// rating prompt is due, that waits until the prompt has closed.
void GameScene::readyPlay() {
    const auto startPlay = [this] {
        flow.playReady = true;
        clearOver(true);
    };
    if (!VeskoLibrary::CommonUtils::isNeedRate()) {
        startPlay();
        return;
    }
    NeedRateLayer* prompt = NeedRateLayer::create();
    if (prompt == nullptr) {
        startPlay();
        return;
    }
    prompt->closeCallback = startPlay;
    addChild(prompt);
}

void GameScene::showOver() {
    flow.levelOutcome = LevelOutcome::OutOfMoves;
    if (VeskoLibrary::VideoAds::isReady()) {
        playEffect("over");
        if (ReviveLayer* revive = ReviveLayer::create()) addChild(revive);
        return;
    }
    VeskoLibrary::VideoAds::load();
    playEffect("fail");
    if (StartLayer* restart = StartLayer::create(board.level)) addChild(restart);
}

// The level is lost (the revive declined, no reshuffle possible, a butterfly
// escaped): the level-start panel of the same level opens over the board.
void GameScene::gameOver() {
    if (flow.levelOutcome == LevelOutcome::None) flow.levelOutcome = LevelOutcome::OutOfMoves;
    playEffect("fail");
    if (StartLayer* restart = StartLayer::create(board.level)) addChild(restart);
}

void GameScene::gameRevive() {
    playEffect("revive");
    flow.levelOutcome = LevelOutcome::None;
    changeGameSteps(kReviveMoves);
    autoTipsCheck();
}

void GameScene::gamePass() {
    flow.levelOutcome = LevelOutcome::Passed;
    playEffect("pass");
    // Only the newest open level moves the progress on; a replay records nothing.
    if (board.level == AssistantUtils::getNowLevel()) AssistantUtils::levelPass();
    // A red envelope for a video when the feature is on and a video is ready;
    // the next level follows once the last dialog of its flow closes.
    if (AssistantUtils::canGameHongBaoFunc() && VeskoLibrary::VideoAds::isReady()) {
        PopupLayer* reward = nullptr;
        if (AssistantUtils::getVisibleTotalHongBao() != 0.f) {
            reward = PassHongBaoLayer::create();
        } else {
            reward = NewbieHongBaoLayer::create();
        }
        if (reward != nullptr) {
            reward->closeCallback = [this] { passNext(); };
            addChild(reward);
            return;
        }
    }
    if (!VeskoLibrary::VideoAds::isReady()) VeskoLibrary::VideoAds::load();
    passNext();
}

void GameScene::passNext() {
    if (board.level + 1 < AssistantUtils::getMaxLevel()) {
        if (StartLayer* next = StartLayer::create(board.level + 1)) addChild(next);
        return;
    }
    if (MenuScene* menu = MenuScene::create()) engine::Director::getInstance()->replaceScene(menu);
}
