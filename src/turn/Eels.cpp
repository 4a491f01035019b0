// Eels that moved into an empty house during the move come out at its end and
// electrify the fish around them.
#include "board/GameScene.h"
#include "element/GameElement.h"

void GameScene::settleArrivedEels() {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    for (int cell : turn.movedEels) {
        GameElement* eel = board.blocks[cell].element;
        // An attached user object marks an eel that is still hidden; others need no reveal.
        if (eel == nullptr || eel->getUserObject() == nullptr) continue;
        if (auto* effect = dynamic_cast<engine::Node*>(eel->getUserObject())) effect->removeFromParent();
        // Cleared even when it was not a node, so the eel is not revealed twice.
        eel->setUserObject(nullptr);
        eel->setVisible(true);
    }
    // Covers every listed cell, also those skipped above.
    for (int cell : turn.movedEels) {
        const int row = board.blocks[cell].row;
        const int col = board.blocks[cell].col;
        for (int dr = -1; dr <= 1; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) {
                // Columns need their own check: one step left of column 0 would give the last cell
                // of the row below.
                if ((dr == 0 && dc == 0) || row + dr < 0 || row + dr >= height || col + dc < 0 || col + dc >= width)
                    continue;
                GameElement* fish = board.blocks[(row + dr) * width + col + dc].element;
                if (fish == nullptr || !isFishElement(fish->getElementType()) ||
                    fish->getElementStatus() == FishStatus::Electrified)
                    continue;
                fish->setElementStatus(FishStatus::Electrified, false, 0);
            }
        }
    }
    // Emptied so that these eels do not electrify again after the next move.
    turn.movedEels.clear();
}
