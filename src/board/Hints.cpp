// Handing the next move to the player: the best move still possible, the
// praise word for the move just finished, the repeating hint and the in-level
// red envelope (offerEnvelope, FloatingEnvelope.cpp).
#include <array>
#include <cstdio>
#include <vector>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kTipsInterval = 5.f;
constexpr float kTipsFade = 0.25f;
constexpr int kTipsOrder = 9;
constexpr float kPraiseStep = 0.125f;

// The most cells a hint can hold on any board: two full lines through one cell.
constexpr std::size_t kMaxHint = 64;

// Collects cells in a fixed array, so the search allocates nothing per swap tried. Cells past
// kMaxHint are dropped silently.
struct Candidate {
    std::array<int, kMaxHint> cells{};
    std::size_t size = 0;
    void push(int cell) {
        if (size < kMaxHint) cells[size++] = cell;
    }
};

}  // namespace

// Tries each allowed swap without changing the board: the piece of b is imagined at a, and the
// lines it would form there are counted. A pair of combining specials is returned at once, ahead
// of longer lines; otherwise the largest result wins. An empty set means that no move is left.
std::unordered_set<int> GameScene::findHintSet() const {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const int count = static_cast<int>(board.blocks.size());
    Candidate best;
    Candidate axis;
    Candidate current;

    // Per cell, asked once (every cell is looked at from up to four sides):
    // whether the player may pick its piece, and which pieces it lines up with
    // (-1 none; fish by colour, hedgehogs by stage).
    std::vector<char> pickable(board.blocks.size());
    std::vector<int> lineKey(board.blocks.size());
    for (int cell = 0; cell < count; ++cell) {
        pickable[cell] = isBlockIndexEnable(cell);
        const Block& block = board.blocks[cell];
        if (!isMatchable(block)) {
            lineKey[cell] = -1;
            continue;
        }
        const ElementType kind = block.element->getElementType();
        // The offset keeps hedgehog stages apart from the fish kinds: stage 2 becomes 102, not 2.
        lineKey[cell] = kind == Hedgehog ? 100 + block.element->getElementStatus() : kind;
    }
    const bool anyWall = !board.walls.empty();

    // Each neighbouring pair comes up twice, once from either side, because one pass tests just
    // the piece that moves from b to a.
    for (int a = 0; a < count; ++a) {
        if (!pickable[a]) continue;
        const int row = a / width;
        const int col = a % width;
        // The edge tests keep a step from wrapping into another row: at width 9, cell 8 ends row 0
        // and cell 9 begins row 1.
        const int neighbours[4] = {col < width - 1 ? a + 1 : -1, row < height - 1 ? a + width : -1,
                                   col >= 1 ? a - 1 : -1, row >= 1 ? a - width : -1};
        const GameElement* pieceA = board.blocks[a].element;
        for (int b : neighbours) {
            if (b < 0 || !pickable[b] || (anyWall && !isCanSwap(a, b))) continue;
            const GameElement* pieceB = board.blocks[b].element;
            const bool bothFish = isFishElement(pieceA->getElementType()) && isFishElement(pieceB->getElementType());
            if (bothFish) {
                const int sa = pieceA->getElementStatus();
                const int sb = pieceB->getElementStatus();
                // Colour bombs are left out here because the test below gives them a wider rule:
                // they combine with plain fish too.
                const auto special = [](int s) {
                    return s == FishStatus::RowLine || s == FishStatus::ColumnLine || s == FishStatus::Bomb;
                };
                // A colour bomb swapped with an iced fish is an ordinary swap and
                // lines nothing up, so that pair is no combination.
                const bool colourBomb = (sa == FishStatus::ColorBomb && sb != FishStatus::Iced) ||
                                        (sb == FishStatus::ColorBomb && sa != FishStatus::Iced);
                if (colourBomb || (special(sa) && special(sb))) return {a, b};
            }
            // Swapping two pieces of the same kind would put the same colour back at a, so no new
            // line is looked for.
            if (pieceA->getElementType() == pieceB->getElementType()) continue;
            // The piece of B must be able to line up at all.
            const ElementType kindB = pieceB->getElementType();
            if (isFishElement(kindB)) {
                const int sb = pieceB->getElementStatus();
                if (sb == FishStatus::ColorBomb || sb == FishStatus::Iced) continue;
            } else if (kindB != Hedgehog) {
                continue;
            }
            // Must be built in the same way as lineKey, or the comparison in the walk would fail.
            const int keyB = kindB == Hedgehog ? 100 + pieceB->getElementStatus() : kindB;

            current.size = 0;
            for (int horizontal = 1; horizontal >= 0; --horizontal) {
                axis.size = 0;
                // Forward (right or up), then backward (left or down).
                for (int direction = 1; direction >= -1; direction -= 2) {
                    int r = row;
                    int c = col;
                    for (;;) {
                        if (horizontal) c += direction; else r += direction;
                        if (r < 0 || r >= height || c < 0 || c >= width) break;
                        const int cell = a + (horizontal ? (c - col) : (r - row) * width);
                        // The walk stops at b, because its piece has been moved to a; going on
                        // would count that piece twice.
                        if (cell == b || lineKey[cell] != keyB) break;
                        axis.push(cell);
                    }
                }
                // The axis holds the neighbours without the moved piece, hence the 1: two
                // neighbours make a line of three. Each axis must reach three alone, so one cell
                // to the left and one above give nothing.
                if (axis.size + 1 >= 3)
                    for (std::size_t i = 0; i < axis.size; ++i) current.push(axis.cells[i]);
            }
            if (current.size == 0) continue;
            // Two cells across and two upwards make four, and the moved piece makes five. Cell a
            // itself is not part of the hint.
            current.push(b);  // the moved piece, counted at the cell it comes from
            // Of equally large hints the first one found stays.
            if (current.size > best.size) best = current;
        }
    }
    return std::unordered_set<int>(best.cells.begin(), best.cells.begin() + static_cast<long>(best.size));
}

void GameScene::autoTipsCheck() {
    std::unordered_set<int> hint = board.blocks.empty() ? std::unordered_set<int>() : findHintSet();
    if (hint.empty()) {
        blockRefresh(true);
        return;
    }
    showPraise(move.comboCount);

    move.hintSet = hint;
    // Drops the timer of the previous move, so the five seconds start afresh and the old cells are
    // not shown again.
    unschedule(kAutoTipsKey);
    schedule([this, hint](float) { showHints(hint); }, kTipsInterval, kAutoTipsKey);

    offerEnvelope();

    resetForClear(false);
    move.busy = false;
}

// The timer repeats while a move is running too, so the busy test keeps prompts off a board that
// is changing.
void GameScene::showHints(const std::unordered_set<int>& cells) {
    if (move.busy) return;
    for (int cell : cells) {
        engine::Sprite* prompt = engine::Sprite::createWithSpriteFrameName("game-fish-prompt.png");
        prompt->setPosition(board.blocks[cell].position);
        prompt->setOpacity(0);
        auto pulse = engine::Sequence::create(engine::FadeIn::create(kTipsFade), engine::FadeOut::create(kTipsFade));
        // Two pulses of half a second take one second, so the prompts are gone before the timer
        // fires again.
        prompt->runAction(engine::Sequence::create(engine::Repeat::create(pulse, 2), engine::RemoveSelf::create()));
        layers.boardLayer->addChild(prompt, kTipsOrder);
    }
    VeskoAudioEngine::getInstance()->playEffect("tips", 1.f);
}

// The limits are tested from the top down, so 8 combos reach the branch for 7. Fewer than 3 give
// neither word nor sound.
void GameScene::showPraise(int combos) {
    const char* sound = nullptr;
    const char* word = nullptr;
    if (combos >= 11) {
        sound = "v_unbelievable";
        word = "game-word-un.png";
    } else if (combos >= 9) {
        sound = "v_amazing";
        word = "game-word-am.png";
    } else if (combos >= 7) {
        sound = "v_excellent";
        word = "game-word-ex.png";
    } else if (combos >= 5) {
        sound = "v_great";
        word = "game-word-great.png";
    } else if (combos >= 3) {
        sound = "v_good";
        word = "game-word-good.png";
    } else {
        return;
    }
    VeskoAudioEngine::getInstance()->playEffect(sound, 1.f);
    // A word still on screen from the last move is taken away first, so two never overlap.
    removeChildByName(kPraiseName);
    engine::Sprite* praise = engine::Sprite::createWithSpriteFrameName(word);
    praise->setName(kPraiseName);
    // The centre is given in the board layer's coordinates, but the word is a child of the scene,
    // so it is converted by way of world space.
    praise->setPosition(convertToNodeSpace(layers.boardLayer->convertToWorldSpace(board.boardCenter)));
    praise->setScale(0.3f);
    // Five steps of 0.125 seconds, 0.625 in all; the last one grows the word while it fades to a
    // fifth of full opacity.
    praise->runAction(engine::Sequence::create(
        engine::ScaleTo::create(kPraiseStep, 2.1f, 1.3f), engine::ScaleTo::create(kPraiseStep, 1.5f, 1.9f),
        engine::ScaleTo::create(kPraiseStep, 1.7f), engine::DelayTime::create(kPraiseStep),
        engine::Spawn::create(engine::ScaleTo::create(kPraiseStep, 3.f), engine::FadeTo::create(kPraiseStep, 51)),
        engine::RemoveSelf::create()));
    addChild(praise);
}
