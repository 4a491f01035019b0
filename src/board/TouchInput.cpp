// Touches on the board: picking a piece, tapping a neighbour or dragging
// towards it to swap, and the selection mark.
#include <cmath>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

namespace {

// A drag becomes a swap once it has gone further than half a cell, measured in
// screen units (the board's scale does not apply).
constexpr float kDragThreshold = 60.f;
constexpr float kIdleInterval = 5.f;
constexpr int kMarkOrder = 9;

}  // namespace

void GameScene::attachBoardTouch() {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onBoardTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onBoardTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onBoardTouchEnded(touch, event); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 layers.boardLayer);
}

bool GameScene::onBoardTouchBegan(engine::Touch* touch, engine::Event*) {
    if (move.busy) return false;
    const engine::Vec2 point = layers.boardLayer->convertToNodeSpace(touch->getLocation());
    const engine::Size size = layers.boardLayer->getContentSize();
    if (point.x < 0 || point.y < 0 || point.x > size.width || point.y > size.height) return false;
    const int n = getBlockIndex(point);
    if (n < 0) return false;

    const bool propArmed = props.anchorMode || props.netMode || props.magicMode;
    if (propArmed) {
        if (props.propTargeting && props.propTargeting(n)) return true;
    } else if (isBlockIndexEnable(n)) {
        const int width = static_cast<int>(board.mapSize.width);
        const int s = move.selectedIndex;
        if (s >= 0) {
            const bool neighbour = n == s + width || n == s - width || (n == s - 1 && s % width != 0) ||
                                   (n == s + 1 && s % width != width - 1);
            // The swap tells the moving piece by the selection, so it is kept for it.
            if (neighbour) {
                swapBlock(s, n);
                return true;
            }
            deselectBlock();
            if (n == s) return true;
        }
        selectBlock(n);
        return true;
    }

    // Not a cell the player may pick (or the armed prop refused it): the piece
    // only stirs, except a fish that may not be picked, which stays still.
    GameElement* piece = board.blocks[n].element;
    if (piece != nullptr && !(isFishElement(piece->getElementType()) && !isBlockIndexEnable(n)))
        piece->starAnimation(false);
    return false;
}

void GameScene::onBoardTouchMoved(engine::Touch* touch, engine::Event*) {
    const engine::Vec2 delta = touch->getDelta();
    if ((delta.x == 0 && delta.y == 0) || move.busy || move.selectedIndex < 0) return;
    const engine::Vec2 moved = touch->getLocation() - touch->getStartLocation();
    if (std::fabs(moved.x) <= kDragThreshold && std::fabs(moved.y) <= kDragThreshold) return;

    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const int s = move.selectedIndex;
    const int col = s % width;
    const int row = s / width;
    int target = -1;
    if (std::fabs(moved.x) > std::fabs(moved.y)) {
        if (moved.x > 0 && col < width - 1) target = s + 1;
        if (moved.x <= 0 && col >= 1) target = s - 1;
    } else {
        if (moved.y > 0 && row < height - 1) target = s + width;
        if (moved.y <= 0 && row >= 1) target = s - width;
    }
    if (target >= 0 && isBlockIndexEnable(target)) swapBlock(s, target);
}

void GameScene::onBoardTouchEnded(engine::Touch*, engine::Event*) {
    if (move.selectedIndex < 0) return;
    if (GameElement* piece = board.blocks[move.selectedIndex].element) piece->starAnimation(false);
}

void GameScene::selectBlock(int index) {
    GameElement* piece = board.blocks[index].element;
    move.selectedIndex = index;
    if (piece == nullptr) return;
    engine::Sprite* mark = engine::Sprite::createWithSpriteFrameName("game-selected.png");
    mark->setName(kSelectedMarkName);
    const engine::Size size = piece->getContentSize();
    mark->setPosition(size.width / 2, size.height / 2);
    mark->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::FadeTo::create(0.5f, 51), engine::FadeIn::create(0.5f))));
    // The picked piece stirs now and then while it waits.
    mark->schedule([piece](float) { piece->starAnimation(false); }, kIdleInterval, "AutoAnimation");
    piece->addChild(mark, kMarkOrder);
}

void GameScene::deselectBlock() {
    if (move.selectedIndex >= 0 && move.selectedIndex < static_cast<int>(board.blocks.size())) {
        if (GameElement* piece = board.blocks[move.selectedIndex].element) piece->removeChildByName(kSelectedMarkName);
    }
    move.selectedIndex = -1;
}
