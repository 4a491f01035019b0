// Match detection: which cells can line up, the runs along rows and columns,
// the merge of crossing runs into one group, and the start of the clearing.
#include <algorithm>
#include <cstdio>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "services/audio/VeskoAudioEngine.h"

bool GameScene::isMatchable(const Block& block) const {
    if (!block.enabled || block.element == nullptr || isBlockClosedDoor(block)) return false;
    const ElementType kind = block.element->getElementType();
    if (isFishElement(kind)) {
        const int status = block.element->getElementStatus();
        return status != FishStatus::ColorBomb && status != FishStatus::Iced;
    }
    return kind == Hedgehog;
}

void GameScene::findClearBlocks(bool horizontal, int start, std::vector<int>& visited, std::vector<int>& run) const {
    // Visited cells are appended in scan order, so a visited start cell is found
    // near the back of the list.
    if (std::find(visited.rbegin(), visited.rend(), start) != visited.rend()) return;
    const int width = static_cast<int>(mapSize.width);
    const int count = static_cast<int>(blocks.size());
    const int step = horizontal ? 1 : width;
    const Block& first = blocks[start];
    if (!isMatchable(first)) return;
    const ElementType kind = first.element->getElementType();
    const int stage = first.element->getElementStatus();
    for (int cell = start; cell < count; cell += step) {
        const Block& block = blocks[cell];
        if (!isMatchable(block) || block.element->getElementType() != kind) break;
        if (kind == Hedgehog && block.element->getElementStatus() != stage) break;
        run.push_back(cell);
        visited.push_back(cell);
        // A row ends at its last column; the walk never wraps into the next row.
        if (horizontal && block.col == width - 1) break;
    }
}

GameScene::MatchGroups GameScene::findMatchGroups() const {
    MatchGroups groups;
    const int width = static_cast<int>(mapSize.width);
    const int height = static_cast<int>(mapSize.height);
    std::vector<int> visitedH;
    std::vector<int> visitedV;
    std::vector<int> run;
    for (const Block& block : blocks) {
        if (block.col < width - 2) {
            run.clear();
            findClearBlocks(true, block.index, visitedH, run);
            if (run.size() >= 3) groups.horizontal.push_back(run);
        }
        if (block.row < height - 2) {
            run.clear();
            findClearBlocks(false, block.index, visitedV, run);
            if (run.size() >= 3) groups.vertical.push_back(run);
        }
    }

    // A horizontal run merges with the first vertical run through its first
    // shared cell; the crossing cell leads the merged group.
    std::vector<std::vector<int>> horizontals;
    for (std::vector<int>& h : groups.horizontal) {
        bool merged = false;
        for (int v : h) {
            auto crossing = std::find_if(groups.vertical.begin(), groups.vertical.end(), [v](const std::vector<int>& g) {
                return std::find(g.begin(), g.end(), v) != g.end();
            });
            if (crossing == groups.vertical.end()) continue;
            std::vector<int> group{v};
            for (int cell : *crossing)
                if (cell != v) group.push_back(cell);
            for (int cell : h)
                if (cell != v) group.push_back(cell);
            groups.vertical.erase(crossing);
            groups.crossed.push_back(std::move(group));
            merged = true;
            break;
        }
        if (!merged) horizontals.push_back(std::move(h));
    }
    groups.horizontal = std::move(horizontals);
    return groups;
}

bool GameScene::clearCheck(int a, int b) {
    busy = true;
    MatchGroups groups = findMatchGroups();
    if (groups.empty()) return false;

    // Eight combo sounds, one step up per clearing pass of the move.
    char sound[16];
    std::snprintf(sound, sizeof sound, "combo_%d", comboCount % 8);
    VeskoAudioEngine::getInstance()->playEffect(sound, 0.5f);
    ++comboCount;

    if (!groups.horizontal.empty()) clearingBlocks(groups.horizontal, 0, a, b);
    if (!groups.vertical.empty()) clearingBlocks(groups.vertical, 1, a, b);
    if (!groups.crossed.empty()) clearingBlocks(groups.crossed, 2, a, b);
    doClear(a < 0);
    return true;
}

bool GameScene::addWillClear(int cell) {
    if (!willClear.insert(cell).second) return false;
    _willClearJournal.push_back(cell);
    return true;
}

void GameScene::checkWillClear(int cell) {
    if (cell < 0 || cell >= static_cast<int>(blocks.size())) return;
    if (!addWillClear(cell)) return;
    const GameElement* piece = blocks[cell].element;
    if (piece == nullptr || !isFishElement(piece->getElementType())) return;
    const int status = piece->getElementStatus();
    if (status >= FishStatus::RowLine && status <= FishStatus::Bomb) specialWillClear(status, cell);
}

void GameScene::resetForClear(bool keep) {
    willClear.clear();
    _willClearJournal.clear();
    dropNewSpecials();
    sadClears.clear();
    colourBombColours.clear();
    if (keep) return;
    boostedFish.clear();
    actedElements.clear();
    comboCount = 0;
    venomCleared = false;
}
