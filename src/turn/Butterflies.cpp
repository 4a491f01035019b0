// Butterflies fly up one cell per obstacle turn, trading places with the piece
// above; one that starts its turn in the top row escapes to the catcher and the
// level is lost. A butterfly moved during the move (swapped, or fallen while the
// board settled) rests in that move's turn.
#include <algorithm>
#include <utility>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace {

constexpr float kFlight = 1.f / 6.f;
constexpr float kCaptureStep = 1.f / 12.f;

}  // namespace

bool GameScene::moveButterflies(const std::vector<int>& cells) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    bool acted = false;
    std::vector<std::pair<GameElement*, int>> moves;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        Block& block = board.blocks[*it];
        GameElement* butterfly = block.element;
        if (butterfly == nullptr || butterfly->getElementType() != Butterfly) continue;
        if (std::find(turn.actedElements.begin(), turn.actedElements.end(), butterfly) != turn.actedElements.end()) continue;
        if (block.row == height - 1) {
            butterflyEscape(butterfly);
            continue;
        }
        Block& above = board.blocks[block.index + width];
        if (!isCanForFull(above) || above.element->getElementType() == Butterfly) continue;
        std::swap(block.element, above.element);
        moves.emplace_back(above.element, above.index);
        moves.emplace_back(block.element, block.index);
        acted = true;
    }
    // A piece traded twice in one turn (two butterflies one above the other pass
    // the same fish down) flies once, straight to the cell where it ends.
    std::vector<std::pair<GameElement*, int>> flights;
    for (const auto& [piece, cell] : moves) {
        auto known = std::find_if(flights.begin(), flights.end(), [p = piece](const auto& f) { return f.first == p; });
        if (known != flights.end()) {
            known->second = cell;
        } else {
            flights.emplace_back(piece, cell);
        }
    }
    for (const auto& [piece, cell] : flights) piece->runAction(engine::MoveTo::create(kFlight, board.blocks[cell].position));
    return acted;
}

void GameScene::butterflyEscape(GameElement* butterfly) {
    const engine::RefPtr<GameElement> keep(butterfly);
    unschedule(kButterflyEscapeKey);
    schedule(
        [this, keep](float) {
            // The capture waits until the move is resolved.
            if (move.busy) return;
            move.busy = true;
            GameScene* scene = this;
            const engine::RefPtr<GameElement> escaped = keep;
            scene->unschedule(kButterflyEscapeKey);
            scene->playButterflyCapture(escaped.get());
        },
        kButterflyEscapeKey);
}

void GameScene::playButterflyCapture(GameElement* butterfly) {
    // "fail" and the level-start panel of this level; no revive is offered.
    const auto lose = [this] {
        flow.levelOutcome = LevelOutcome::ButterflyEscaped;
        gameOver();
    };
    engine::Node* catcher = board.butterflyCatcher;
    if (catcher == nullptr || catcher->getParent() == nullptr || butterfly->getParent() == nullptr) {
        lose();
        return;
    }
    catcher->stopAllActions();
    // Everything in the catcher's parent space.
    engine::Node* space = catcher->getParent();
    engine::Node* home = butterfly->getParent();
    const engine::Vec2 b = space->convertToNodeSpace(home->convertToWorldSpace(butterfly->getPosition()));
    const engine::Vec2 c = catcher->getPosition();
    const float halfButterfly = butterfly->getContentSize().width * butterfly->getScaleX() * 0.5f;
    const float catcherWidth = catcher->getContentSize().width * catcher->getScaleX();
    const bool fromLeft = c.x < b.x;
    const float edge = catcherWidth * (fromLeft ? -0.5f : 0.5f);
    const engine::Vec2 reach((fromLeft ? b.x - halfButterfly : b.x + halfButterfly) + edge, c.y);

    // The caught butterfly is no longer a piece of the board: it leaves its cell
    // and flies on in the catcher's layer (the board's layers share one
    // placement), just behind the catcher, until it is gone.
    const engine::RefPtr<GameElement> caught(butterfly);
    for (Block& block : board.blocks)
        if (block.element == butterfly) block.element = nullptr;
    forgetElement(butterfly);
    butterfly->removeFromParent();
    butterfly->setPosition(b);
    space->addChild(butterfly, catcher->getLocalZOrder() - 1);

    catcher->runAction(engine::Sequence::create(
        engine::MoveTo::create(kCaptureStep, reach),
        engine::Spawn::create(engine::TargetedAction::create(butterfly, engine::ScaleTo::create(kCaptureStep, 0.f)),
                              engine::MoveTo::create(2 * kCaptureStep, engine::Vec2(b.x, c.y))),
        engine::CallFunc::create([lose, caught] {
            caught->removeFromParent();
            lose();
        })));
    butterfly->runAction(engine::MoveTo::create(kCaptureStep, engine::Vec2(b.x, c.y)));
}
