// Obstacles that act when they are hit: an eel flees to a free house, a
// charged shell fires white fish, a pink jellyfish sends out two young.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/ActionTimeline.h"
#include "engine/animation/AnimationFile.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// Durations in seconds; kOneCell is 1/12 s. Each one is used for a flight and, in the shell and
// jellyfish code, also for the waits that must end with that flight, so the two stay in step.
constexpr float kEelFlight = 0.25f;
constexpr float kShellShot = 0.25f;
constexpr float kOneCell = 0.083333336f;
// An upper limit: with fewer plain fish on the board, the shell fires only as many shots as there
// are targets.
constexpr int kShellShots = 5;

void playOneByOne(const char* name) { VeskoAudioEngine::getInstance()->playEffectOneByOne(name, 1.0f); }

}  // namespace

// Takes the house layer off the eel's cell, detaches the eel and sends it to the first listed
// empty house; with no house left, the eel goes to realizeTarget instead. The cell must hold the
// eel as its element when this is called.
void GameScene::hitEel(Block& block, std::unordered_set<int>& hitSet) {
    GameElement* eel = block.element;
    auto house = std::find_if(block.subElements.begin(), block.subElements.end(),
                              [](GameElement* layer) { return layer->getElementType() == ElectricEelHouse; });
    // The layer leaves the cell's list before it is handed on, so the list no longer holds it
    // while realizeTarget runs. An eel without a house layer skips this.
    if (house != block.subElements.end()) {
        GameElement* houseLayer = *house;
        block.subElements.erase(house);
        realizeTarget(houseLayer, false);
    }
    // An eel that already fled to this cell may be hidden behind its house animation. The
    // animation is removed and the eel shown again, otherwise it would make its next flight
    // unseen.
    auto moved = std::find(turn.movedEels.begin(), turn.movedEels.end(), block.index);
    if (moved != turn.movedEels.end()) {
        turn.movedEels.erase(moved);
        if (auto* effect = dynamic_cast<engine::Node*>(eel->getUserObject())) effect->removeFromParent();
        eel->setUserObject(nullptr);
        eel->setVisible(true);
    }

    block.element = nullptr;
    if (board.emptyEelHouses.empty()) {
        realizeTarget(eel, false);
    } else {
        // Houses are used in list order, and the chosen one is struck off at once, so a second eel
        // hit in the same pass cannot pick the same cell.
        Block& target = board.blocks[board.emptyEelHouses.front()];
        board.emptyEelHouses.erase(board.emptyEelHouses.begin());
        // A piece standing on the house cell makes way, since a cell holds one main element.
        if (target.element != nullptr) {
            removeFromBoard(target.element);
            target.element = nullptr;
        }
        // The board counts the eel in its new cell from now on; the flight only catches up on
        // screen.
        target.element = eel;
        auto arrive = engine::CallFunc::create([this, eel] {
            // The eel hides in its new house; the house animation stands for it
            // until the end of the move.
            engine::AnimationNode* houseAnimation = engine::AnimationFile::createNode("npc_eel2.csb");
            houseAnimation->setPosition(eel->getPosition());
            if (eel->getParent() != nullptr) eel->getParent()->addChild(houseAnimation);
            engine::ActionTimeline* timeline = houseAnimation->getTimeline();
            // The loop covers frames 0 to last and begins at a random one: a timeline of 60 frames
            // gives last = 59. The lower bound of 0 keeps the random range valid for an empty
            // timeline.
            const int last = std::max(timeline->getDuration() - 1, 0);
            const int start = randomInt(0, last);
            timeline->gotoFrameAndPlay(0, last, start, true);
            // The user object is where the next hitEel looks for the animation it has to remove.
            eel->setUserObject(houseAnimation);
            eel->setVisible(false);
        });
        eel->runAction(engine::Sequence::create(engine::MoveTo::create(kEelFlight, target.position), arrive));
        // The list holds cell indices, not pieces, which is why hitEel searches it by block.index.
        turn.movedEels.push_back(target.index);
        // Marks the new cell as already hit, so a clear that reaches it later with the same set
        // does not strike the eel a second time.
        hitSet.insert(target.index);
        playOneByOne("eleemove");
    }
    iceOrSnailWayClear(block.subElements);
}

// Picks random plain fish from the whole board and replaces them with white fish that fly out from
// the shell. With no target it returns before touching the status, so the shell stays charged and
// the next hit tries again.
void GameScene::fireShell(Block& block) {
    std::vector<int> candidates;
    for (const Block& other : board.blocks) {
        if (!other.enabled || other.element == nullptr) continue;
        if (!isFishElement(other.element->getElementType())) continue;
        if (other.element->getElementStatus() != FishStatus::Plain) continue;
        if (std::find(turn.movedEels.begin(), turn.movedEels.end(), other.index) != turn.movedEels.end()) continue;
        candidates.push_back(other.index);
    }
    if (candidates.empty()) return;

    GameElement* shell = block.element;
    playOneByOne("shellopen");
    // Status 4 lasts while the shots fly. clearingAffect does nothing to a shell in that state, so
    // it can neither charge nor fire again until the callback below sets it to 0.
    shell->setElementStatus(4, false, 0);
    // Shuffling and then taking the front gives random targets without repeats: 20 candidates give
    // 5 shots, 3 give 3.
    shuffleCells(candidates);
    const std::size_t shots = std::min<std::size_t>(candidates.size(), kShellShots);
    for (std::size_t i = 0; i < shots; ++i) {
        Block& target = board.blocks[candidates[i]];
        GameElement* replaced = target.element;
        forgetElement(replaced);
        GameElement* fish = GameElement::create();
        fish->setElement(FishWhite, FishStatus::Plain);
        fish->setPosition(block.position);
        layers.elementLayer->addChild(fish);
        // The white fish holds the cell before it lands, so board logic already sees the new
        // colour.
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

// Looks at the four neighbours and puts young on one or two that are empty or hold a fish that
// isCanForFull accepts. The pink piece keeps its cell until its fade ends, even when no neighbour
// is free.
void GameScene::spawnJellyfish(Block& block, std::unordered_set<int>& hitSet) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    GameElement* pink = block.element;
    std::vector<int> candidates;
    const auto consider = [&](int index) {
        const Block& other = board.blocks[index];
        if (other.enabled && (other.element == nullptr || (isFishElement(other.element->getElementType()) &&
                                                           isCanForFull(other))))
            candidates.push_back(index);
    };
    // The column tests stop a step from wrapping into another row: at width 9, cell 9 has column
    // 0, and 9 - 1 = 8 would be the far end of row 0. consider does no range check of its own.
    if (block.col >= 1) consider(block.index - 1);
    if (block.col < width - 1) consider(block.index + 1);
    if (block.row >= 1) consider(block.index - width);
    if (block.row < height - 1) consider(block.index + width);

    if (!candidates.empty()) {
        playOneByOne("jellyfishcreate");
        // Order matters only when some candidates are left out; one or two are all used.
        if (candidates.size() >= 3) shuffleCells(candidates);
        const std::size_t count = candidates.size() == 1 ? 1 : 2;
        for (std::size_t i = 0; i < count; ++i) {
            Block& target = board.blocks[candidates[i]];
            GameElement* old = target.element;
            GameElement* jelly = GameElement::create();
            jelly->setElement(Jellyfish, 0);
            jelly->setPosition(block.position);
            // The young swim beneath the other pieces at -1, with the fish they replace lower
            // still at -2, and rise to 0 on arrival.
            layers.elementLayer->addChild(jelly, -1);
            if (old != nullptr) {
                forgetElement(old);
                old->setLocalZOrder(-2);
                old->runAction(engine::Sequence::create(engine::DelayTime::create(kOneCell), engine::RemoveSelf::create()));
            }
            target.element = jelly;
            jelly->runAction(engine::Sequence::create(engine::MoveTo::create(kOneCell, target.position),
                                                      engine::CallFunc::create([jelly] { jelly->setLocalZOrder(0); })));
            // clearingAffect collects a Jellyfish on its first hit, so without this mark the same
            // clear could take the young at once.
            hitSet.insert(target.index);
        }
    }

    // The pink jellyfish fades while its young swim out, then leaves the board.
    const int index = block.index;
    // The cell is looked up again when the fade ends, and the piece is collected only if it is
    // still there; by then something else may have emptied or refilled the cell.
    pink->runAction(engine::Sequence::create(engine::FadeOut::create(kOneCell), engine::CallFunc::create([this, index, pink] {
        Block& cell = board.blocks[index];
        if (cell.element == pink) collectPiece(cell);
    })));
}
