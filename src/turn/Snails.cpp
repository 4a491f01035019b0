// Snails crawl along their trails over the cells that clears have lit; a fast
// snail runs its whole trail. Whatever stands on a crawled cell is collected,
// and a snail that reaches its trail's end is collected itself and a new one
// starts at the trail's first cell.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "services/CommonUtils.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kCrawlStep = 1.f / 12.f;
constexpr int kSnailWayLit = 1;

bool hasLayer(const GameScene::Block& block, ElementType kind, int status) {
    return std::any_of(block.subElements.begin(), block.subElements.end(), [kind, status](GameElement* layer) {
        return layer->getElementType() == kind && layer->getElementStatus() == status;
    });
}

// One snail's plan. `crawl` holds the cells ahead in trail order without its own cell, and an
// empty one means the snail stays. `respawn` is set only together with a crawl.
struct SnailRun {
    int cell = 0;
    bool fast = false;
    int position = 0;  // place of the snail on its trail
    std::vector<int> crawl;
    bool reachesEnd = false;
    int respawn = -1;
};

}  // namespace

void GameScene::darkenSnailWays() {
    for (const std::vector<int>& trail : board.snailWays) {
        for (int cell : trail) {
            for (GameElement* layer : board.blocks[cell].subElements) {
                if (layer->getElementType() == SnailWay && layer->getElementStatus() == kSnailWayLit) {
                    layer->setElementStatus(0, false, 0);
                    break;
                }
            }
        }
    }
}

// Returns true when a snail set off; resolveMove then stops its step there. Snails behind a closed
// door take no part.
bool GameScene::crawlSnails() {
    std::vector<SnailRun> snails;
    for (const Block& block : board.blocks) {
        if (block.element == nullptr || block.element->getElementType() != Snail || isBlockClosedDoor(block)) continue;
        SnailRun run;
        run.cell = block.index;
        run.fast = block.element->getElementStatus() == 1;
        snails.push_back(run);
    }
    if (snails.empty()) return false;
    turn.snailMoved = false;

    for (SnailRun& snail : snails) {
        // A cell may lie on several trails: the first one that lets the snail advance is used, and
        // one that is blocked at once is passed over.
        for (const std::vector<int>& trail : board.snailWays) {
            auto at = std::find(trail.begin(), trail.end(), snail.cell);
            if (at == trail.end()) continue;
            std::vector<int> crawl;
            for (auto next = at + 1; next != trail.end(); ++next) {
                const Block& block = board.blocks[*next];
                if (block.element != nullptr && block.element->getElementType() == Butterfly) break;
                // A slow snail needs each next cell lit and without a closed door; a fast one
                // ignores both and is stopped only by a butterfly. On trail 10, 11, 12, 13 with 11
                // and 12 lit, a slow snail on 10 gets 11, 12 and a fast one gets 11, 12, 13.
                if (!snail.fast && (!hasLayer(block, SnailWay, kSnailWayLit) || isBlockClosedDoor(block))) break;
                crawl.push_back(*next);
            }
            if (crawl.empty()) continue;
            snail.position = static_cast<int>(at - trail.begin());
            snail.reachesEnd = crawl.back() == trail.back();
            snail.respawn = trail.front();
            snail.crawl = std::move(crawl);
            break;
        }
    }

    // A snail never ends on a cell where another snail stays. The snails furthest
    // along their trails settle first, so a snail behind stops short of them.
    std::vector<int> staying;
    for (const SnailRun& snail : snails)
        if (snail.crawl.empty()) staying.push_back(snail.cell);
    std::vector<SnailRun*> order;
    // Snails that reach the end are left out, as they leave the board there and hold no cell.
    for (SnailRun& snail : snails)
        if (!snail.crawl.empty() && !snail.reachesEnd) order.push_back(&snail);
    std::stable_sort(order.begin(), order.end(),
                     [](const SnailRun* a, const SnailRun* b) { return a->position > b->position; });
    for (SnailRun* snail : order) {
        // Only the last cell is tested, so a snail may pass another but not stop on it. With one
        // staying on 12, a plan of 11, 12 shrinks to 11; with one on 11 as well it shrinks to
        // nothing.
        while (!snail->crawl.empty() &&
               std::find(staying.begin(), staying.end(), snail->crawl.back()) != staying.end())
            snail->crawl.pop_back();
        // A snail left without a plan holds its own cell, and those behind it must respect that.
        staying.push_back(snail->crawl.empty() ? snail->cell : snail->crawl.back());
    }

    for (const SnailRun& snail : snails) {
        if (snail.crawl.empty()) continue;
        turn.snailMoved = true;
        runSnailCrawl(snail.cell, snail.crawl, snail.fast, snail.reachesEnd, snail.respawn);
    }
    if (!turn.snailMoved) return false;
    VeskoAudioEngine::getInstance()->playEffect("snailmove", 0.5f);
    clearOver(false);
    return true;
}

// Expects a snail on `from` and a non-empty crawl. The cells are emptied one by one as the crawler
// arrives, not in advance.
void GameScene::runSnailCrawl(int from, const std::vector<int>& crawl, bool fast, bool reachesEnd, int respawn) {
    GameElement* snail = board.blocks[from].element;
    snail->setVisible(false);

    // The crawler: the snail's body and its turning shell, on the way for the crawl.
    engine::Node* crawler = engine::Node::create();
    crawler->setPosition(snail->getPosition());
    engine::Sprite* body = engine::Sprite::create();
    body->runAction(engine::RepeatForever::create(
        VeskoLibrary::CommonUtils::createFSAnimate("game-fish-conch4", 6, kCrawlStep, false)));
    if (fast) body->setColor(engine::Color3B(255, 255, 128));
    crawler->addChild(body);
    engine::Sprite* shell =
        engine::Sprite::createWithSpriteFrameName(fast ? "game-fish-conchsuper.png" : "game-fish-conch4.png");
    shell->runAction(engine::RepeatForever::create(engine::RotateBy::create(fast ? 0.5f : 1.f, 360.f)));
    crawler->addChild(shell);
    layers.elementLayer->addChild(crawler, 1);

    std::vector<engine::FiniteTimeAction*> steps;
    for (int cell : crawl) {
        steps.push_back(engine::MoveTo::create(kCrawlStep, board.blocks[cell].position));
        steps.push_back(engine::CallFunc::create([this, cell] {
            Block& block = board.blocks[cell];
            subElementsClearAll(block, false);
            // Another snail on the way is spared, which is what lets one pass the other. The slot
            // is emptied before the piece is handed on.
            if (block.element != nullptr && block.element->getElementType() != Snail) {
                GameElement* piece = block.element;
                block.element = nullptr;
                realizeTarget(piece, false);
            }
        }));
    }
    steps.push_back(engine::TargetedAction::create(shell, engine::RotateBy::create(0.25f, 360.f)));
    // Keeps the snail alive through the crawl, so the pointer comparison at the end cannot match a
    // new element that got the same address.
    const engine::RefPtr<GameElement> keep(snail);
    const int last = crawl.back();
    steps.push_back(engine::CallFunc::create(
        [this, keep, from, last, reachesEnd, respawn] { finishSnailCrawl(keep.get(), from, last, reachesEnd, respawn); }));
    steps.push_back(engine::RemoveSelf::create());
    // The layer runs the action but the crawler is its target, so the closing RemoveSelf takes
    // away the crawler.
    layers.elementLayer->runAction(engine::TargetedAction::create(crawler, engine::Sequence::create(steps)));
}

void GameScene::finishSnailCrawl(GameElement* snail, int from, int last, bool reachesEnd, int respawn) {
    // The snail may have left the board while it crawled; then there is nothing to place.
    if (board.blocks[from].element != snail) return;
    // Must come before the start cell is filled: a snail that ran the whole trail has `from` equal
    // to `respawn`, and clearing later would wipe out the new snail.
    board.blocks[from].element = nullptr;
    if (reachesEnd) {
        snail->setPosition(board.blocks[last].position);
        realizeTarget(snail, false);
        Block& start = board.blocks[respawn];
        // Whatever occupies the first cell is removed, not collected as a target.
        if (start.element != nullptr) {
            removeFromBoard(start.element);
            start.element = nullptr;
        }
        GameElement* fresh = GameElement::create();
        // Status 0 makes the new snail a slow one, even when a fast one finished.
        fresh->setElement(Snail, 0);
        fresh->setPosition(start.position);
        layers.elementLayer->addChild(fresh);
        start.element = fresh;
        return;
    }
    Block& end = board.blocks[last];
    // Anything standing on the end cell by now gives way, so the cell holds one element.
    if (end.element != nullptr) removeFromBoard(end.element);
    end.element = snail;
    // Placed while still hidden, so the snail appears where the crawler stopped.
    snail->setPosition(end.position);
    snail->setVisible(true);
}
