// A 2 x 2 fire stack: its four parts burn one by one; when all four have been
// hit the stack burns out and throws fireballs at ice and electrified fish.
#include <algorithm>
#include <cmath>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "services/CommonUtils.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kFrame = 1.f / 24.f;
constexpr float kFireballFlight = 0.375f;

bool isIceLayer(const GameElement* layer) { return layer->getElementType() == IceBlock; }

}  // namespace

// A hidden part is the record that it was hit: it stays in its cell until the whole stack goes,
// and a second hit on it does nothing. The cell must hold a piece, as it is used without a null
// test.
void GameScene::burnFireStack(Block& block) {
    GameElement* part = block.element;
    if (!part->isVisible()) return;
    part->setVisible(false);

    const int status = part->getElementStatus();
    engine::Sprite* fire = engine::Sprite::create();
    fire->setPosition(block.position);
    // One set of frames serves all four corners: status 1 is drawn as it is, 2 mirrored sideways,
    // 3 upside down and 4 both ways.
    fire->setFlippedX(status == 2 || status == 4);
    fire->setFlippedY(status == 3 || status == 4);
    layers.topLayer->addChild(fire);
    holdSettle();
    runTopLayerEffect(fire, engine::Sequence::create(
                                VeskoLibrary::CommonUtils::createFSAnimate("game-fish-fire1", 5, kFrame, false),
                                engine::CallFunc::create([this] {
                                    // Burning out comes before the release, so that the fireballs
                                    // take their own holds while this one still stands and the
                                    // board cannot settle in between.
                                    burnOutFireStacks();
                                    releaseSettle();
                                })));
}

// Every finished part fire checks all stacks, not just its own. Parts are hidden when hit, so an
// earlier part's fire may already find the stack complete; the entry is then erased and the later
// fires find nothing to do.
void GameScene::burnOutFireStacks() {
    // The finished stacks are listed first because erasing an entry inside the loop over the map
    // would invalidate its iterator.
    std::vector<GameElement*> burntOut;
    for (const auto& [big, cells] : board.fireStacks) {
        const bool allHidden = std::all_of(cells.begin(), cells.end(), [this](int cell) {
            const GameElement* part = board.blocks[cell].element;
            return part != nullptr && part->getElementType() == FireStack && !part->isVisible();
        });
        if (allHidden) burntOut.push_back(big);
    }

    for (GameElement* big : burntOut) {
        for (int cell : board.fireStacks[big]) {
            removeFromBoard(board.blocks[cell].element);
            board.blocks[cell].element = nullptr;
        }
        // Erased only after its cell list has been walked. The big piece is merely the key, so its
        // node is still there for the position and the closing effect below.
        board.fireStacks.erase(big);

        const engine::Vec2 place = big->getPosition();
        engine::Sprite* spin = engine::Sprite::create();
        spin->setPosition(place);
        layers.topLayer->addChild(spin);
        runTopLayerEffect(spin, VeskoLibrary::CommonUtils::createFSAnimate("game-fish-fire-spin", 4, 0.083333336f, false));
        VeskoAudioEngine::getInstance()->playEffectOneByOne("fire", 1.0f);

        // The targets are picked once the stack's cells are empty. A cell gets one ball even when
        // it has both an ice layer and an electrified fish.
        for (const Block& target : board.blocks) {
            if (!target.enabled) continue;
            const GameElement* piece = target.element;
            const bool electrified = piece != nullptr && isFishElement(piece->getElementType()) &&
                                     piece->getElementStatus() == FishStatus::Electrified;
            const bool iceBlock = piece != nullptr && piece->getElementType() == IceBlock;
            const bool iceLayer = std::any_of(target.subElements.begin(), target.subElements.end(), isIceLayer);
            if (electrified || iceBlock || iceLayer) throwFireball(place, target.index);
        }

        runTopLayerEffect(big, engine::ScaleTo::create(0.125f, 0.f));
    }
}

// The target travels as a cell index, so the landing acts on whatever the cell holds by then.
void GameScene::throwFireball(const engine::Vec2& from, int target) {
    const engine::Vec2 to = board.blocks[target].position;
    const engine::Vec2 delta = to - from;
    engine::Sprite* ball = engine::Sprite::create();
    ball->setPosition(from);
    // Turns the direction of flight into degrees with the sign reversed: a throw to the right
    // gives 0, one straight up, with delta (0, 120), gives -90.
    ball->setRotation(-std::atan2(delta.y, delta.x) * 180.f / 3.14159265f);
    layers.topLayer->addChild(ball);

    // The spinning picture is a child, so its full turn leaves the ball's heading alone. It is
    // taken off at the landing, before the burst plays on the ball itself.
    engine::Sprite* spinner = engine::Sprite::createWithSpriteFrameName("game-fish-fire5.png");
    ball->addChild(spinner);
    // The frame arguments match the flight, 6 x 0.0625 = 0.375, so a new flight time needs a new
    // frame delay.
    spinner->runAction(engine::Spawn::create(
        engine::RotateBy::create(kFireballFlight, 360.f),
        VeskoLibrary::CommonUtils::createFSAnimate("game-fish-fire5", 6, 0.0625f, false)));

    holdSettle();
    runTopLayerEffect(ball, engine::Sequence::create(
                                engine::MoveTo::create(kFireballFlight, to),
                                engine::CallFunc::create([spinner] { spinner->removeFromParent(); }),
                                VeskoLibrary::CommonUtils::createFSAnimate("game-fish-fire5-bomb", 4, kFrame, false),
                                engine::CallFunc::create([this, target] {
                                    fireballHit(target);
                                    releaseSettle();
                                })));
}

void GameScene::fireballHit(int target) {
    Block& block = board.blocks[target];
    GameElement* piece = block.element;
    if (piece != nullptr && isFishElement(piece->getElementType()) &&
        piece->getElementStatus() == FishStatus::Electrified) {
        piece->setElementStatus(FishStatus::Plain, false, 0);
        playFrameEffect("game-remove", 5, kFrame, block.position);
        // The ball is spent on freeing the fish; an ice layer in the same cell keeps its stage.
        return;
    }
    auto ice = std::find_if(block.subElements.begin(), block.subElements.end(), isIceLayer);
    if (ice != block.subElements.end()) {
        // The pointer is copied out because erasing the entry invalidates the iterator. Ice of
        // status 2 goes to 1, then 0, and the third hit removes it.
        GameElement* layer = *ice;
        const int status = layer->getElementStatus();
        if (status < 1) {
            block.subElements.erase(ice);
            realizeTarget(layer, false);
        } else {
            layer->setElementStatus(status - 1, true, 0);
        }
        VeskoAudioEngine::getInstance()->playEffectOneByOne("breakice_2", 1.0f);
    }
    if (piece != nullptr && piece->getElementType() == IceBlock) {
        // A cell takes one hit per set, so each ball brings an empty one: its hit counts even if
        // the cell was already hit in the clearing pass or by another ball. An ice layer worn
        // above does not use up this hit.
        std::unordered_set<int> freshHits;
        clearingAffect(target, freshHits, true);
    }
}
