// The four specials going off: row and column lines, the bomb blast and the
// colour bomb, with their effects on the top layer.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/particles/ParticleSystem.h"
#include "services/CommonUtils.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// Times in seconds, all multiples of one frame at 24 frames a second: kStep is two frames and
// kSixth is four.
constexpr float kFrame = 1.f / 24.f;
constexpr float kStep = 0.083333336f;
constexpr float kSixth = 0.16666667f;

// Builds the swirl that is drawn into the colour bomb: particles appear 105 to 175 units from the
// centre and spiral in to radius 0 within 0.5 to 1.5 seconds. The emission rate of 90 a second
// times the mean life of one second matches the 90 particles reserved. The system has no end of
// its own, so whoever adds it must remove it; colourBombEffect does so through the holder node.
// Returns null when the system cannot be created, which the caller has to check.
engine::ParticleSystem* colourBombParticles() {
    engine::ParticleSystem* particles = engine::ParticleSystem::createWithTotalParticles(90);
    if (particles == nullptr) return nullptr;
    if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("game-clear.png"))
        particles->setSpriteFrame(frame);
    particles->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    particles->setEmitterMode(engine::ParticleSystem::Mode::RADIUS);
    particles->setStartRadius(140.f);
    particles->setStartRadiusVar(35.f);
    particles->setEndRadius(0.f);
    particles->setEndRadiusVar(0.f);
    particles->setRotatePerSecond(-180.f);
    particles->setRotatePerSecondVar(0.f);
    particles->setAngle(0.f);
    particles->setAngleVar(360.f);
    particles->setLife(1.f);
    particles->setLifeVar(0.5f);
    particles->setStartSize(15.f);
    particles->setStartSizeVar(5.f);
    particles->setEndSize(0.f);
    particles->setEndSizeVar(0.f);
    const engine::Color4F colour(0.6f, 0.8f, 1.f, 1.f);
    const engine::Color4F none(0.f, 0.f, 0.f, 0.f);
    particles->setStartColor(colour);
    particles->setStartColorVar(none);
    particles->setEndColor(colour);
    particles->setEndColorVar(none);
    particles->setStartSpin(0.f);
    particles->setStartSpinVar(0.f);
    particles->setEndSpin(0.f);
    particles->setEndSpinVar(0.f);
    particles->setPositionType(engine::ParticleSystem::PositionType::RELATIVE);
    particles->setSourcePosition(engine::Vec2());
    particles->setPosVar(engine::Vec2());
    particles->setDuration(engine::ParticleSystem::DURATION_INFINITY);
    particles->setEmissionRate(90.f);
    return particles;
}

}  // namespace

// Sets off the effect of one special at a cell and marks what it hits; the callers in the swap
// code start the clearing itself afterwards with doClear. The kind is passed in rather than read
// from the cell, so a combination can fire lines through cells that hold no line piece. The last
// argument matters only to a colour bomb: it is the piece the bomb was swapped with, and null
// makes the bomb take the colour of its own cell's piece. Cells off the board and other kinds are
// ignored.
void GameScene::specialWillClear(int kind, int cell, GameElement* piece) {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size())) return;
    switch (kind) {
        case FishStatus::RowLine: clearLine(true, cell); break;
        case FishStatus::ColumnLine: clearLine(false, cell); break;
        case FishStatus::Bomb: superBombWillClear(cell, 2); break;
        case FishStatus::ColorBomb: break;
        default: return;
    }
    if (kind != FishStatus::ColorBomb) return;

    // The bomb's own cell clears without firing its status again.
    addWillClear(cell);
    Block& origin = board.blocks[cell];
    if (origin.element == nullptr) return;
    bool allColours = false;
    int colour = origin.element->getElementType();
    if (piece != nullptr) {
        // A partner that is itself a colour bomb widens the effect to every fish on the board, and
        // 0 then stands in the colour list in place of a single colour.
        allColours = isFishElement(piece->getElementType()) && piece->getElementStatus() == FishStatus::ColorBomb;
        colour = allColours ? 0 : piece->getElementType();
    }
    // Each colour is taken once while it stays in this list. A second bomb of the same colour
    // still has its own cell marked above, but does not animate the same fish again. The entry is
    // added before the loop, so a call made while the fish are being marked also stops here.
    if (std::find(move.colourBombColours.begin(), move.colourBombColours.end(), colour) != move.colourBombColours.end()) return;
    move.colourBombColours.push_back(colour);

    for (Block& block : board.blocks) {
        if (block.index == cell || !block.enabled || block.element == nullptr) continue;
        GameElement* fish = block.element;
        if (!isFishElement(fish->getElementType())) continue;
        // With a single colour, other colour bombs are left alone even if their type matches; with
        // all colours they are taken like any other fish.
        if (!allColours && (fish->getElementType() != colour || fish->getElementStatus() == FishStatus::ColorBomb))
            continue;
        // Turns sad, ringed, iced and electrified fish plain.
        readyForFishClear(block);
        // One colour sets off the specials it takes; every colour only clears them.
        if (allColours)
            addWillClear(block.index);
        else
            checkWillClear(block.index);
        // One wobble lasts a third of a second (0.083 + 0.167 + 0.083). Played twice and followed
        // by the 0.25 second flight to the bomb, it hides the fish after about 0.92 seconds.
        auto wobble = engine::Sequence::create(engine::RotateTo::create(kStep, -10.f),
                                               engine::RotateTo::create(kSixth, 10.f),
                                               engine::RotateTo::create(kStep, 0.f));
        // The action runs on the top layer with the fish only as its target, so it is among the
        // actions a clearing pass waits for.
        layers.topLayer->runAction(engine::TargetedAction::create(
            fish, engine::Sequence::create(engine::Repeat::create(wobble, 2),
                                           engine::MoveTo::create(0.25f, origin.position), engine::Hide::create())));
    }
    colourBombEffect(cell, origin.element);
}

// Plays the vortex at the bomb's cell in stages: the bomb leaves, the three hidden nodes appear
// together and stay for half a second, then the particles are removed and the ring and glow shrink
// away. With a colour bomb this takes about 1.17 seconds (0.417 + 0.5 + 0.25).
void GameScene::colourBombEffect(int cell, GameElement* bombPiece) {
    const engine::Vec2 centre = board.blocks[cell].position;
    engine::Sprite* ring = engine::Sprite::createWithSpriteFrameName("game-horse-spin1.png");
    ring->setPosition(centre);
    ring->setScale(2.33f);
    ring->setVisible(false);
    layers.topLayer->addChild(ring);
    // The endless spin runs on the ring itself and not on the top layer, where an action that
    // never finishes would hold up the clearing pass. The same goes for the pulse of the glow
    // below.
    ring->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.25f, 360.f)));

    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("game-horse-spin2.png");
    glow->setPosition(centre);
    glow->setVisible(false);
    layers.topLayer->addChild(glow);
    glow->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::ScaleTo::create(kSixth, 0.8f), engine::ScaleTo::create(kSixth, 1.f))));

    engine::Node* holder = engine::Node::create();
    holder->setPosition(centre);
    holder->setVisible(false);
    layers.topLayer->addChild(holder);
    if (engine::ParticleSystem* particles = colourBombParticles()) holder->addChild(particles);

    // Any other piece hides at once instead of growing and fading, which shortens the whole effect
    // to 0.75 seconds.
    const bool isColourBomb =
        isFishElement(bombPiece->getElementType()) && bombPiece->getElementStatus() == FishStatus::ColorBomb;
    // The two branches yield different pointer types, so one is cast to the common base for the
    // conditional to compile.
    engine::FiniteTimeAction* leave =
        isColourBomb ? static_cast<engine::FiniteTimeAction*>(engine::Spawn::create(
                           engine::ScaleTo::create(0.41666666f, 2.f), engine::FadeOut::create(0.41666666f)))
                     : engine::Hide::create();
    // The callbacks run later and hold these counted references, so the nodes stay valid until
    // then even if something else takes them off the layer.
    engine::RefPtr<engine::Node> ringRef = ring, glowRef = glow, holderRef = holder;
    layers.topLayer->runAction(engine::Sequence::create(
        engine::TargetedAction::create(bombPiece, leave), engine::CallFunc::create([ringRef, glowRef, holderRef] {
            ringRef->setVisible(true);
            glowRef->setVisible(true);
            holderRef->setVisible(true);
        }),
        engine::DelayTime::create(0.5f), engine::CallFunc::create([holderRef] { holderRef->removeFromParent(); }),
        engine::Spawn::create(
            engine::TargetedAction::create(
                ring, engine::Sequence::create(engine::Spawn::create(engine::ScaleTo::create(0.25f, 0.f),
                                                                     engine::FadeOut::create(0.25f)),
                                               engine::RemoveSelf::create())),
            engine::TargetedAction::create(
                glow, engine::Sequence::create(engine::ScaleTo::create(0.25f, 0.f), engine::RemoveSelf::create())))));
    VeskoAudioEngine::getInstance()->playEffectOneByOne("clear_magic", 1.f);
}

// Marks a whole row or column from one edge of the map to the other, including the cell that
// fired. The cell must be a valid index, which specialWillClear has checked. On a map 9 wide, cell
// 38 is row 4, column 2: its row is cells 36 to 44, its column 2, 11, 20 and so on.
void GameScene::clearLine(bool horizontal, int cell) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const Block& origin = board.blocks[cell];

    engine::Node* effect = engine::Node::create();
    effect->setPosition(origin.position);
    effect->setScale(2.f);
    // The same artwork serves both directions; a column only turns the parent node, and the flash
    // and trail turn with it.
    if (!horizontal) effect->setRotation(90.f);
    layers.topLayer->addChild(effect);
    engine::Sprite* flash = engine::Sprite::create();
    engine::Sprite* trail = engine::Sprite::create();
    effect->addChild(flash);
    effect->addChild(trail);
    runTopLayerEffect(
        effect,
        engine::Spawn::create(
            engine::TargetedAction::create(flash, VeskoLibrary::CommonUtils::createFSAnimate("game-hv1", 9, kFrame, false)),
            engine::TargetedAction::create(
                trail, engine::Sequence::create(engine::DelayTime::create(kStep),
                                                VeskoLibrary::CommonUtils::createFSAnimate("game-hv2", 5, kFrame, false)))));
    VeskoAudioEngine::getInstance()->playEffectOneByOne("clear_hv", 1.f);

    const int count = horizontal ? width : height;
    for (int i = 0; i < count; ++i) {
        const int index = horizontal ? origin.row * width + i : i * width + origin.col;
        // The cell is prepared first, so that checkWillClear already finds the fish without its
        // grass and without a sad, ringed, iced or electrified status.
        readyForFishClear(board.blocks[index]);
        checkWillClear(index);
    }
}

// Marks the cells whose row distance plus column distance from the bomb is at most the radius. A
// single bomb uses radius 2, 13 cells away from the edges; two bombs swapped together use 3, 25
// cells, around each of them. The range check is repeated here because the swap code calls this
// directly, not through specialWillClear.
void GameScene::superBombWillClear(int cell, int radius) {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size())) return;
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const Block& origin = board.blocks[cell];
    if (origin.element != nullptr)
        layers.topLayer->runAction(engine::Sequence::create(engine::DelayTime::create(kFrame),
                                                     engine::TargetedAction::create(origin.element, engine::Hide::create())));
    playFrameEffect("game-around", 8, kFrame, origin.position)->setScale(2.f);
    VeskoAudioEngine::getInstance()->playEffectOneByOne("clear_bomb", 1.f);
    // The bomb's own cell is marked without firing its status, and this comes before the loop,
    // which reaches the same cell in its first row and hands it to checkWillClear.
    addWillClear(cell);

    // The diamond, row by row outwards from the bomb's row, left to right.
    const int row = origin.row;
    const int col = origin.col;
    for (int i = 0; i <= radius; ++i) {
        // The rows get narrower away from the centre. For a bomb at row 3, column 0 with radius 2,
        // the step i = 1 has reach 1 and covers rows 2 and 4, columns 0 to 1, after the left side
        // is cut off at the edge.
        const int reach = radius - i;
        const int rows[2] = {row - i, row + i};
        // At i = 0 both entries name the bomb's own row, so only one is walked.
        for (int k = 0; k < (i == 0 ? 1 : 2); ++k) {
            const int r = rows[k];
            if (r < 0 || r >= height) continue;
            for (int c = std::max(col - reach, 0); c <= std::min(col + reach, width - 1); ++c) {
                readyForFishClear(board.blocks[r * width + c]);
                checkWillClear(r * width + c);
            }
        }
    }
}

// Prepares a cell for being hit by a special: its sea grass is taken off and counted, and a fish
// with a status beyond the bomb becomes plain. Line and bomb statuses are meant to survive this,
// since they still have to go off when the cell is checked.
void GameScene::readyForFishClear(Block& block) {
    std::vector<GameElement*> grass;
    // The predicate also collects the grass, because remove_if leaves unspecified values behind
    // the kept range, and the removed pointers could not be read from there.
    auto kept = std::remove_if(block.subElements.begin(), block.subElements.end(), [&grass](GameElement* layer) {
        if (layer->getElementType() != SeaGrass) return false;
        grass.push_back(layer);
        return true;
    });
    // The grass leaves the cell's list before realizeTarget is called, so the list is not being
    // changed while that call runs, and a second hit finds no grass to count again.
    block.subElements.erase(kept, block.subElements.end());
    for (GameElement* layer : grass) realizeTarget(layer, false);

    GameElement* piece = block.element;
    // This goes by the order of the FishStatus values: a new status with a value above Bomb is
    // turned plain here as well.
    if (piece != nullptr && isFishElement(piece->getElementType()) && piece->getElementStatus() > FishStatus::Bomb)
        piece->setElementStatus(FishStatus::Plain, false, FishStatus::Plain);
}
