// The fall phase: grown pieces leave, pieces fall straight, slide diagonally
// round obstacles and pass through portals, new pieces enter from the top row;
// then every piece plays its moves at once (FallMotion).
#include <algorithm>

#include "board/FallMotion.h"
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kOneCell = 0.083333336f;

bool isGrown(const GameElement* piece) {
    const ElementType kind = piece->getElementType();
    const int status = piece->getElementStatus();
    return ((kind == Hedgehog || kind == TortoiseEgg) && status == 2) || (kind == HermitCrab && status == 3);
}

}  // namespace

void GameScene::collectGrownPieces() {
    for (Block& block : board.blocks) {
        if (!block.enabled || block.element == nullptr || !isGrown(block.element)) continue;
        GameElement* piece = block.element;
        block.element = nullptr;
        realizeTarget(piece, false);
        iceOrSnailWayClear(block.subElements);
    }
}

GameScene::FallScript& GameScene::scriptAt(int cell, GameElement* piece) {
    int& index = _scriptAtCell[static_cast<std::size_t>(cell)];
    if (index < 0) {
        index = static_cast<int>(move.fallScripts.size());
        move.fallScripts.push_back(FallScript{piece, {}});
        std::vector<FallStep>& steps = move.fallScripts.back().steps;
        if (!_spareSteps.empty()) {
            steps = std::move(_spareSteps.back());
            _spareSteps.pop_back();
        } else {
            steps.reserve(static_cast<std::size_t>(board.mapSize.height) + 1);
        }
    }
    return move.fallScripts[static_cast<std::size_t>(index)];
}

void GameScene::computeFall() {
    // The step lists of the last phase are kept for this one.
    for (FallScript& script : move.fallScripts) {
        script.steps.clear();
        _spareSteps.push_back(std::move(script.steps));
    }
    move.fallScripts.clear();
    _scriptAtCell.assign(board.blocks.size(), -1);
    _portalExits.clear();
    _columnSpawns.assign(static_cast<std::size_t>(board.mapSize.width), 0);
    readLayerFlags();
    // A sweep visits only the cells whose outcome may differ from their last
    // visit: those a change touched since (see touchCell) and those whose last
    // visit drew from `random`, which draw again on every visit. Any other cell
    // would again leave everything as it is, without a draw.
    _fallPending.assign(board.blocks.size(), 1);
    bool changed = true;
    while (changed) {
        changed = false;
        for (int index = static_cast<int>(board.blocks.size()) - 1; index >= 0; --index) {
            uint8_t& pending = _fallPending[static_cast<std::size_t>(index)];
            if (!pending) continue;
            pending = 0;
            if (sweepCell(board.blocks[static_cast<std::size_t>(index)])) changed = true;
        }
    }
    _layerFlags.clear();
}

// The cell's piece came or went: every cell whose visit reads this cell is
// visited again. Those are the cell itself, the cell above it (its piece may
// fall here), the two diagonally above (they may slide here), the entry mouth
// whose piece may jump here, and the cells whose look for a supply reaches
// this cell (see touchSuppliers).
void GameScene::touchCell(int cell) {
    const auto onBoard = [this](int index) { return index >= 0 && index < static_cast<int>(board.blocks.size()); };
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const int col = cell % width;
    _fallPending[static_cast<std::size_t>(cell)] = 1;
    if (cell / width < height - 1) {
        const int above = cell + width;
        _fallPending[static_cast<std::size_t>(above)] = 1;
        if (col > 0) _fallPending[static_cast<std::size_t>(above - 1)] = 1;
        if (col < width - 1) _fallPending[static_cast<std::size_t>(above + 1)] = 1;
    }
    if (isPortalExit(board.blocks[static_cast<std::size_t>(cell)]))
        for (const auto& [group, mouths] : board.channels) {
            const auto exit = mouths.find(ChannelType::Out);
            const auto entry = mouths.find(ChannelType::In);
            if (exit != mouths.end() && exit->second == cell && entry != mouths.end() && onBoard(entry->second))
                _fallPending[static_cast<std::size_t>(entry->second)] = 1;
        }
    touchSuppliers(cell, static_cast<int>(board.channels.size()));
}

// A cell asks whether the cells beside it can pass a piece down; that look
// goes up an empty run of the column and, from an exit mouth, on to the run
// above its entry mouth. So the cells beside this one, and beside the empty
// run below it, read it; and so do those that reach it through a portal whose
// entry mouth lies on that run (`portals` bounds the jumps: a chain of
// portals that comes round again reaches no new cell).
void GameScene::touchSuppliers(int cell, int portals) {
    const auto onBoard = [this](int index) { return index >= 0 && index < static_cast<int>(board.blocks.size()); };
    const int width = static_cast<int>(board.mapSize.width);
    const int col = cell % width;
    for (int supplied = cell;;) {
        if (col > 0) _fallPending[static_cast<std::size_t>(supplied - 1)] = 1;
        if (col < width - 1) _fallPending[static_cast<std::size_t>(supplied + 1)] = 1;
        if (portals > 0 && isPortalEntry(board.blocks[static_cast<std::size_t>(supplied)]))
            for (const auto& [group, mouths] : board.channels) {
                const auto entry = mouths.find(ChannelType::In);
                const auto exit = mouths.find(ChannelType::Out);
                if (entry != mouths.end() && entry->second == supplied && exit != mouths.end() &&
                    onBoard(exit->second))
                    touchSuppliers(exit->second, portals - 1);
            }
        supplied -= width;
        if (supplied < 0) break;
        const Block& below = board.blocks[static_cast<std::size_t>(supplied)];
        if (!below.enabled || below.element != nullptr) break;
    }
}

bool GameScene::sweepCell(Block& block) {
    if (!block.enabled) return false;
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    GameElement* piece = block.element;

    if (piece == nullptr) {
        if (block.row != height - 1 || isPortalExit(block)) return false;
        GameElement* added = createRefillPiece(block);
        added->setPosition(block.position);
        added->setScale(0.f);
        layers.elementLayer->addChild(added);
        block.element = added;
        int& spawned = _columnSpawns[static_cast<std::size_t>(block.col)];
        scriptAt(block.index, added).steps.push_back(FallStep{FallStep::Kind::Appear, block.index, spawned * kOneCell});
        ++spawned;
        touchCell(block.index);
        return true;
    }

    if (!isCanForFull(block)) return false;
    int target = -1;
    FallStep::Kind how = FallStep::Kind::Move;
    if (isPortalEntry(block)) {
        // A piece on an entry mouth leaves only through the portal, once.
        const std::pair<GameElement*, int> passage(piece, block.index);
        if (std::find(_portalExits.begin(), _portalExits.end(), passage) != _portalExits.end()) return false;
        const int exit = portalPartner(block.index, ChannelType::In);
        if (exit < 0 || !isCanAutoMoveTo(block.index, exit, true)) return false;
        target = exit;
        how = FallStep::Kind::Portal;
        _portalExits.push_back(passage);
    } else {
        if (block.row == 0) return false;
        const int below = block.index - width;
        if (isCanAutoMoveTo(block.index, below, false)) {
            target = below;
        } else {
            // Slide diagonally only into a cell that its own column cannot fill.
            int candidates[2];
            int count = 0;
            if (block.col > 0 && !isNearbyCanForFull(block.index - 1)) candidates[count++] = below - 1;
            // Alone, the right side matters only when the piece could take it.
            if (block.col < width - 1 && (count == 1 || isCanAutoMoveTo(block.index, below + 1, false)) &&
                !isNearbyCanForFull(block.index + 1))
                candidates[count++] = below + 1;
            // The shuffle of two: one draw decides the order.
            if (count == 2) {
                if (randomInt(0, 1) == 1) std::swap(candidates[0], candidates[1]);
                _fallPending[static_cast<std::size_t>(block.index)] = 1;
            }
            for (int i = 0; i < count && target < 0; ++i)
                if (isCanAutoMoveTo(block.index, candidates[i], false)) target = candidates[i];
        }
        if (target < 0) return false;
    }

    scriptAt(block.index, piece).steps.push_back(FallStep{how, target, 0.f});
    _scriptAtCell[static_cast<std::size_t>(target)] = _scriptAtCell[static_cast<std::size_t>(block.index)];
    _scriptAtCell[static_cast<std::size_t>(block.index)] = -1;
    board.blocks[static_cast<std::size_t>(target)].element = piece;
    block.element = nullptr;
    touchCell(target);
    touchCell(block.index);
    return true;
}

void GameScene::runFall(const std::function<void()>& then) {
    FallMotion* motion = FallMotion::create([] { VeskoAudioEngine::getInstance()->playEffectOneByOne("full", 1.0f); },
                                            [then] {
                                                if (then) then();
                                            });
    for (const FallScript& script : move.fallScripts) {
        motion->addPiece(script.piece);
        for (const FallStep& step : script.steps) {
            const engine::Vec2 centre = board.blocks[step.cell].position;
            switch (step.kind) {
                case FallStep::Kind::Move:
                    motion->moveTo(kOneCell, centre);
                    break;
                case FallStep::Kind::Portal:
                    motion->hide();
                    motion->moveTo(kOneCell, centre);
                    motion->show();
                    break;
                case FallStep::Kind::Appear:
                    motion->wait(step.delay);
                    motion->scaleTo(kOneCell, 1.f);
                    break;
            }
        }
        motion->land();
        if (script.piece->getElementType() == Butterfly) turn.actedElements.push_back(script.piece);
    }
    layers.elementLayer->runAction(motion);
}

void GameScene::fallPhase(const std::function<void()>& then) {
    collectGrownPieces();
    computeFall();
    runFall(then);
}
