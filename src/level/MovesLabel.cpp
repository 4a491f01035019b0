// The moves counter and its label: the label blinks while five moves or fewer
// are left, and the warning sounds once when the blinking starts.
#include "board/GameScene.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Label.h"
#include "services/audio/VeskoAudioEngine.h"
#include "services/NumberTexts.h"

namespace {

constexpr int kLowMoves = 5;
constexpr float kBlinkHalf = 1.f / 3.f;
constexpr int kBlinkOpacity = 153;

}  // namespace

void GameScene::changeGameSteps(int delta) {
    flow.steps += delta;
    if (hud.movesLabel == nullptr) return;
    hud.movesLabel->setString(number_texts::withNumber("Steps", flow.steps));
    if (flow.levelEnded) return;
    if (flow.steps <= kLowMoves) {
        // Already blinking: neither restarted nor announced again.
        if (hud.movesLabel->getNumberOfRunningActions() > 0) return;
        VeskoAudioEngine::getInstance()->playEffect("stepless", 1.f);
        hud.movesLabel->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeTo::create(kBlinkHalf, kBlinkOpacity), engine::FadeTo::create(kBlinkHalf, 255))));
    } else if (hud.movesLabel->getNumberOfRunningActions() > 0) {
        // The opacity stays where the blink left it.
        hud.movesLabel->stopAllActions();
    }
}
