// Effect nodes of the board: they run as actions of the top layer, so that a
// clearing pass waits for them, and take themselves off the board at the end.
#include "board/GameScene.h"
#include "board/PlayAndRemove.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "services/CommonUtils.h"

namespace {

// Tag of the action that keeps the element layer busy while effects hold the
// board from settling.
constexpr int kSettleHoldTag = 0x5e771e;

}  // namespace

void GameScene::runTopLayerEffect(engine::Node* node, engine::FiniteTimeAction* action) {
    layers.topLayer->runAction(PlayAndRemove::create(node, action));
}

void GameScene::runTopLayerEffect(engine::Node* node, float seconds) {
    layers.topLayer->runAction(PlayAndRemove::create(node, seconds));
}

engine::Node* GameScene::playFrameEffect(const std::string& name, int frames, float delay,
                                         const engine::Vec2& position) {
    engine::Sprite* effect = engine::Sprite::create();
    effect->setPosition(position);
    layers.topLayer->addChild(effect);
    runTopLayerEffect(effect, VeskoLibrary::CommonUtils::createFSAnimate(name, frames, delay, false));
    return effect;
}

void GameScene::holdSettle() {
    if (_settleHolds++ > 0) return;
    engine::Action* hold = engine::RepeatForever::create(engine::DelayTime::create(1.f));
    hold->setTag(kSettleHoldTag);
    layers.elementLayer->runAction(hold);
}

void GameScene::releaseSettle() {
    if (_settleHolds == 0 || --_settleHolds > 0) return;
    layers.elementLayer->stopActionByTag(kSettleHoldTag);
}
