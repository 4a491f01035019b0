// Wearing down the layers of a cell: ice loses a stage under a cleared piece,
// snail trails light up, and a cell can be stripped of all its ice and grass.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "services/audio/VeskoAudioEngine.h"

// Wears a cell's stack of layers down, either by one step for a single hit or completely for a
// strip. A layer that goes is erased from the cell's vector before realizeTarget receives it, so
// the cell no longer lists it by then. In a single hit ice comes first and the trail lights only
// when no ice was found, so ice shields it. A strip lights the trail whether or not ice covers it.
void GameScene::iceOrSnailWayClear(std::vector<GameElement*>& layers) {
    auto ice = std::find_if(layers.begin(), layers.end(),
                            [](GameElement* layer) { return layer->getElementType() == IceBlock; });
    if (ice != layers.end()) {
        GameElement* layer = *ice;
        const int status = layer->getElementStatus();
        // Ice at status 2 goes to 1, then to 0, and leaves the cell on the third hit.
        if (status < 1) {
            layers.erase(ice);
            realizeTarget(layer, false);
        } else {
            layer->setElementStatus(status - 1, true, 0);
        }
        VeskoAudioEngine::getInstance()->playEffectOneByOne("breakice_2", 1.0f);
        return;
    }
    GameElement* trail = nullptr;
    for (GameElement* layer : layers)
        if (layer->getElementType() == SnailWay) trail = layer;
    if (trail != nullptr && trail->getElementStatus() == 0) trail->setElementStatus(1, false, 0);
}

void GameScene::subElementsClearAll(Block& block, bool withEelHouse) {
    // Each layer counts as the walk reaches it, so the sounds follow the layer
    // order; a counted layer leaves the cell's list before it goes.
    const auto clear = [this, &block](GameElement* layer) {
        block.subElements.erase(std::find(block.subElements.begin(), block.subElements.end(), layer));
        realizeTarget(layer, false);
    };
    const std::vector<GameElement*> layers = block.subElements;
    for (GameElement* layer : layers) {
        const ElementType kind = layer->getElementType();
        if (kind == IceBlock) {
            VeskoAudioEngine::getInstance()->playEffectOneByOne("breakice_2", 1.0f);
            clear(layer);
        } else if (kind == SeaGrass || (withEelHouse && kind == ElectricEelHouse)) {
            clear(layer);
        } else if (kind == SnailWay && layer->getElementStatus() == 0) {
            layer->setElementStatus(1, false, 0);
        }
    }
    if (withEelHouse) {
        auto moved = std::find(turn.movedEels.begin(), turn.movedEels.end(), block.index);
        if (moved != turn.movedEels.end()) {
            turn.movedEels.erase(moved);
            if (GameElement* eel = block.element) {
                if (auto* effect = dynamic_cast<engine::Node*>(eel->getUserObject())) effect->removeFromParent();
                eel->setUserObject(nullptr);
                eel->setVisible(true);
            }
        }
        board.emptyEelHouses.erase(std::remove(board.emptyEelHouses.begin(), board.emptyEelHouses.end(), block.index),
                             board.emptyEelHouses.end());
    }
}
