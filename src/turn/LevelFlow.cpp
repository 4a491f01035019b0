// The level flow's hand-over points: the start of play, the moves counter and
// the two ways a level's moves end. The dialogs that follow a pass or an
// exhausted move count are opened by the level flow; here the outcome is
// recorded for it.
#include <string>

#include "board/GameScene.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Label.h"
#include "services/LocalLanguage.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr int kLowMoves = 5;
constexpr float kBlinkHalf = 1.f / 3.f;
constexpr int kBlinkOpacity = 153;

// The localised "Steps" text with the number in place of its placeholder. The
// text comes from a content file, so it is never used as a format string.
std::string movesText(int moves) {
    std::string text = VeskoLibrary::LocalLanguage::localizedString("Steps");
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) return text;
    return text.replace(at, 2, std::to_string(moves));
}

}  // namespace

void GameScene::changeGameSteps(int delta) {
    steps += delta;
    if (movesLabel == nullptr) return;
    movesLabel->setString(movesText(steps));
    if (levelEnded) return;
    if (steps <= kLowMoves) {
        if (movesLabel->getNumberOfRunningActions() > 0) return;
        VeskoAudioEngine::getInstance()->playEffect("stepless", 1.f);
        movesLabel->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeTo::create(kBlinkHalf, kBlinkOpacity), engine::FadeTo::create(kBlinkHalf, 255))));
    } else if (movesLabel->getNumberOfRunningActions() > 0) {
        movesLabel->stopAllActions();
    }
}

// The first resolution cycle fills and settles the board, clears any initial
// matches without an obstacle turn and hands the first move over.
void GameScene::readyPlay() {
    playReady = true;
    clearOver(true);
}

void GameScene::showOver() { levelOutcome = LevelOutcome::OutOfMoves; }

void GameScene::gamePass() { levelOutcome = LevelOutcome::Passed; }
