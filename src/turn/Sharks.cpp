// Sharks: an awake shark eats a neighbouring fish, or swims to a free
// neighbouring cell when no fish is in reach. A shark hit by a clear sleeps;
// it wakes at the next obstacle turn in which it was not hit.
#include <algorithm>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/AnimationFile.h"
#include "engine/nodes/Sprite.h"
#include "services/audio/VeskoAudioEngine.h"
#include "turn/TurnCounter.h"

namespace {

// Gives each listed shark its turn: a sleeping one counts down, an awake one eats a side neighbour
// or else swims one cell. moveSharks writes the new places to the board first and lets the
// animations catch up, so the next shark in the list already sees them. For a meal it calls
// showSharkEating when the shark arrives; that hides the shark and leaves the eating animation in
// its user object, from where the last step of the same sequence removes it and shows the shark
// again.
constexpr float kStep = 1.f / 12.f;
constexpr float kChewing = 11.f / 12.f;
constexpr float kEatenScale = 0.4f;

}  // namespace

bool GameScene::moveSharks(const std::vector<int>& cells) {
    bool acted = false;
    for (int cell : cells) {
        GameElement* shark = board.blocks[cell].element;
        if (shark == nullptr || shark->getElementType() != Shark) continue;
        if (shark->getElementStatus() == 1) {
            // Called before the hit is considered, so the countdown runs even in a move that hit
            // the shark. A tag of 2 becomes 1 and keeps it asleep; 1 or 0 lets it wake. Waking
            // uses up the turn.
            const bool mayWake = turn::sleepOneTurn(shark);
            const bool hitThisMove = std::find(turn.actedElements.begin(), turn.actedElements.end(), shark) != turn.actedElements.end();
            if (mayWake && !hitThisMove) shark->setElementStatus(0, false, 0);
            continue;
        }

        std::vector<int> candidates = sideNeighbours(cell);
        shuffleCells(candidates);
        // The order is random, so the first match is a random fish. isCanForFull has to reject
        // empty cells, since the element is read right after it.
        auto prey = std::find_if(candidates.begin(), candidates.end(), [this](int c) {
            const Block& block = board.blocks[c];
            return isCanForFull(block) && isFishElement(block.element->getElementType());
        });
        if (prey != candidates.end()) {
            GameElement* fish = board.blocks[*prey].element;
            forgetElement(fish);
            fish->setLocalZOrder(1);
            board.blocks[*prey].element = shark;
            board.blocks[cell].element = nullptr;
            // Keeps the fish alive until the callback has read its type.
            const engine::RefPtr<GameElement> eaten(fish);
            // One step of moving and shrinking plus the chewing time makes one second in all.
            shark->runAction(engine::Sequence::create(
                engine::Spawn::create(engine::MoveTo::create(kStep, board.blocks[*prey].position),
                                      engine::TargetedAction::create(fish, engine::ScaleTo::create(kStep, kEatenScale))),
                engine::CallFunc::create([this, shark, eaten] { showSharkEating(shark, eaten.get()); }),
                engine::DelayTime::create(kChewing), engine::CallFunc::create([shark] {
                    // There is no effect to remove if showSharkEating returned early.
                    if (auto* effect = dynamic_cast<engine::Node*>(shark->getUserObject())) effect->removeFromParent();
                    shark->setUserObject(nullptr);
                    shark->setVisible(true);
                })));
            VeskoAudioEngine::getInstance()->playEffect("sharkmove", 0.5f);
            acted = true;
            continue;
        }
        // The first cell that allows the move is taken; a shark with none stays put and does not
        // count as acting.
        for (int target : candidates) {
            if (!isCanAutoMoveTo(cell, target, true)) continue;
            board.blocks[target].element = shark;
            board.blocks[cell].element = nullptr;
            shark->runAction(engine::MoveTo::create(kStep, board.blocks[target].position));
            acted = true;
            break;
        }
    }
    return acted;
}

// Runs with the fish still held by the caller. The shark is hidden before the parent check, and
// the caller's last step shows it again in either case.
void GameScene::showSharkEating(GameElement* shark, GameElement* fish) {
    const ElementType kind = fish->getElementType();
    fish->removeFromParent();
    shark->setVisible(false);
    engine::Node* parent = shark->getParent();
    if (parent == nullptr) return;
    engine::AnimationNode* eating = engine::AnimationFile::createNode("npc_shark3.csb");
    eating->setPosition(shark->getPosition());
    if (auto* plate = eating->getChildByName<engine::Sprite*>("Sprite_6"))
        plate->setSpriteFrame(GameUtils::targetSpriteFrameName(kind));
    parent->addChild(eating, 1);
    eating->getTimeline()->setTimeSpeed(2.f);
    eating->getTimeline()->gotoFrameAndPlay(0, false);
    shark->setUserObject(eating);
}
