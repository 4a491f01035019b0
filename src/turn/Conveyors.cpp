// Conveyor belts shift once per move: every piece, with the ice and sea grass
// under it, moves one cell along its belt, and the last cell's load reappears
// at the first cell.
#include <algorithm>
#include <memory>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace {

constexpr float kStep = 1.f / 12.f;

// Other layers, a door for example, belong to the cell and stay where they are.
bool travels(const GameElement* layer) {
    return layer->getElementType() == IceBlock || layer->getElementType() == SeaGrass;
}

// Takes the layers that travel with a piece out of the list, in their order.
std::vector<GameElement*> takeTravellers(std::vector<GameElement*>& layers) {
    std::vector<GameElement*> taken;
    // Copied before the erase, since remove_if leaves the tail of the list in an unspecified
    // state.
    std::copy_if(layers.begin(), layers.end(), std::back_inserter(taken), travels);
    layers.erase(std::remove_if(layers.begin(), layers.end(), travels), layers.end());
    return taken;
}

}  // namespace

// The board data shifts at once; the nodes follow later, through the collected actions. True means
// that a clearOver will follow.
bool GameScene::shiftConveyors() {
    // The actions start in a later frame, so RefPtr keeps them alive until then.
    auto moves = std::make_shared<std::vector<engine::RefPtr<engine::FiniteTimeAction>>>();
    for (const std::vector<int>& belt : board.conveyors) {
        // Nothing can shift on a single cell, and on an empty belt size() - 1 would wrap around.
        if (belt.size() < 2) continue;
        Block& last = board.blocks[belt.back()];
        // The last cell's load is lifted off first, because the loop overwrites that cell.
        GameElement* carried = last.element;
        std::vector<GameElement*> carriedLayers = takeTravellers(last.subElements);

        // Runs from the end so that each cell is emptied before it is filled. On a belt 4, 5, 6
        // the load of 5 goes to 6, that of 4 to 5, and the lifted load of 6 lands on 4.
        for (std::size_t i = belt.size() - 1; i >= 1; --i) {
            Block& to = board.blocks[belt[i]];
            Block& from = board.blocks[belt[i - 1]];
            to.element = from.element;
            std::vector<GameElement*> layers = takeTravellers(from.subElements);
            to.subElements.insert(to.subElements.end(), layers.begin(), layers.end());
            // The piece joins the list only after the layers were stored, so it is animated with
            // them but never ends up in subElements.
            if (to.element != nullptr) layers.insert(layers.begin(), to.element);
            for (GameElement* piece : layers)
                moves->emplace_back(engine::TargetedAction::create(piece, engine::MoveTo::create(kStep, to.position)));
        }

        Block& first = board.blocks[belt.front()];
        first.element = carried;
        first.subElements.insert(first.subElements.end(), carriedLayers.begin(), carriedLayers.end());
        if (carried != nullptr) carriedLayers.insert(carriedLayers.begin(), carried);
        // The wrapped load jumps back unseen, hidden for the same 1/12 s the others need.
        for (GameElement* piece : carriedLayers) {
            moves->emplace_back(engine::TargetedAction::create(
                piece, engine::Sequence::create(engine::Hide::create(), engine::MoveTo::create(kStep, first.position),
                                                engine::Show::create())));
        }
    }
    if (moves->empty()) return false;

    unschedule(kWaitElementsActionKey);
    schedule(
        [this, moves](float) {
            // A piece still in motion would have two moves pulling at it, so the shift waits.
            for (const Block& block : board.blocks)
                if (block.enabled && block.element != nullptr && block.element->getNumberOfRunningActions() > 0) return;
            // Unscheduling can destroy this lambda with its captures, so what is needed afterwards
            // is copied to locals first.
            GameScene* scene = this;
            const auto all = moves;
            scene->unschedule(kWaitElementsActionKey);
            std::vector<engine::FiniteTimeAction*> actions;
            for (const auto& action : *all) actions.push_back(action.get());
            // Run on elementLayer, whose running actions hold settleBoard back until the belts
            // stop.
            scene->layers.elementLayer->runAction(engine::Spawn::create(actions));
            // True, or the shift would ask for another conveyor turn.
            scene->clearOver(true);
        },
        kWaitElementsActionKey);
    return true;
}
