// Match detection: which cells can line up, the runs along rows and columns,
// the merge of crossing runs into one group, and the start of the clearing.
#include <algorithm>
#include <cstdio>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// Appends the run that starts at `start` and goes right or up: the cells
// whose key equals the first cell's, up to the first that differs or cannot
// match (key -1). A row's walk ends at its last column and never wraps.
template <class KeyOf>
void walkRun(int width, int count, bool horizontal, int start, KeyOf keyOf, std::vector<int>& run) {
    const int key = keyOf(start);
    if (key < 0) return;
    const int step = horizontal ? 1 : width;
    for (int cell = start; cell < count && keyOf(cell) == key; cell += step) {
        run.push_back(cell);
        if (horizontal && cell % width == width - 1) break;
    }
}

}  // namespace

int GameScene::matchKey(const Block& block) const {
    if (!block.enabled || block.element == nullptr || isBlockClosedDoor(block)) return -1;
    const ElementType kind = block.element->getElementType();
    const int status = block.element->getElementStatus();
    // Fish match by colour alone, except colour bombs and iced fish, which
    // break a run; hedgehogs match only at the same stage.
    if (isFishElement(kind)) return status == FishStatus::ColorBomb || status == FishStatus::Iced ? -1 : kind;
    if (kind == Hedgehog) return 100 + status;
    return -1;
}

void GameScene::findClearBlocks(bool horizontal, int start, std::vector<int>& visited, std::vector<int>& run) const {
    if (std::find(visited.begin(), visited.end(), start) != visited.end()) return;
    const std::size_t first = run.size();
    walkRun(static_cast<int>(board.mapSize.width), static_cast<int>(board.blocks.size()), horizontal, start,
            [this](int cell) { return matchKey(board.blocks[cell]); }, run);
    visited.insert(visited.end(), run.begin() + static_cast<std::ptrdiff_t>(first), run.end());
}

GameScene::MatchGroups GameScene::findMatchGroups() const {
    MatchGroups groups;
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const int count = static_cast<int>(board.blocks.size());
    // The scan of findClearBlocks with each cell's key worked out once and the
    // two visited lists kept as flags per cell: each maximal run is found
    // once, from its leftmost (lowest) cell.
    std::vector<int> keys(board.blocks.size());
    for (const Block& block : board.blocks) keys[block.index] = matchKey(block);
    std::vector<char> visitedH(board.blocks.size(), 0);
    std::vector<char> visitedV(board.blocks.size(), 0);
    std::vector<int> run;
    run.reserve(static_cast<std::size_t>(std::max(width, height)));
    const auto keyOf = [&keys](int cell) { return keys[cell]; };
    const auto scan = [&](bool horizontal, int start, std::vector<char>& visited,
                          std::vector<std::vector<int>>& found) {
        if (visited[start]) return;
        run.clear();
        walkRun(width, count, horizontal, start, keyOf, run);
        for (int cell : run) visited[cell] = 1;
        if (run.size() >= 3) found.push_back(run);
    };
    for (const Block& block : board.blocks) {
        if (block.col < width - 2) scan(true, block.index, visitedH, groups.horizontal);
        if (block.row < height - 2) scan(false, block.index, visitedV, groups.vertical);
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
    move.busy = true;
    MatchGroups groups = findMatchGroups();
    if (groups.empty()) return false;

    // Eight combo sounds, one step up per clearing pass of the move.
    char sound[16];
    std::snprintf(sound, sizeof sound, "combo_%d", move.comboCount % 8);
    VeskoAudioEngine::getInstance()->playEffect(sound, 0.5f);
    ++move.comboCount;

    if (!groups.horizontal.empty()) clearingBlocks(groups.horizontal, 0, a, b);
    if (!groups.vertical.empty()) clearingBlocks(groups.vertical, 1, a, b);
    if (!groups.crossed.empty()) clearingBlocks(groups.crossed, 2, a, b);
    doClear(a < 0);
    return true;
}

bool GameScene::addWillClear(int cell) {
    if (!move.willClear.insert(cell).second) return false;
    _willClearJournal.push_back(cell);
    return true;
}

void GameScene::checkWillClear(int cell) {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size())) return;
    if (!addWillClear(cell)) return;
    const GameElement* piece = board.blocks[cell].element;
    if (piece == nullptr || !isFishElement(piece->getElementType())) return;
    const int status = piece->getElementStatus();
    if (status >= FishStatus::RowLine && status <= FishStatus::Bomb) specialWillClear(status, cell);
}

void GameScene::resetForClear(bool keep) {
    move.willClear.clear();
    _willClearJournal.clear();
    dropNewSpecials();
    move.sadClears.clear();
    move.colourBombColours.clear();
    if (keep) return;
    turn.boostedFish.clear();
    turn.actedElements.clear();
    move.comboCount = 0;
    turn.venomCleared = false;
}
