// Sea-grass stacks shoot along their direction on every other obstacle turn:
// they cover up to two bare fish in their line with sea grass, and once every
// fish in the line is covered they take the grass back.
#include <algorithm>
#include <cmath>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "services/CommonUtils.h"
#include "services/audio/VeskoAudioEngine.h"
#include "turn/TurnCounter.h"

namespace {

// Gives each sea-grass stack in a list its turn, changing the board data at once while the
// pictures follow. shootSeaGrass advances the stack's own turn count, walks the line in front of
// it to sort the fish into bare and covered, then adds grass layers to the nearest bare fish or
// takes the grass back. The shots made on the way are gathered and played as the last part of one
// action on the stack. Since the layers change straight away, a stack later in the list already
// sees what an earlier one did.
constexpr float kPulse = 1.f / 6.f;
constexpr float kShotDelay = 1.f / 12.f;
constexpr float kSplashFrame = 1.f / 48.f;
constexpr float kGrassLinger = 1.f / 8.f;
constexpr int kMostCovered = 2;

bool hasSeaGrass(const GameScene::Block& block) {
    return std::any_of(block.subElements.begin(), block.subElements.end(),
                       [](GameElement* layer) { return layer->getElementType() == SeaGrass; });
}

}  // namespace

// Takes the cells of the stacks and returns true when at least one of them covered or uncovered a
// fish. An entry whose cell no longer holds a stack is skipped without counting a turn.
bool GameScene::shootSeaGrass(const std::vector<int>& stacks) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    bool acted = false;
    for (int cell : stacks) {
        GameElement* stack = board.blocks[cell].element;
        if (stack == nullptr || stack->getElementType() != SeaGrassStack) continue;
        // The count starts at 0 and is raised before the test, so a new stack gets 1 and shoots on
        // its first turn, rests on 2 and shoots again on 3. It must advance on resting turns too,
        // or the stack would stay in one phase.
        const bool active = turn::countTurn(stack) % 2 == 1;
        const int direction = stack->getElementStatus();

        std::vector<int> covered;
        std::vector<int> bare;
        if (active) {
            int row = board.blocks[cell].row;
            int col = board.blocks[cell].col;
            for (;;) {
                // Status 0 walks up the rows, 1 up the columns, 2 down the rows and anything else
                // down the columns. From row 2, column 3, status 0 looks at (3,3), (4,3) and so
                // on, so both lists end up ordered from the nearest fish outwards.
                if (direction == 0) ++row; else if (direction == 1) ++col; else if (direction == 2) --row; else --col;
                if (row < 0 || row >= height || col < 0 || col >= width) break;
                const Block& block = board.blocks[row * width + col];
                // The first cell that is disabled, empty or without a fish ends the line, so fish
                // behind it are out of reach.
                if (!block.enabled || block.element == nullptr || !isFishElement(block.element->getElementType()))
                    break;
                const int status = block.element->getElementStatus();
                // Iced and electrified fish and closed doors block the line as well; they are
                // neither covered nor passed over.
                if (status == FishStatus::Iced || status == FishStatus::Electrified || isBlockClosedDoor(block)) break;
                (hasSeaGrass(block) ? covered : bare).push_back(block.index);
            }
        }
        // Reached on a resting turn, or when the very first cell stops the walk. It does not count
        // as acting.
        if (bare.empty() && covered.empty()) {
            stack->starAnimation(true);
            continue;
        }
        acted = true;

        // A single bare fish is enough to choose covering: with three covered and one bare, this
        // turn covers the fourth and a later active turn takes all four back.
        const bool covering = !bare.empty();
        // Shots leave from, or come back to, the cell in front of the stack.
        const int step = direction == 0 ? width : direction == 1 ? 1 : direction == 2 ? -width : -1;
        // The index is within the board because a non-empty list proves that the walk accepted
        // this first cell. The step must match the direction rule of the walk above.
        const engine::Vec2 mouth = board.blocks[cell + step].position;
        std::vector<engine::FiniteTimeAction*> shots;
        // Builds one flying shot and adds it to the list; `landing` runs on arrival, just before
        // the splash. The sprite is hidden until its delay is over.
        const auto shot = [&](const engine::Vec2& from, const engine::Vec2& to, float delay,
                              engine::FiniteTimeAction* landing) {
            engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("game-fish-wrack4_1.png");
            if (direction == 0) sprite->setRotation(90.f);
            if (direction == 1) sprite->setFlippedX(true);
            if (direction == 2) sprite->setRotation(-90.f);
            sprite->setPosition(from);
            sprite->setVisible(false);
            layers.topLayer->addChild(sprite);
            const float distance = std::max(std::fabs(to.x - from.x), std::fabs(to.y - from.y));
            // The line is straight, so the larger difference is its length. Each whole cell takes
            // 1.5/24 s: three cells take 0.1875 s, and a fish right at the mouth is reached at
            // once.
            const float flight = static_cast<float>(static_cast<int>(distance / board.blockSize)) * 1.5f / 24.f;
            // Copied because the splash callback runs long after the references passed to this
            // lambda have ended.
            const engine::Vec2 splashAt = to;
            auto splash = engine::CallFunc::create([this, splashAt] {
                engine::Sprite* effect = engine::Sprite::create();
                effect->setPosition(splashAt);
                layers.topLayer->addChild(effect);
                runTopLayerEffect(effect, engine::Sequence::create(
                                              VeskoLibrary::CommonUtils::createFSAnimate("game-fish-wrack4", 3, kSplashFrame, false),
                                              VeskoLibrary::CommonUtils::createFSAnimate("game-fish-wrack5", 8, kSplashFrame, false)));
            });
            shots.push_back(engine::TargetedAction::create(
                sprite, engine::Sequence::create(engine::DelayTime::create(delay), engine::Show::create(),
                                                 engine::MoveTo::create(flight, to), landing, splash,
                                                 engine::RemoveSelf::create())));
        };

        if (covering) {
            // The nearest bare fish come first in the list, so five bare fish give two shots, at
            // the first two.
            const std::size_t count = std::min<std::size_t>(bare.size(), kMostCovered);
            for (std::size_t i = 0; i < count; ++i) {
                Block& block = board.blocks[bare[i]];
                GameElement* grass = GameElement::create();
                grass->setElement(SeaGrass, 0);
                grass->setPosition(block.position);
                grass->setVisible(false);
                layers.topLayer->addChild(grass);
                // The layer counts from now on, although it stays invisible until its shot lands.
                // Another stack whose line crosses here will find this fish covered.
                block.subElements.push_back(grass);
                shot(mouth, block.position, kShotDelay, engine::TargetedAction::create(grass, engine::Show::create()));
            }
            VeskoAudioEngine::getInstance()->playEffectOneByOne("seagrasson", 1.f);
        } else {
            for (int c : covered) {
                Block& block = board.blocks[c];
                // The search always finds a layer: the cell was listed for having one and has not
                // changed since.
                auto grass = std::find_if(block.subElements.begin(), block.subElements.end(),
                                          [](GameElement* layer) { return layer->getElementType() == SeaGrass; });
                // The layer is handed over before the erase, which makes the iterator unusable.
                removeFromBoard(*grass);
                block.subElements.erase(grass);
                // The real layer has already left the board, so a plain sprite takes its place on
                // screen for a moment.
                engine::Sprite* copy = engine::Sprite::createWithSpriteFrameName("game-map-wrack.png");
                copy->setPosition(block.position);
                layers.topLayer->addChild(copy);
                runTopLayerEffect(copy, kGrassLinger);
                // There is nothing to reveal at the mouth, so an empty delay fills the landing
                // step.
                shot(block.position, mouth, 0.f, engine::DelayTime::create(0.f));
            }
            VeskoAudioEngine::getInstance()->playEffectOneByOne("seagrassoff", 1.f);
        }

        engine::Sprite* overlay = engine::Sprite::createWithSpriteFrameName("game-fish-wrack3.png");
        overlay->setPosition(board.blocks[cell].position);
        overlay->setVisible(false);
        layers.topLayer->addChild(overlay);
        engine::FiniteTimeAction* flash = nullptr;
        if (covering) {
            engine::Sprite* sparkle = engine::Sprite::create();
            sparkle->setPosition(board.blocks[cell].position);
            layers.topLayer->addChild(sparkle);
            // The overlay swells and fades out while the sparkle starts in the same moment.
            flash = engine::Sequence::create(
                engine::Show::create(),
                engine::Spawn::create(engine::ScaleTo::create(kPulse, 3.f), engine::FadeOut::create(kPulse),
                                      engine::CallFunc::create([this, sparkle] {
                                          runTopLayerEffect(sparkle, VeskoLibrary::CommonUtils::createFSAnimate(
                                                                         "game-fish-wrack3", 5, 1.f / 24.f, false));
                                      })),
                engine::RemoveSelf::create());
        } else {
            // Covering played backwards: the overlay starts large and transparent and shrinks into
            // the stack.
            overlay->setScale(3.f);
            overlay->setOpacity(0);
            flash = engine::Sequence::create(
                engine::Show::create(),
                engine::Spawn::create(engine::ScaleTo::create(kPulse, 1.f), engine::FadeIn::create(kPulse)),
                engine::RemoveSelf::create());
        }
        const float squeeze = covering ? 0.75f : 1.25f;
        // Two pulses of squeeze and one of flash pass before the shots start, half a second in.
        // The shots run together and are never an empty list, as both branches above add at least
        // one.
        stack->runAction(engine::Sequence::create(
            engine::ScaleTo::create(kPulse, squeeze), engine::ScaleTo::create(kPulse, 1.f),
            engine::TargetedAction::create(overlay, flash), engine::Spawn::create(shots)));
    }
    return acted;
}
