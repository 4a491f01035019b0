// Black pearls that have reached the bottom row leave the board: collected over
// a collector column, lost anywhere else, except on a portal's entry mouth,
// which carries them on.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "services/audio/VeskoAudioEngine.h"

bool GameScene::collectBlackPearls() {
    const int width = static_cast<int>(board.mapSize.width);
    bool acted = false;
    for (int cell = 0; cell < width && cell < static_cast<int>(board.blocks.size()); ++cell) {
        Block& block = board.blocks[cell];
        GameElement* pearl = block.element;
        if (pearl == nullptr || pearl->getElementType() != BlackPearl) continue;
        const bool collector = std::find(board.pearlCollectorColumns.begin(), board.pearlCollectorColumns.end(), block.col) !=
                               board.pearlCollectorColumns.end();
        if (collector) {
            VeskoAudioEngine::getInstance()->playEffectOneByOne("blackpearl", 1.f);
            block.element = nullptr;
            realizeTarget(pearl, false);
        } else {
            const bool onEntry = std::any_of(block.subElements.begin(), block.subElements.end(), [](GameElement* layer) {
                return layer->getElementType() == Channel && layer->getElementStatus() == static_cast<int>(ChannelType::In);
            });
            if (onEntry) continue;
            block.element = nullptr;
            removeFromBoard(pearl);
        }
        --board.pearlCount;
        acted = true;
    }
    return acted;
}
