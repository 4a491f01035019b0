// The clearing pass: once every effect on the top layer has ended, the marked
// cells are cleared, their neighbours hit, the new specials put on the board,
// and the board is handed over to the end-of-move resolution.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// Turns the marks gathered in `move` into a changed board. doClear only sets up a repeated check;
// when the top layer has no running action left, that check starts runClearingPass, which empties
// the marked cells, lets placeNewSpecials fill some of them, wipes the marks and calls clearOver.
// The specials in move.newSpecials wait for that moment, unless dropNewSpecials discards them
// first.
constexpr const char* kWaitKey = "WaitReadyForClear";
constexpr float kSpecialShowDelay = 0.16666667f;

}  // namespace

void GameScene::doClear(bool notMove) {
    const bool handOver = notMove || props.forceMode;
    // Scheduling the key again replaces a pass that has not started yet.
    schedule(
        [this, handOver](float) {
            if (layers.topLayer->getNumberOfRunningActions() > 0) return;
            // The captures are copied to locals first, so nothing after the unschedule reads from
            // the callback, which may be destroyed by it. Unscheduling before the pass also means
            // that a doClear called during the pass keeps its new schedule.
            GameScene* scene = this;
            const bool argument = handOver;
            scene->unschedule(kWaitKey);
            scene->runClearingPass(argument);
        },
        kWaitKey);
}

void GameScene::runClearingPass(bool notMove) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    // One set is handed to every clearingAffect call of the pass, so hits from different cells
    // share their record.
    std::unordered_set<int> hitSet;
    // The loop runs over a copy, so a change to willClear during the pass cannot invalidate it. A
    // cell marked meanwhile is not visited here.
    const std::vector<int> cells(move.willClear.begin(), move.willClear.end());
    for (int cell : cells) {
        Block& block = board.blocks[cell];
        if (!block.enabled || block.element == nullptr) continue;
        GameElement* piece = block.element;
        // The last argument is true for an obstacle that is marked itself and false for one hit
        // from the side.
        if (!isFishElement(piece->getElementType())) {
            clearingAffect(cell, hitSet, true);
            continue;
        }
        // Sea grass shields the fish under it: the grass goes, the fish stays.
        auto grass = std::find_if(block.subElements.begin(), block.subElements.end(),
                                  [](GameElement* layer) { return layer->getElementType() == SeaGrass; });
        if (grass != block.subElements.end()) {
            // The pointer is saved first because the erase invalidates the iterator.
            GameElement* layer = *grass;
            block.subElements.erase(grass);
            realizeTarget(layer, false);
            continue;
        }
        const int status = piece->getElementStatus();
        // The charge takes this clear and the fish keeps its cell. As grass is tested earlier, a
        // charged fish under grass needs three clears: grass, charge, fish. The first two don't
        // hit the neighbours.
        if (status == FishStatus::Electrified) {
            piece->setElementStatus(FishStatus::Plain, false, FishStatus::Plain);
            continue;
        }
        iceOrSnailWayClear(block.subElements);
        // A fish counts as sad by its own status or by a true entry for its cell.
        auto sadEntry = move.sadClears.find(cell);
        const bool sad = status == FishStatus::Sad || (sadEntry != move.sadClears.end() && sadEntry->second);
        realizeTarget(piece, sad);
        block.element = nullptr;

        // A match hits the obstacles beside it.
        int neighbours[4];
        int count = 0;
        // The column and row tests stop wrapping: with a width of 9, cell 9 starts row 1, and 9 -
        // 1 would be the far end of row 0. A corner cell gets two neighbours.
        if (block.col >= 1) neighbours[count++] = cell - 1;
        if (block.col < width - 1) neighbours[count++] = cell + 1;
        if (block.row >= 1) neighbours[count++] = cell - width;
        if (block.row < height - 1) neighbours[count++] = cell + width;
        // Marked neighbours are left out, as they have their own turn in the outer loop.
        for (int i = 0; i < count; ++i)
            if (move.willClear.count(neighbours[i]) == 0) clearingAffect(neighbours[i], hitSet, false);
    }

    // Specials come after the loop; placed earlier, one on a marked cell would be cleared as an
    // ordinary fish.
    placeNewSpecials();
    move.willClear.clear();
    _willClearJournal.clear();
    move.sadClears.clear();
    move.colourBombColours.clear();
    clearOver(notMove);
}

void GameScene::placeNewSpecials() {
    for (const auto& [cell, special] : move.newSpecials) {
        Block& block = board.blocks[cell];
        // A special never replaces an obstacle that has come to stand on its cell.
        if (!block.enabled || (block.element != nullptr && !isFishElement(block.element->getElementType()))) {
            special->removeFromParent();
            continue;
        }
        // A fish can still be here, for example one that grass or a charge has kept. It is
        // forgotten while its pointer is still valid, then removed.
        if (block.element != nullptr) {
            forgetElement(block.element);
            block.element->removeFromParent();
        }
        // The special is the cell's piece at once, though it is shown a sixth of a second later.
        // The sound callback captures only the status, so it doesn't depend on the piece.
        block.element = special;
        const int status = special->getElementStatus();
        special->runAction(engine::Sequence::create(
            engine::DelayTime::create(kSpecialShowDelay), engine::Show::create(), engine::CallFunc::create([status] {
                VeskoAudioEngine* audio = VeskoAudioEngine::getInstance();
                if (status == FishStatus::RowLine || status == FishStatus::ColumnLine) {
                    audio->playEffectOneByOne("create_hv", 1.f);
                } else if (status == FishStatus::ColorBomb) {
                    audio->playEffectOneByOne("create_magic", 1.f);
                } else if (status == FishStatus::Bomb) {
                    audio->playEffectOneByOne("create_bomb", 1.f);
                    audio->playEffectOneByOne("create_magic", 1.f);
                }
            })));
    }
    move.newSpecials.clear();
}

void GameScene::dropNewSpecials() {
    for (const auto& entry : move.newSpecials) entry.second->removeFromParent();
    move.newSpecials.clear();
}
