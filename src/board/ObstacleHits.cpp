// One hit of a clear on a cell's piece: what each obstacle kind does when a
// match is made next to it or when the cell itself is cleared.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/ActionTimeline.h"
#include "engine/animation/AnimationFile.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kEelFlight = 0.25f;
constexpr float kShellShot = 0.25f;
constexpr float kOneCell = 0.083333336f;
constexpr int kShellShots = 5;

bool hasLayer(const GameScene::Block& block, ElementType kind) {
    return std::any_of(block.subElements.begin(), block.subElements.end(),
                       [kind](GameElement* layer) { return layer->getElementType() == kind; });
}

void playOneByOne(const char* name) { VeskoAudioEngine::getInstance()->playEffectOneByOne(name, 1.0f); }

}  // namespace

void GameScene::clearingAffect(int cell, std::unordered_set<int>& hitSet, bool direct) {
    if (cell < 0 || cell >= static_cast<int>(blocks.size())) return;
    if (!hitSet.insert(cell).second) return;
    Block& block = blocks[cell];
    if (!block.enabled || block.element == nullptr) return;
    if (!direct && isBlockClosedDoor(block)) return;

    GameElement* piece = block.element;
    const ElementType kind = piece->getElementType();
    const int status = piece->getElementStatus();
    if (isFishElement(kind)) {
        hitFish(block);
        return;
    }
    switch (kind) {
        case Shark:
            if (status == 0) {
                piece->setElementStatus(1, false, 0);
                actedElements.push_back(piece);
            } else {
                collectPiece(block);
            }
            break;
        case IceBlock:
            hitIceBlock(block);
            break;
        case HermitCrab:
            if (status < 3) piece->setElementStatus(status + 1, true, 0);
            break;
        case ElectricEel:
            hitEel(block, hitSet);
            break;
        case Shell:
            if (status <= 2) {
                piece->setElementStatus(status + 1, true, 0);
            } else if (status == 3) {
                fireShell(block);
            }
            break;
        case CoralSeed:
            removeFromBoard(piece);
            block.element = nullptr;
            if (!hasLayer(block, Coral)) growCoral(block);
            break;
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
        case Venom:
            collectPiece(block);
            venomCleared = true;
            break;
        case JellyfishPink:
            if (status == 0) {
                piece->setElementStatus(1, false, 0);
            } else {
                spawnJellyfish(block, hitSet);
            }
            break;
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

void GameScene::hitFish(Block& block) {
    GameElement* fish = block.element;
    const int status = fish->getElementStatus();
    if (status == FishStatus::Plain || status == FishStatus::ColoredRing) {
        fish->setMultiple(fish->getMultiple() + 1);
        boostedFish.push_back(fish);
    } else if (status == FishStatus::Iced) {
        fish->setElementStatus(FishStatus::Plain, true, FishStatus::Iced);
    }
}

void GameScene::collectPiece(Block& block) {
    GameElement* piece = block.element;
    block.element = nullptr;
    realizeTarget(piece, false);
    iceOrSnailWayClear(block.subElements);
}

void GameScene::hitIceBlock(Block& block) {
    GameElement* ice = block.element;
    const int status = ice->getElementStatus();
    if (status < 3) return;
    if (status == 3) {
        // The last stage of a block is a layer: the cell is free for a piece.
        ice->retain();
        ice->removeFromParent();
        ice->setPosition(block.position);
        boardLayer->addChild(ice, 1);
        ice->release();
        block.element = nullptr;
        block.subElements.push_back(ice);
    }
    ice->setElementStatus(status - 1, true, 0);
    playOneByOne("breakice_1");
}

void GameScene::hitEel(Block& block, std::unordered_set<int>& hitSet) {
    GameElement* eel = block.element;
    auto house = std::find_if(block.subElements.begin(), block.subElements.end(),
                              [](GameElement* layer) { return layer->getElementType() == ElectricEelHouse; });
    if (house != block.subElements.end()) {
        GameElement* houseLayer = *house;
        block.subElements.erase(house);
        realizeTarget(houseLayer, false);
    }
    auto moved = std::find(movedEels.begin(), movedEels.end(), block.index);
    if (moved != movedEels.end()) {
        movedEels.erase(moved);
        if (auto* effect = dynamic_cast<engine::Node*>(eel->getUserObject())) effect->removeFromParent();
        eel->setUserObject(nullptr);
        eel->setVisible(true);
    }

    block.element = nullptr;
    if (emptyEelHouses.empty()) {
        realizeTarget(eel, false);
    } else {
        Block& target = blocks[emptyEelHouses.front()];
        emptyEelHouses.erase(emptyEelHouses.begin());
        if (target.element != nullptr) {
            removeFromBoard(target.element);
            target.element = nullptr;
        }
        target.element = eel;
        auto arrive = engine::CallFunc::create([this, eel] {
            // The eel hides in its new house; the house animation stands for it
            // until the end of the move.
            engine::AnimationNode* houseAnimation = engine::AnimationFile::createNode("npc_eel2.csb");
            houseAnimation->setPosition(eel->getPosition());
            if (eel->getParent() != nullptr) eel->getParent()->addChild(houseAnimation);
            engine::ActionTimeline* timeline = houseAnimation->getTimeline();
            const int last = std::max(timeline->getDuration() - 1, 0);
            const int start = randomInt(0, last);
            timeline->gotoFrameAndPlay(0, last, start, true);
            eel->setUserObject(houseAnimation);
            eel->setVisible(false);
        });
        eel->runAction(engine::Sequence::create(engine::MoveTo::create(kEelFlight, target.position), arrive));
        movedEels.push_back(target.index);
        hitSet.insert(target.index);
        playOneByOne("eleemove");
    }
    iceOrSnailWayClear(block.subElements);
}

void GameScene::fireShell(Block& block) {
    std::vector<int> candidates;
    for (const Block& other : blocks) {
        if (!other.enabled || other.element == nullptr) continue;
        if (!isFishElement(other.element->getElementType())) continue;
        if (other.element->getElementStatus() != FishStatus::Plain) continue;
        if (std::find(movedEels.begin(), movedEels.end(), other.index) != movedEels.end()) continue;
        candidates.push_back(other.index);
    }
    if (candidates.empty()) return;

    GameElement* shell = block.element;
    playOneByOne("shellopen");
    shell->setElementStatus(4, false, 0);
    shuffleCells(candidates);
    const std::size_t shots = std::min<std::size_t>(candidates.size(), kShellShots);
    for (std::size_t i = 0; i < shots; ++i) {
        Block& target = blocks[candidates[i]];
        GameElement* replaced = target.element;
        forgetElement(replaced);
        GameElement* fish = GameElement::create();
        fish->setElement(FishWhite, FishStatus::Plain);
        fish->setPosition(block.position);
        elementLayer->addChild(fish);
        target.element = fish;
        fish->runAction(engine::MoveTo::create(kShellShot, target.position));
        // The replaced fish goes when the shot lands, even if the new one is
        // cleared on its way.
        replaced->runAction(engine::Sequence::create(engine::DelayTime::create(kShellShot), engine::RemoveSelf::create()));
    }
    shell->runAction(engine::Sequence::create(engine::DelayTime::create(kShellShot), engine::CallFunc::create([shell] {
        shell->setElementStatus(0, false, 0);
    })));
}

void GameScene::growCoral(Block& block) {
    GameElement* coral = GameElement::create();
    coral->setElement(Coral, 0);
    coral->setPosition(block.position);
    coral->setScale(0.f);
    boardLayer->addChild(coral, -1);
    block.subElements.push_back(coral);
    playFrameEffect("game-fish-coral3", 7, 1.f / 24.f, block.position);
    topLayer->runAction(engine::TargetedAction::create(
        coral, engine::Sequence::create(engine::DelayTime::create(0.20833333f),
                                        engine::ScaleTo::create(0.16666667f, 1.f))));
    playOneByOne("coralnew");
}

void GameScene::spawnJellyfish(Block& block, std::unordered_set<int>& hitSet) {
    const int width = static_cast<int>(mapSize.width);
    const int height = static_cast<int>(mapSize.height);
    GameElement* pink = block.element;
    std::vector<int> candidates;
    const auto consider = [&](int index) {
        const Block& other = blocks[index];
        if (other.enabled && (other.element == nullptr || (isFishElement(other.element->getElementType()) &&
                                                           isCanForFull(other))))
            candidates.push_back(index);
    };
    if (block.col >= 1) consider(block.index - 1);
    if (block.col < width - 1) consider(block.index + 1);
    if (block.row >= 1) consider(block.index - width);
    if (block.row < height - 1) consider(block.index + width);

    if (!candidates.empty()) {
        playOneByOne("jellyfishcreate");
        if (candidates.size() >= 3) shuffleCells(candidates);
        const std::size_t count = candidates.size() == 1 ? 1 : 2;
        for (std::size_t i = 0; i < count; ++i) {
            Block& target = blocks[candidates[i]];
            GameElement* old = target.element;
            GameElement* jelly = GameElement::create();
            jelly->setElement(Jellyfish, 0);
            jelly->setPosition(block.position);
            elementLayer->addChild(jelly, -1);
            if (old != nullptr) {
                forgetElement(old);
                old->setLocalZOrder(-2);
                old->runAction(engine::Sequence::create(engine::DelayTime::create(kOneCell), engine::RemoveSelf::create()));
            }
            target.element = jelly;
            jelly->runAction(engine::Sequence::create(engine::MoveTo::create(kOneCell, target.position),
                                                      engine::CallFunc::create([jelly] { jelly->setLocalZOrder(0); })));
            hitSet.insert(target.index);
        }
    }

    // The pink jellyfish fades while its young swim out, then leaves the board.
    const int index = block.index;
    pink->runAction(engine::Sequence::create(engine::FadeOut::create(kOneCell), engine::CallFunc::create([this, index, pink] {
        Block& cell = blocks[index];
        if (cell.element == pink) collectPiece(cell);
    })));
}
