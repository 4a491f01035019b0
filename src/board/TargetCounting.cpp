// Pieces leaving the board: counting towards the level's targets with a flying
// icon, or a removal effect where the piece stood.
#include <algorithm>
#include <string>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "board/PlayAndRemove.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/ActionTimeline.h"
#include "engine/animation/AnimationFile.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Director.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// One step of 24 per second; the frame-by-frame effects and the pearl's first drop are timed in
// it.
constexpr float kFrame = 1.f / 24.f;

struct FishBurst {
    engine::Color3B color;
    const char* particles;
};

// Gives a fish's removal its flash tint and particle file. A kind without a case of its own takes
// the last pair, so the caller tests isFishElement first and no other piece gets this burst.
FishBurst fishBurst(ElementType kind) {
    switch (kind) {
        case FishRed: return {engine::Color3B(246, 68, 88), "b_bome1.plist"};
        case FishGreen: return {engine::Color3B(106, 214, 100), "b_bome3.plist"};
        case FishBlue: return {engine::Color3B(53, 152, 255), "b_bome2.plist"};
        case FishYellow: return {engine::Color3B(251, 212, 54), "b_bome4.plist"};
        case FishPurple: return {engine::Color3B(254, 146, 71), "b_bome5.plist"};
        default: return {engine::Color3B(212, 102, 255), "b_bome0.plist"};
    }
}

}  // namespace

// Both lists of the turn hold plain pointers, so a piece must leave them before it can be
// destroyed, or later steps of the turn would follow a dangling pointer. Every entry equal to the
// pointer goes; a piece in neither list changes nothing.
void GameScene::forgetElement(GameElement* element) {
    turn.boostedFish.erase(std::remove(turn.boostedFish.begin(), turn.boostedFish.end(), element), turn.boostedFish.end());
    turn.actedElements.erase(std::remove(turn.actedElements.begin(), turn.actedElements.end(), element), turn.actedElements.end());
}

// The order matters: leaving the parent may destroy the piece, so it is forgotten first. The
// board's cell entry is not touched here.
void GameScene::removeFromBoard(GameElement* element) {
    if (element == nullptr) return;
    forgetElement(element);
    element->removeFromParent();
}

// Takes a piece off the board and either counts it or shows it vanish. Kind, multiple and world
// position are read before the removal, as the piece may not exist afterwards. A set `sad`, an
// ended level or a kind that is no target leads to the removal effect and leaves the counts alone.
void GameScene::realizeTarget(GameElement* piece, bool sad) {
    if (piece == nullptr) return;
    const ElementType kind = piece->getElementType();
    const int multiple = piece->getMultiple();
    engine::Node* parent = piece->getParent();
    // World coordinates outlive the piece's parent link and let the icon or effect start in
    // another node's space.
    const engine::Vec2 world = parent != nullptr ? parent->convertToWorldSpace(piece->getPosition())
                                                 : piece->getPosition();
    removeFromBoard(piece);

    auto target = flow.targets.find(kind);
    if (!sad && !flow.levelEnded && target != flow.targets.end()) {
        // The count does not wait for the icon: it may go past what is required.
        target->second.realized += multiple + 1;
        // A multiple of 0 has counted one piece and a multiple of 2 three, but a single icon flies
        // either way.
        flyTargetIcon(kind, world);
    } else {
        playRemovalEffect(kind, layers.topLayer->convertToNodeSpace(world));
    }
}

// Prefers the real icon of the display and falls back to a computed place while there is none. A
// kind that is no target gets the slot after the last one.
engine::Vec2 GameScene::targetIconWorldPosition(ElementType kind) const {
    auto target = flow.targets.find(kind);
    if (target != flow.targets.end() && target->second.icon != nullptr) {
        engine::Node* icon = target->second.icon;
        return icon->getParent() != nullptr ? icon->getParent()->convertToWorldSpace(icon->getPosition())
                                            : icon->getPosition();
    }
    // Where the target row stands: one icon per target from the right, 120
    // units apart, under the top bar.
    const int slot = static_cast<int>(std::distance(flow.targets.begin(), target));
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    // With an origin of 0 and a visible width of 1080, the third target (slot 2) lies at x = 1080
    // - 120 - 240 = 720.
    return engine::Vec2(origin.x + visible.width - 120.f - 120.f * slot, origin.y + visible.height - 520.f);
}

// Expects a kind that is among the targets, as realizeTarget has checked: the lookup with [] would
// add an empty target for any other.
void GameScene::flyTargetIcon(ElementType kind, const engine::Vec2& worldPosition) {
    const TargetAndRealized& target = flow.targets[kind];
    // Flying under the display icon's own parent keeps start and end in one coordinate space;
    // without such an icon the scene itself carries the flight.
    engine::Node* parent = target.icon != nullptr && target.icon->getParent() != nullptr ? target.icon->getParent()
                                                                                          : this;
    engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(GameUtils::targetSpriteFrameName(kind));
    engine::Vec2 start = parent->convertToNodeSpace(worldPosition);
    icon->setPosition(start);
    parent->addChild(icon, 10);

    std::vector<engine::FiniteTimeAction*> steps;
    // The pearl first drops and shrinks within one frame. The start point is moved by the same 83
    // units, so that the flight time below is measured from where the pearl really sets off.
    if (kind == BlackPearl) {
        steps.push_back(engine::Spawn::create(engine::MoveBy::create(kFrame, engine::Vec2(0.f, -83.f)),
                                              engine::ScaleTo::create(kFrame, 0.33f)));
        start = start + engine::Vec2(0.f, -83.f);
    }
    const engine::Vec2 end = parent->convertToNodeSpace(targetIconWorldPosition(kind));
    // Speed is constant at 120 units per frame of 1/24 second: 1440 units take 12 frames, half a
    // second.
    const float flight = start.distance(end) / 120.f / 24.f;
    steps.push_back(engine::Spawn::create(engine::MoveTo::create(flight, end), engine::ScaleTo::create(flight, 0.8f)));
    // The display changes only when the icon lands. It then shows the count of that moment, which
    // includes pieces whose icons are still in the air.
    steps.push_back(engine::CallFunc::create([this, kind] { updateTargetDisplay(kind); }));
    steps.push_back(engine::Spawn::create(engine::ScaleTo::create(0.16666667f, 1.5f),
                                          engine::FadeOut::create(0.16666667f)));
    steps.push_back(engine::RemoveSelf::create());
    icon->runAction(engine::Sequence::create(steps));
}

// Shows what is left, or the finished mark once nothing is. Counts may overshoot: 10 required and
// 12 realized give -2, which is finished as well. Each icon landing after that starts the mark's
// pop again from scale 0.
void GameScene::updateTargetDisplay(ElementType kind) {
    auto found = flow.targets.find(kind);
    if (found == flow.targets.end()) return;
    const TargetAndRealized& target = found->second;
    const int remaining = target.required - target.realized;
    if (remaining < 1) {
        if (target.countLabel != nullptr) target.countLabel->setVisible(false);
        if (target.finishedMark != nullptr) {
            target.finishedMark->setVisible(true);
            target.finishedMark->setScale(0.f);
            target.finishedMark->runAction(engine::Sequence::create(engine::ScaleTo::create(0.16666667f, 1.5f),
                                                                    engine::ScaleTo::create(0.125f, 1.f)));
        }
    } else if (target.countLabel != nullptr) {
        target.countLabel->setString(std::to_string(remaining));
    }
}

// The position is in the top layer's space, since the effects are placed there.
void GameScene::playRemovalEffect(ElementType kind, const engine::Vec2& position) {
    VeskoAudioEngine* audio = VeskoAudioEngine::getInstance();
    if (kind == SeaGrass) {
        playFrameEffect("game-map-wrack", 6, kFrame, position);
        audio->playEffectOneByOne("grassclear", 1.0f);
    } else if (kind == Venom) {
        engine::AnimationNode* venom = engine::AnimationFile::createNode("npc_octopus3.csb");
        venom->setPosition(position);
        layers.topLayer->addChild(venom);
        engine::ActionTimeline* timeline = venom->getTimeline();
        timeline->setTimeSpeed(4.f);
        timeline->gotoFrameAndPlay(60, false);
        // Frames are counted after the jump to frame 60 and never below zero. At 60 frames per
        // second and fourfold speed, 120 frames left last 120 / 240 = 0.5 seconds, and the effect
        // is given 0.25 more.
        const int framesLeft = std::max(timeline->getEndFrame() - timeline->getCurrentFrame(), 0);
        const float playTime = framesLeft / (timeline->getFrameRate() * 4.f);
        runTopLayerEffect(venom, playTime + 0.25f);
        audio->playEffectOneByOne("venomclear", 1.0f);
    } else if (isFishElement(kind)) {
        const FishBurst burst = fishBurst(kind);
        engine::Sprite* flash = engine::Sprite::createWithSpriteFrameName("game_bomb.png");
        flash->setPosition(position);
        flash->setScale(0.8f);
        flash->setColor(burst.color);
        layers.topLayer->addChild(flash);
        layers.topLayer->runAction(PlayAndRemove::createFading(flash, 0.33333334f, 1.4f));
        engine::ParticleSystem* particles = engine::ParticleSystem::create(burst.particles);
        particles->setPosition(position);
        layers.topLayer->addChild(particles);
        runTopLayerEffect(particles, 0.20833333f);
    } else {
        // Any remaining kind gets the plain five-frame effect, with no sound started here.
        playFrameEffect("game-remove", 5, kFrame, position);
    }
}
