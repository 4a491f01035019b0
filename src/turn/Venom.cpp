// Venom spreads: at most one fish per obstacle turn is poisoned by one of the
// venoms and octopuses, tried in random order, and none in a move that cleared
// a venom.
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kStep = 1.f / 12.f;

}  // namespace

bool GameScene::spreadVenom(std::vector<int> spreaders) {
    shuffleCells(spreaders);
    for (int cell : spreaders) {
        std::vector<int> candidates = sideNeighbours(cell);
        shuffleCells(candidates);
        for (int target : candidates) {
            Block& block = board.blocks[target];
            if (!isCanForFull(block) || !isFishElement(block.element->getElementType())) continue;
            GameElement* fish = block.element;
            forgetElement(fish);
            GameElement* venom = GameElement::create();
            venom->setElement(Venom, 0);
            venom->setPosition(board.blocks[cell].position);
            venom->setScale(0.f);
            layers.elementLayer->addChild(venom, 1);
            block.element = venom;
            venom->runAction(engine::Spawn::create(engine::ScaleTo::create(kStep, 1.f),
                                                   engine::MoveTo::create(kStep, block.position)));
            fish->runAction(engine::Sequence::create(engine::ScaleTo::create(kStep, 0.f), engine::RemoveSelf::create()));
            VeskoAudioEngine::getInstance()->playEffect("venommove", 1.f);
            return true;
        }
    }
    return false;
}
