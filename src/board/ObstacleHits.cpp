// One hit of a clear on a cell's piece: what each obstacle kind does when a
// match is made next to it or when the cell itself is cleared.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

bool hasLayer(const GameScene::Block& block, ElementType kind) {
    return std::any_of(block.subElements.begin(), block.subElements.end(),
                       [kind](GameElement* layer) { return layer->getElementType() == kind; });
}

void playOneByOne(const char* name) { VeskoAudioEngine::getInstance()->playEffectOneByOne(name, 1.0f); }

}  // namespace

// Gives one cell its single hit for the pass that hitSet stands for, then acts by the kind and
// status of the piece. A direct hit also reaches a piece behind a closed door; an indirect one
// stops there. Indices off the board are ignored, so callers may pass neighbours unchecked.
void GameScene::clearingAffect(int cell, std::unordered_set<int>& hitSet, bool direct) {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size())) return;
    // The cell is marked before the later checks, so an empty or disabled cell uses up its hit
    // too.
    if (!hitSet.insert(cell).second) return;
    Block& block = board.blocks[cell];
    if (!block.enabled || block.element == nullptr) return;
    if (!direct && isBlockClosedDoor(block)) return;

    // Piece and status are read once up front, because the handlers below may empty the cell.
    GameElement* piece = block.element;
    const ElementType kind = piece->getElementType();
    const int status = piece->getElementStatus();
    if (isFishElement(kind)) {
        hitFish(block);
        return;
    }
    switch (kind) {
        // Takes two hits: the first only moves it to status 1 and notes it in actedElements, the
        // next collects it.
        case Shark:
            if (status == 0) {
                piece->setElementStatus(1, false, 0);
                turn.actedElements.push_back(piece);
            } else {
                collectPiece(block);
            }
            break;
        case IceBlock:
            hitIceBlock(block);
            break;
        // Goes up one stage per hit and stays at 3.
        case HermitCrab:
            if (status < 3) piece->setElementStatus(status + 1, true, 0);
            break;
        case ElectricEel:
            hitEel(block, hitSet);
            break;
        // Starting from 0, three hits charge it to 3 and the fourth fires. Status 4, set while it
        // fires, matches neither branch.
        case Shell:
            if (status <= 2) {
                piece->setElementStatus(status + 1, true, 0);
            } else if (status == 3) {
                fireShell(block);
            }
            break;
        // The seed leaves the cell free for a piece, and the coral grows as a layer below. A cell
        // that already has a Coral layer gets no second one.
        case CoralSeed:
            removeFromBoard(piece);
            block.element = nullptr;
            if (!hasLayer(block, Coral)) growCoral(block);
            break;
        // Two hits bring the egg from 0 to 2; further hits change nothing here.
        case TortoiseEgg:
            if (status == 0) {
                piece->setElementStatus(1, false, 0);
                playOneByOne("breakegg_1");
            } else if (status == 1) {
                piece->setElementStatus(2, false, 0);
                playOneByOne("breakegg_2");
            }
            break;
        case Numismatics:
        case Jellyfish:
            collectPiece(block);
            break;
        case FireStack:
            if (status >= 1 && status <= 4) burnFireStack(block);
            break;
        // The flag stays set for the turn until resetForClear runs without keep.
        case Venom:
            collectPiece(block);
            turn.venomCleared = true;
            break;
        // The first hit only changes its stage; the second sends out the young, and the piece
        // itself leaves later, when its fade ends.
        case JellyfishPink:
            if (status == 0) {
                piece->setElementStatus(1, false, 0);
            } else {
                spawnJellyfish(block, hitSet);
            }
            break;
        // From status 0 it takes four hits: 0 to 1, 2 and 3, then it is collected.
        case JellyfishColor:
            if (status <= 2) {
                piece->setElementStatus(status + 1, false, 0);
            } else {
                collectPiece(block);
            }
            break;
        default:
            // Hedgehogs, snails, butterflies, black pearls, octopuses, sea-grass
            // stacks and the like are not hurt by clears.
            break;
    }
}

// The hit does not remove a fish. A plain or ringed one gains one on its multiple and is appended
// to boostedFish, once per hit, so the list can hold it twice. An iced one thaws to plain without
// a boost, and other statuses are left alone.
void GameScene::hitFish(Block& block) {
    GameElement* fish = block.element;
    const int status = fish->getElementStatus();
    if (status == FishStatus::Plain || status == FishStatus::ColoredRing) {
        fish->setMultiple(fish->getMultiple() + 1);
        turn.boostedFish.push_back(fish);
    } else if (status == FishStatus::Iced) {
        fish->setElementStatus(FishStatus::Plain, true, FishStatus::Iced);
    }
}

// Empties the cell before handing the piece on, so code reached from realizeTarget finds the cell
// free. The piece must not be null.
void GameScene::collectPiece(Block& block) {
    GameElement* piece = block.element;
    block.element = nullptr;
    realizeTarget(piece, false);
    iceOrSnailWayClear(block.subElements);
}

// Each hit lowers the status by one, and at 3 the block also turns from piece into layer. From 5:
// two hits give 4 and 3 as a piece, the third leaves a layer at 2. A piece below 3 is ignored.
void GameScene::hitIceBlock(Block& block) {
    GameElement* ice = block.element;
    const int status = ice->getElementStatus();
    if (status < 3) return;
    if (status == 3) {
        // The last stage of a block is a layer: the cell is free for a piece.
        ice->retain();
        // The reference taken above keeps the ice alive between its two parents; it is released
        // once the board layer holds the ice as its child.
        ice->removeFromParent();
        ice->setPosition(block.position);
        layers.boardLayer->addChild(ice, 1);
        ice->release();
        block.element = nullptr;
        block.subElements.push_back(ice);
    }
    ice->setElementStatus(status - 1, true, 0);
    playOneByOne("breakice_1");
}

// The coral joins the cell's layers at once, though still at scale 0, so hasLayer finds it before
// it can be seen.
void GameScene::growCoral(Block& block) {
    GameElement* coral = GameElement::create();
    coral->setElement(Coral, 0);
    coral->setPosition(block.position);
    coral->setScale(0.f);
    layers.boardLayer->addChild(coral, -1);
    block.subElements.push_back(coral);
    playFrameEffect("game-fish-coral3", 7, 1.f / 24.f, block.position);
    // The action runs on the top layer and only targets the coral. It waits 5/24 s and grows for
    // 4/24 s, so the coral has full size 0.375 s after the hit.
    layers.topLayer->runAction(engine::TargetedAction::create(
        coral, engine::Sequence::create(engine::DelayTime::create(0.20833333f),
                                        engine::ScaleTo::create(0.16666667f, 1.f))));
    playOneByOne("coralnew");
}
