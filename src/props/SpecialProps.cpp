// The level-start sequence of the level's special prop: a dimmed overlay with
// the prop's tools at the board centre, their animation, the prop's effect on
// the whole board, and then the hand-over to the introduction of new kinds.
#include <vector>

#include "board/GameScene.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/Sprite.h"
#include "services/CommonUtils.h"

namespace {

constexpr int kOverlayOrder = 999;
constexpr int kFlashOrder = 50;
constexpr int kFlashFrames = 5;
constexpr float kFlashFrameTime = 1.f / 24.f;

bool isSpecialProp(PropsType type) { return type >= PropsType::Defibrillator && type <= PropsType::Weeder; }

}  // namespace

void GameScene::runSpecialProps(const std::function<void()>& then) {
    if (props.specialPropsBegun) {
        if (then) then();
        return;
    }
    props.specialPropsBegun = true;
    move.busy = true;

    const PropsType prop = props.levelProp;
    if (!props.withLevelProp || !isSpecialProp(prop) || layers.elementLayer == nullptr) {
        // Nothing to show: the introduction follows at once.
        if (then) then();
        return;
    }

    engine::LayerColor* overlay = engine::LayerColor::create(engine::Color4B(0, 0, 0, 153));
    overlay->setVisible(false);
    addChild(overlay, kOverlayOrder);
    props.specialPropsLayer = overlay;
    const engine::Vec2 centre = overlay->convertToNodeSpace(layers.boardLayer->convertToWorldSpace(board.boardCenter));

    engine::RefPtr<engine::LayerColor> overlayRef = overlay;
    std::vector<engine::FiniteTimeAction*> steps;
    steps.push_back(engine::TargetedAction::create(overlay, engine::Show::create()));
    steps.push_back(specialPropPresentation(prop, overlay, centre));
    steps.push_back(engine::CallFunc::create([this, prop] { applySpecialProp(prop); }));
    steps.push_back(engine::CallFunc::create([this, overlayRef] {
        overlayRef->removeFromParent();
        if (props.specialPropsLayer == overlayRef.get()) props.specialPropsLayer = nullptr;
    }));
    steps.push_back(engine::CallFunc::create([then] {
        if (then) then();
    }));
    layers.elementLayer->runAction(engine::Sequence::create(steps));
}

void GameScene::flashCell(int cell, const std::function<void()>& then) {
    engine::Sprite* flash = engine::Sprite::create();
    flash->setPosition(board.blocks[cell].position);
    layers.elementLayer->addChild(flash, kFlashOrder);
    // An action of the element layer, so that the board does not settle under it.
    engine::RefPtr<engine::Sprite> flashRef = flash;
    layers.elementLayer->runAction(engine::Sequence::create(
        engine::TargetedAction::create(
            flash, VeskoLibrary::CommonUtils::createFSAnimate("game-remove", kFlashFrames, kFlashFrameTime, false)),
        engine::CallFunc::create([flashRef, then] {
            flashRef->removeFromParent();
            if (then) then();
        })));
}
