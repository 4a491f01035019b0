// The end of a level whose targets are all reached: the bonus banner, then
// bonus time, in which every special left on the board goes off and every move
// left is shot at a fish that becomes a special, until nothing is left and the
// level passes.
#include <algorithm>
#include <cmath>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/particles/ParticleSystem.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// Seven of these steps make up the whole banner, 7/8 s.
constexpr float kBannerStep = 1.f / 8.f;
constexpr float kShotGap = 0.25f;
// Counts from the last launch, so it covers that shot's flight over up to 24 cells.
constexpr float kAfterShots = 1.f;
constexpr float kBombStep = 1.f / 12.f;
constexpr int kFadedOpacity = 51;

// An inclusive range test, so it depends on the declared order of FishStatus: a value placed
// between RowLine and Bomb counts as special.
bool isSpecial(int status) { return status >= FishStatus::RowLine && status <= FishStatus::Bomb; }

}  // namespace

// Going past a requirement still counts, 12 of 10 for instance, and a level with no targets at all
// is complete.
bool GameScene::targetsComplete() const {
    return std::all_of(flow.targets.begin(), flow.targets.end(),
                       [](const auto& entry) { return entry.second.realized >= entry.second.required; });
}

void GameScene::announceBonus() {
    // Raised before any move is spent: changeGameSteps then only rewrites the label, so the
    // countdown cannot start the low-moves blink or its sound.
    flow.levelEnded = true;
    if (hud.movesLabel != nullptr) hud.movesLabel->stopAllActions();
    // The fish test comes first because status numbers are shared: on a door or an octopus the
    // same value means something else.
    const bool specialsLeft = std::any_of(board.blocks.begin(), board.blocks.end(), [](const Block& block) {
        return block.element != nullptr && isFishElement(block.element->getElementType()) &&
               isSpecial(block.element->getElementStatus());
    });
    // With no moves and no specials there is nothing to celebrate, so the banner is skipped and
    // resolveBonus can pass the level at once.
    if (flow.steps <= 0 && !specialsLeft) {
        resolveBonus();
        return;
    }

    // Word and light are children of the scene, not of the board layer, so the centre goes through
    // world space into the scene's own space.
    const engine::Vec2 centre = convertToNodeSpace(layers.boardLayer->convertToWorldSpace(board.boardCenter));
    engine::Sprite* word = engine::Sprite::createWithSpriteFrameName("game-word-bonus.png");
    word->setPosition(centre);
    word->setScale(0.3f);
    addChild(word);
    engine::Sprite* light = engine::Sprite::createWithSpriteFrameName("game-bonus-light.png");
    light->setPosition(centre);
    // Hidden until the word's sequence reaches its Show.
    light->setVisible(false);
    addChild(light);
    VeskoAudioEngine::getInstance()->playEffect("v_bonustime", 1.f);
    // One sequence on the word times everything: three steps of squash and stretch, two for the
    // light, one of rest and one of fading, 7/8 s in all. The clear starts only then, and
    // RemoveSelf stands last because the sequence runs on the word itself.
    word->runAction(engine::Sequence::create(
        engine::ScaleTo::create(kBannerStep, 2.1f, 1.3f), engine::ScaleTo::create(kBannerStep, 1.5f, 1.9f),
        engine::ScaleTo::create(kBannerStep, 1.7f),
        engine::TargetedAction::create(
            light, engine::Sequence::create(engine::Show::create(), engine::ScaleTo::create(kBannerStep, 2.5f),
                                            engine::Spawn::create(engine::ScaleTo::create(kBannerStep, 4.f),
                                                                  engine::FadeTo::create(kBannerStep, kFadedOpacity)),
                                            engine::RemoveSelf::create())),
        engine::DelayTime::create(kBannerStep),
        engine::Spawn::create(engine::ScaleTo::create(kBannerStep, 3.f), engine::FadeTo::create(kBannerStep, kFadedOpacity)),
        engine::CallFunc::create([this] { doClear(true); }), engine::RemoveSelf::create()));
}

// One round of bonus time, ending in one of three ways: the specials on the board go off, the
// level passes, or the remaining moves are shot. Specials go first, so moves are spent only when
// none is left to set off.
void GameScene::resolveBonus() {
    resetForClear(true);
    for (const Block& block : board.blocks) {
        if (block.element != nullptr && isFishElement(block.element->getElementType()) &&
            isSpecial(block.element->getElementStatus()))
            checkWillClear(block.index);
    }
    if (!move.willClear.empty()) {
        doClear(true);
        return;
    }
    // Also catches a negative count.
    if (flow.steps < 1) {
        gamePass();
        return;
    }

    std::vector<int> candidates;
    for (const Block& block : board.blocks) {
        if (!isBlockIndexEnable(block.index) || !isFishElement(block.element->getElementType())) continue;
        const int status = block.element->getElementStatus();
        // Iced, electrified and already special fish are not shot at.
        if (status == FishStatus::Plain || status == FishStatus::Sad || status == FishStatus::ColoredRing)
            candidates.push_back(block.index);
    }
    const int pickable = static_cast<int>(candidates.size());
    // Moves without a fish to hit are dropped: with 12 moves and 9 candidates the change is 9 - 12
    // = -3, leaving 9. With no candidate the count falls to 0 and the queue below holds just the
    // closing delay and clearOver.
    if (flow.steps > pickable) {
        changeGameSteps(pickable - flow.steps);
        VeskoAudioEngine::getInstance()->playEffect("bonus_score", 1.f);
    }
    // After the shuffle the first entries are a random pick in which no fish comes up twice.
    shuffleCells(candidates);

    // The shots leave one every quarter second, timed on the moves label.
    const auto onLabel = [this](engine::FiniteTimeAction* action) -> engine::FiniteTimeAction* {
        // Without a label the action stays unwrapped and runs on elementLayer, which carries the
        // queue.
        return hud.movesLabel != nullptr ? engine::TargetedAction::create(hud.movesLabel, action) : action;
    };
    std::vector<engine::FiniteTimeAction*> queue;
    // The count is read while the queue is built, before any bonusShot has lowered it. Three moves
    // give shots at 0.25, 0.5 and 0.75 s and clearOver at 1.75 s.
    for (int i = 0; i < flow.steps && i < pickable; ++i) {
        const int cell = candidates[static_cast<std::size_t>(i)];
        queue.push_back(onLabel(engine::DelayTime::create(kShotGap)));
        queue.push_back(onLabel(engine::CallFunc::create([this, cell] { bonusShot(cell); })));
    }
    queue.push_back(onLabel(engine::DelayTime::create(kAfterShots)));
    // Passing true keeps the obstacle and conveyor turns from being raised, as no player move was
    // made.
    queue.push_back(engine::CallFunc::create([this] { clearOver(true); }));
    // settleBoard waits while elementLayer has running actions, so running the queue here keeps
    // the board still until the last shot is away.
    layers.elementLayer->runAction(engine::Sequence::create(queue));
}

void GameScene::bonusShot(int cell) {
    changeGameSteps(-1);
    // Stopping the blink may have left the label half faded.
    if (hud.movesLabel != nullptr) hud.movesLabel->setOpacity(255);
    VeskoAudioEngine::getInstance()->playEffect("bonus_fly", 1.f);
    GameElement* fish = board.blocks[cell].element;
    // The move is spent even if the cell has become empty.
    if (fish == nullptr) return;

    // From just left of the screen at the height of the moves label (or of the
    // board's top edge) to the fish, one cell per 1/24 s.
    const float height = static_cast<float>(board.mapSize.height) * board.blockSize;
    const float fromY = hud.movesLabel != nullptr && hud.movesLabel->getParent() != nullptr
                            ? hud.movesLabel->getParent()->convertToWorldSpace(hud.movesLabel->getPosition()).y
                            : layers.boardLayer->convertToWorldSpace(engine::Vec2(0.f, height)).y;
    // World coordinates: 80 units beyond the left edge and 80 above the height found.
    const engine::Vec2 start = convertToNodeSpace(engine::Vec2(-80.f, fromY + 80.f));
    const engine::Vec2 end = convertToNodeSpace(layers.boardLayer->convertToWorldSpace(board.blocks[cell].position));
    const engine::Vec2 delta = end - start;
    // Distance in cells divided by 24: 960 units with cells of 80 are 12 cells, hence 0.5 s.
    const float flight = std::sqrt(delta.x * delta.x + delta.y * delta.y) / board.blockSize / 24.f;

    engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("game-bonus.png");
    arrow->setAnchorPoint(engine::Vec2(0.74f, 0.5f));
    arrow->setScale(0.4f, 1.f);
    // atan2 counts counter-clockwise in radians while setRotation turns clockwise in degrees,
    // hence the minus sign: a flight down to the right at -45 degrees gives +45.
    arrow->setRotation(-std::atan2(delta.y, delta.x) * 180.f / 3.14159265f);
    arrow->setPosition(start);
    addChild(arrow);
    // The stretch takes a quarter, a half and a quarter of the flight, so it ends together with
    // the move.
    arrow->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveTo::create(flight, end),
                              engine::Sequence::create(engine::ScaleTo::create(flight / 4.f, 1.f),
                                                       engine::DelayTime::create(flight / 2.f),
                                                       engine::ScaleTo::create(flight / 4.f, 0.4f, 1.f))),
        engine::RemoveSelf::create()));

    // Enough for the emitter: 256 particles a second living at most 0.35 s make about 90 at once.
    engine::ParticleSystem* trail = engine::ParticleSystem::createWithTotalParticles(128);
    if (engine::SpriteFrame* dot = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("game-light.png"))
        trail->setSpriteFrame(dot);
    trail->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    // The emitter never stops by itself; the RemoveSelf after its flight ends it.
    trail->setDuration(engine::ParticleSystem::DURATION_INFINITY);
    trail->setEmissionRate(256.f);
    trail->setLife(0.25f);
    trail->setLifeVar(0.1f);
    trail->setStartSize(36.f);
    trail->setStartSizeVar(8.f);
    trail->setEndSize(8.f);
    trail->setSpeed(20.f);
    trail->setSpeedVar(10.f);
    trail->setAngleVar(180.f);
    trail->setStartColor(engine::Color4F(1.f, 1.f, 1.f, 1.f));
    trail->setEndColor(engine::Color4F(1.f, 1.f, 1.f, 0.f));
    trail->setPosition(start);
    addChild(trail);
    trail->runAction(engine::Sequence::create(engine::MoveTo::create(flight, end), engine::RemoveSelf::create()));

    // The landing runs on the fish itself, so the board does not settle before
    // the fish has become a special.
    engine::Sprite* bomb = engine::Sprite::createWithSpriteFrameName("game-bonus-bomb.png");
    // Used unconverted, unlike the arrow's end point, because the bomb is a child of a board
    // layer.
    bomb->setPosition(board.blocks[cell].position);
    bomb->setScale(0.5f);
    bomb->setVisible(false);
    layers.topLayer->addChild(bomb);
    // The initial delay equals the arrow's flight, so the bomb appears on impact and the fish
    // changes 1/6 s later. The bomb's steps need TargetedAction, otherwise they would scale, fade
    // and remove the fish.
    fish->runAction(engine::Sequence::create(
        engine::DelayTime::create(flight),
        engine::TargetedAction::create(
            bomb, engine::Sequence::create(engine::Show::create(), engine::ScaleTo::create(kBombStep, 1.f),
                                           engine::Spawn::create(engine::ScaleTo::create(kBombStep, 1.5f),
                                                                 engine::FadeTo::create(kBombStep, 77)))),
        engine::CallFunc::create([this, fish] {
            static constexpr int kSpecials[] = {FishStatus::RowLine, FishStatus::ColumnLine, FishStatus::Bomb};
            // The upper bound is the last index of kSpecials and has to follow any change to that
            // list.
            fish->setElementStatus(kSpecials[randomInt(0, 2)], false, 0);
            fish->setMultiple(0);
        }),
        engine::TargetedAction::create(bomb, engine::RemoveSelf::create())));
}
