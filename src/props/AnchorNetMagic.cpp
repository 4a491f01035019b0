// The three props that act on a tapped cell: the anchor breaks whatever stands
// on the cell, the net catches every fish of the tapped fish's colour, and the
// magic wand turns a fish into a special. None of them spends a move, and the
// obstacles take no turn after them.
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/AnimationFile.h"
#include "engine/nodes/Sprite.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// A tapped cell enters through propsTargetCell, which picks the armed mode, tests the cell with
// the matching target check and starts the matching fire method. That method disarms the prop,
// marks the move busy and plays an animation; the board changes only when it ends, in
// anchorStrike, magicStrike or the closing callback of fireNet. The anchor and the wand pair
// holdSettle with releaseSettle around this wait, while the net runs as an action of the element
// layer instead.
constexpr float kPropAnimationSpeed = 1.5f;
// Duration in seconds of one scaling step; the net makes two bounces of two steps, 4 × 1/6, or
// about 0.67 seconds in all.
constexpr float kNetBounce = 1.f / 6.f;
constexpr int kPropOrder = 20;

bool hasLayer(const GameScene::Block& block, ElementType kind) {
    for (const GameElement* layer : block.subElements) {
        if (layer->getElementType() == kind) return true;
    }
    return false;
}

// Plays the file once on the top layer at the position, faster than its own
// pace, and calls `atEnd` with the node at its last frame.
engine::AnimationNode* playPropAnimation(engine::Node* layer, const std::string& file, const engine::Vec2& position,
                                         std::function<void(engine::Node*)> atEnd) {
    engine::AnimationNode* node = engine::AnimationFile::createNode(file);
    node->setPosition(position);
    layer->addChild(node, kPropOrder);
    engine::ActionTimeline* timeline = node->getTimeline();
    timeline->setTimeSpeed(kPropAnimationSpeed);
    timeline->setLastFrameCallFunc([timeline, node, atEnd = std::move(atEnd)] {
        timeline->clearLastFrameCallFunc();
        atEnd(node);
    });
    timeline->gotoFrameAndPlay(0, false);
    return node;
}

}  // namespace

// Returns whether the prop took the cell. A refused cell leaves the prop armed, because disarming
// is left to the fire methods, so the player can tap another one.
bool GameScene::propsTargetCell(int cell) {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size())) return false;
    if (props.anchorMode) {
        if (!isAnchorTarget(cell)) return false;
        fireAnchor(cell);
        return true;
    }
    if (props.netMode) {
        if (!isNetTarget(cell)) return false;
        fireNet(cell);
        return true;
    }
    if (props.magicMode) {
        if (!isMagicTarget(cell)) return false;
        fireMagic(cell);
        return true;
    }
    return false;
}

// ---- anchor -------------------------------------------------------------------

bool GameScene::isAnchorTarget(int cell) const {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size())) return false;
    const Block& block = board.blocks[cell];
    if (!block.enabled || isBlockClosedDoor(block)) return false;
    const GameElement* piece = block.element;
    // An empty cell is still worth the anchor when one of these layers lies on it; it has to be
    // settled here because the switch below dereferences the piece.
    if (piece == nullptr)
        return hasLayer(block, IceBlock) || hasLayer(block, ElectricEelHouse) || hasLayer(block, SeaGrass);
    switch (piece->getElementType()) {
        // Creatures that move or grow on their own, which the anchor cannot hold.
        case Snail:
        case SeaGrassStack:
        case Butterfly:
        case Octopus: return false;
        // A fire stack's cell piece only while it still shows.
        case FireStack: return piece->isVisible();
        default: return true;
    }
}

void GameScene::fireAnchor(int cell) {
    propsSelect(PropsType::None);
    move.busy = true;
    VeskoAudioEngine::getInstance()->playEffect("p_anchor", 1.f);
    // The board must not settle while the anchor is still falling.
    holdSettle();
    playPropAnimation(layers.topLayer, "prop_anchor35.csb", board.blocks[cell].position,
                      [this, cell](engine::Node* node) { anchorStrike(cell, node); });
}

// Runs at the last frame of the anchor animation. The layers go first, then the piece by kind, and
// each path ends in one doClear(true) or clearOver(true): fish take the first, an empty cell and
// other pieces the second.
void GameScene::anchorStrike(int cell, engine::Node* animation) {
    Block& block = board.blocks[cell];
    resetForClear(false);
    subElementsClearAll(block, true);

    GameElement* piece = block.element;
    const auto hitAsCleared = [this, cell] {
        std::unordered_set<int> hitSet;
        clearingAffect(cell, hitSet, true);
        clearOver(true);
    };
    if (piece == nullptr) {
        clearOver(true);
    } else {
        // Both values are copied before the piece changes: `kind` is tested again after
        // realizeTarget has been given the piece.
        const ElementType kind = piece->getElementType();
        const int status = piece->getElementStatus();
        if (isFishElement(kind)) {
            if (status == FishStatus::ColorBomb) {
                specialWillClear(FishStatus::ColorBomb, cell, piece);
            } else {
                if (status >= FishStatus::Sad) piece->setElementStatus(FishStatus::Plain, false, FishStatus::Plain);
                checkWillClear(cell);
            }
            doClear(true);
        } else {
            switch (kind) {
                case Hedgehog:
                    // Goes straight to 2 from whatever status it had, where the defibrillator of
                    // applySpecialProp adds a single step.
                    piece->setElementStatus(2, true, 0);
                    clearOver(true);
                    break;
                case Shark:
                    piece->setElementStatus(1, true, 0);
                    turn.actedElements.push_back(piece);
                    hitAsCleared();
                    break;
                case IceBlock:
                case BlackPearl:
                    // The status is not looked at, so the piece goes whole in one blow. The cell
                    // is emptied before iceOrSnailWayClear handles the layer list.
                    realizeTarget(piece, false);
                    block.element = nullptr;
                    if (kind == BlackPearl) {
                        // Only pearls of a level with a pearl target are counted.
                        if (board.pearlCount > 0) --board.pearlCount;
                    } else {
                        VeskoAudioEngine::getInstance()->playEffect("breakice_1", 1.f);
                    }
                    iceOrSnailWayClear(block.subElements);
                    clearOver(true);
                    break;
                case HermitCrab:
                    piece->setElementStatus(3, true, 0);
                    clearOver(true);
                    break;
                case Shell:
                case JellyfishColor:
                    // Setting the status before the hit decides what clearingAffect sees: a shell
                    // at 0 is hit as one at 3.
                    piece->setElementStatus(3, true, 0);
                    hitAsCleared();
                    break;
                case TortoiseEgg:
                    piece->setElementStatus(2, true, 0);
                    VeskoAudioEngine::getInstance()->playEffect("breakegg_2", 1.f);
                    clearOver(true);
                    break;
                case JellyfishPink:
                    piece->setElementStatus(1, true, 0);
                    hitAsCleared();
                    break;
                default: hitAsCleared(); break;
            }
        }
    }
    animation->removeFromParent();
    // Matches the holdSettle of fireAnchor and comes last, when the board changes above have been
    // made.
    releaseSettle();
}

// ---- net ----------------------------------------------------------------------

bool GameScene::isNetTarget(int cell) const {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size())) return false;
    const Block& block = board.blocks[cell];
    if (!block.enabled || isBlockClosedDoor(block) || block.element == nullptr) return false;
    return isFishElement(block.element->getElementType()) &&
           block.element->getElementStatus() != FishStatus::ColorBomb;
}

void GameScene::fireNet(int cell) {
    propsSelect(PropsType::None);
    move.busy = true;
    VeskoAudioEngine::getInstance()->playEffect("p_net", 1.f);
    const Block& block = board.blocks[cell];
    engine::Sprite* net = engine::Sprite::createWithSpriteFrameName("game-net.png");
    net->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_BOTTOM);
    // With the anchor point at the bottom edge, lowering by half the height centres the net on the
    // cell: 80 high at y 300, it spans 260 to 340. The bounce then stretches it from its foot.
    net->setPosition(block.position.x, block.position.y - net->getContentSize().height / 2);
    layers.topLayer->addChild(net, kPropOrder);
    block.element->setVisible(false);

    const auto bounce = [] {
        return engine::Sequence::create(engine::ScaleTo::create(kNetBounce, 1.1f, 0.8f),
                                        engine::ScaleTo::create(kNetBounce, 1.f));
    };
    engine::RefPtr<engine::Sprite> netRef = net;
    // Run by the element layer and only aimed at the net, so the board does not settle before the
    // callback; this takes the place of holdSettle here.
    layers.elementLayer->runAction(engine::Sequence::create(
        engine::TargetedAction::create(net, engine::Sequence::create(bounce(), bounce())),
        engine::CallFunc::create([this, cell, netRef] {
            // The same reset as in anchorStrike comes before anything is marked. No colour bomb
            // stands on the cell, so specialWillClear gets a null piece.
            resetForClear(false);
            readyForFishClear(board.blocks[cell]);
            // Every fish of the caught fish's colour goes, as under a colour bomb.
            specialWillClear(FishStatus::ColorBomb, cell, nullptr);
            doClear(true);
            netRef->removeFromParent();
        })));
}

// ---- magic --------------------------------------------------------------------

bool GameScene::isMagicTarget(int cell) const {
    if (!isBlockIndexEnable(cell)) return false;
    const GameElement* piece = board.blocks[cell].element;
    if (!isFishElement(piece->getElementType())) return false;
    const int status = piece->getElementStatus();
    // Refuses the range from RowLine to Bomb, ends included; statuses on either side of it pass,
    // so a fish above Bomb can be turned too.
    return status < FishStatus::RowLine || status > FishStatus::Bomb;
}

void GameScene::fireMagic(int cell) {
    propsSelect(PropsType::None);
    move.busy = true;
    VeskoAudioEngine::getInstance()->playEffect("p_magic", 1.f);
    holdSettle();
    playPropAnimation(layers.topLayer, "prop_magic70.csb", board.blocks[cell].element->getPosition(),
                      [this, cell](engine::Node* node) { magicStrike(cell, node); });
}

void GameScene::magicStrike(int cell, engine::Node* animation) {
    static constexpr int kSpecials[] = {FishStatus::RowLine, FishStatus::ColumnLine, FishStatus::ColorBomb,
                                        FishStatus::Bomb};
    // The bounds are the first and last index of the table, so they must follow its length: four
    // entries, 0 to 3.
    const int special = kSpecials[randomInt(0, 3)];
    // If the cell is empty by the end of the animation nothing is turned, yet the steps below
    // still run so that the hold is released.
    if (GameElement* piece = board.blocks[cell].element) {
        piece->setElementStatus(special, true, 0);
        piece->setMultiple(0);
    }
    // The board has not changed shape: the next move is handed back at once.
    autoTipsCheck();
    animation->removeFromParent();
    releaseSettle();
}
