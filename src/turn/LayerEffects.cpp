// What the layers of a cell do to its fish once the board has settled: snow
// freezes it, coral cheers up a sad fish and keeps a multiplier of at least
// one; without coral, a multiplier lasts only for the move that raised it.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"

void GameScene::applyLayerEffects() {
    for (Block& block : board.blocks) {
        if (!block.enabled || block.element == nullptr || !isFishElement(block.element->getElementType())) continue;
        GameElement* fish = block.element;
        const int status = fish->getElementStatus();
        bool snow = false;
        bool coral = false;
        bool closed = false;
        for (const GameElement* layer : block.subElements) {
            const ElementType kind = layer->getElementType();
            if (kind == Door && layer->getElementStatus() == 0) {
                closed = true;
                break;
            }
            snow = snow || kind == SnowBlock;
            coral = coral || kind == Coral;
        }
        // A closed door shields the fish from its layers.
        if (closed) continue;
        if (snow && status != FishStatus::Iced) {
            fish->setElementStatus(FishStatus::Iced, true, status);
            fish->setMultiple(0);
        }
        if (coral) {
            if (status == FishStatus::Sad) {
                fish->setElementStatus(FishStatus::Plain, true, FishStatus::Sad);
            } else if (fish->getMultiple() < 1 &&
                       (status == FishStatus::Plain || status == FishStatus::ColoredRing)) {
                fish->setMultiple(1);
            }
        } else if (std::find(turn.boostedFish.begin(), turn.boostedFish.end(), fish) == turn.boostedFish.end()) {
            fish->setMultiple(0);
        }
    }
}
