// Reshuffling a board that has no move left: one kind is laid out so that a
// single swap lines it up, the rest of the movable pieces are shuffled.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInterval.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kFlyTime = 0.25f;

}  // namespace

bool GameScene::isRefreshMovable(int index) const {
    const GameElement* piece = board.blocks[index].element;
    if (!board.blocks[index].enabled || piece == nullptr) return false;
    const ElementType kind = piece->getElementType();
    const bool movable = (isFishElement(kind) && piece->getElementStatus() != FishStatus::Iced) || kind == Hedgehog;
    return movable && isBlockIndexEnable(index);
}

int GameScene::binomialDraw(int trials) {
    // Each trial is one output of the engine in its lower half: exactly even
    // odds over its range 1 .. 2^31 - 2.
    constexpr std::minstd_rand::result_type half = 1073741823u;
    int successes = 0;
    for (int i = 0; i < trials; ++i)
        if (board.random() <= half) ++successes;
    return successes;
}

void GameScene::blockRefresh(bool announce) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);

    std::vector<int> movable;
    std::map<ElementType, std::vector<int>> byKind;
    for (const Block& block : board.blocks) {
        if (!isRefreshMovable(block.index)) continue;
        movable.push_back(block.index);
        byKind[block.element->getElementType()].push_back(block.index);
    }
    const auto isMovable = [&movable](int cell) { return std::find(movable.begin(), movable.end(), cell) != movable.end(); };

    // Three cells in a line that can take a piece each.
    const auto usable = [&](int cell) {
        const Block& block = board.blocks[cell];
        if (!block.enabled) return false;
        return block.element == nullptr ? !isBlockClosedDoor(block) : isMovable(cell);
    };
    std::vector<std::array<int, 3>> windows;
    for (const Block& block : board.blocks) {
        if (!block.enabled) continue;
        const int p = block.index;
        if (block.row + 2 < height && usable(p + 2 * width) && usable(p + width) && usable(p))
            windows.push_back({p + 2 * width, p + width, p});
        if (block.col + 2 < width && usable(p + 2) && usable(p + 1) && usable(p)) windows.push_back({p + 2, p + 1, p});
    }
    std::vector<ElementType> kinds;
    for (const auto& [kind, cells] : byKind)
        if (cells.size() >= 3) kinds.push_back(kind);
    if (windows.empty() || kinds.empty()) {
        refreshImpossible();
        return;
    }

    const ElementType kind = kinds[static_cast<std::size_t>(randomInt(0, static_cast<int>(kinds.size()) - 1))];
    const std::array<int, 3> window = windows[static_cast<std::size_t>(binomialDraw(static_cast<int>(windows.size()) - 1))];
    const auto inWindow = [&window](int cell) { return std::find(window.begin(), window.end(), cell) != window.end(); };
    const auto forget = [&movable](int cell) { movable.erase(std::remove(movable.begin(), movable.end(), cell), movable.end()); };
    std::vector<int> involved(movable);
    for (int cell : window)
        if (!isMovable(cell)) involved.push_back(cell);

    // Fill the window: its i-th cell exchanges pieces with the i-th cell of the
    // chosen kind's list. A listed cell inside the window can hand a piece of
    // another kind back into a window cell filled before it; the window then
    // holds no line, no swap is sure to make one, and the board may be left
    // without a move. Only in that case the exchanges are undone and the
    // window is filled so that no piece of the kind leaves it: a window cell
    // holding the kind keeps its piece, and the others fetch one from a listed
    // cell outside the window.
    const std::vector<int>& listed = byKind[kind];
    for (std::size_t i = 0; i < window.size(); ++i) exchangePieces(window[i], listed[i]);
    const auto holdsKind = [this, kind](int cell) {
        const GameElement* piece = board.blocks[cell].element;
        return piece != nullptr && piece->getElementType() == kind;
    };
    if (!std::all_of(window.begin(), window.end(), holdsKind)) {
        for (std::size_t i = window.size(); i-- > 0;) exchangePieces(window[i], listed[i]);
        std::vector<int> sources;
        for (int cell : listed)
            if (!inWindow(cell)) sources.push_back(cell);
        std::size_t next = 0;
        for (int cell : window)
            if (!holdsKind(cell)) exchangePieces(cell, sources[next++]);
    }
    for (int cell : window) forget(cell);

    // Break the line again with the first neighbour of another kind, so that
    // exactly one swap restores it.
    bool broken = false;
    for (int cell : window) {
        const Block& block = board.blocks[cell];
        const int neighbours[4] = {block.col >= 1 ? cell - 1 : -1, block.col < width - 1 ? cell + 1 : -1,
                                   block.row >= 1 ? cell - width : -1, block.row < height - 1 ? cell + width : -1};
        for (int n : neighbours) {
            if (n < 0 || inWindow(n) || !isMovable(n) || !isRefreshMovable(n)) continue;
            if (board.blocks[n].element->getElementType() == kind) continue;
            forget(n);
            exchangePieces(cell, n);
            broken = true;
            break;
        }
        if (broken) break;
    }

    // Shuffle the rest.
    std::vector<GameElement*> pieces;
    for (int cell : movable) pieces.push_back(board.blocks[cell].element);
    std::vector<int> cells(movable);
    shuffleCells(cells);
    for (std::size_t i = 0; i < cells.size(); ++i) board.blocks[cells[i]].element = pieces[i];

    for (int cell : involved) {
        GameElement* piece = board.blocks[cell].element;
        if (piece == nullptr) continue;
        piece->runAction(engine::Sequence::create(engine::MoveTo::create(kFlyTime, board.boardCenter),
                                                  engine::MoveTo::create(kFlyTime, board.blocks[cell].position)));
    }

    if (announce) AssistantUtils::showMsg(VeskoLibrary::LocalLanguage::localizedString("NeedRefresh"), 1.5f);
    VeskoAudioEngine::getInstance()->playEffect("p_shuffle", 1.f);
    clearOver(true);
}

void GameScene::refreshImpossible() {
    // No kind can be laid out for a move: the level is lost, with no revive
    // offer (the loss plays "fail" and opens the level's start window).
    AssistantUtils::showMsg(VeskoLibrary::LocalLanguage::localizedString("CannotRefreshOver"), 3.f,
                            [this] { gameOver(); });
}
