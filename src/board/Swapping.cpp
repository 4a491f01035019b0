// The swap of two neighbouring pieces: the animation, the bump against a wall,
// the landing decision and the swap back when nothing lines up.
#include <utility>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kSwapTime = 0.16666667f;
constexpr float kBumpTime = 0.375f;

}  // namespace

void GameScene::swapBlock(int from, int to) {
    move.busy = true;
    resetForClear(false);
    const int target = from == move.selectedIndex ? to : from;
    deselectBlock();

    GameElement* pieceA = board.blocks[from].element;
    GameElement* pieceB = board.blocks[to].element;
    const engine::Vec2 posA = board.blocks[from].position;
    const engine::Vec2 posB = board.blocks[to].position;

    if (props.forceMode || isCanSwap(from, to)) {
        VeskoAudioEngine::getInstance()->playEffect("swap", 1.f);
        layers.elementLayer->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::TargetedAction::create(pieceA, engine::MoveTo::create(kSwapTime, posB)),
                                  engine::TargetedAction::create(pieceB, engine::MoveTo::create(kSwapTime, posA))),
            engine::CallFunc::create([this, from, to, target] { landSwap(from, to, target); })));
        return;
    }

    // A wall stands between them: both pieces lean towards each other and
    // spring back; the move does not count.
    VeskoAudioEngine::getInstance()->playEffect("unswap", 1.f);
    const engine::Vec2 middle = (posA + posB) * 0.5f;
    const auto bump = [middle](const engine::Vec2& home) {
        return engine::Sequence::create(engine::EaseBackOut::create(engine::MoveTo::create(kBumpTime, middle)),
                                        engine::EaseBackIn::create(engine::MoveTo::create(kBumpTime, home)));
    };
    layers.elementLayer->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::TargetedAction::create(pieceA, bump(posA)),
                              engine::TargetedAction::create(pieceB, bump(posB))),
        engine::CallFunc::create([this] { move.busy = false; })));
}

void GameScene::exchangePieces(int a, int b) { std::swap(board.blocks[a].element, board.blocks[b].element); }

void GameScene::landSwap(int a, int b, int target) {
    exchangePieces(a, b);
    if (swapSpecialCombination(a, b, target)) {
        completeMove();
        return;
    }

    for (int cell : {a, b}) {
        GameElement* piece = board.blocks[cell].element;
        if (piece != nullptr && piece->getElementType() == Butterfly) turn.actedElements.push_back(piece);
    }
    if (clearCheck(a, b)) {
        completeMove();
        return;
    }
    if (props.forceMode) {
        // A forced swap stands without a line.
        clearOver(true);
        completeMove();
        return;
    }

    // Nothing lines up: the pieces go back and the move does not count.
    GameElement* pieceA = board.blocks[a].element;
    GameElement* pieceB = board.blocks[b].element;
    layers.elementLayer->runAction(engine::Sequence::create(
        engine::Spawn::create(
            engine::TargetedAction::create(pieceA, engine::MoveTo::create(kSwapTime, board.blocks[b].position)),
            engine::TargetedAction::create(pieceB, engine::MoveTo::create(kSwapTime, board.blocks[a].position))),
        engine::CallFunc::create([this, a, b] {
            exchangePieces(a, b);
            move.busy = false;
        })));
}

void GameScene::completeMove() {
    if (props.forceMode) {
        // The force prop is used up by this move, which costs nothing.
        props.forceMode = false;
    } else {
        changeGameSteps(-1);
    }
    unschedule(kAutoTipsKey);
}
